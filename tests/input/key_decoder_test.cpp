// The host key decoder: terminal byte strings to DOS keys, whole and split into
// single-byte reads, with the escape delay played by expire().
#include "console/input/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/base/cp437.h"
#include "console/input/terminfo_keys.h"
#include "tests/support/key_printer.h"

namespace {

using console::Key;
using console::KeyDecoder;
using Charset = KeyDecoder::Charset;
using EscapeMode = KeyDecoder::EscapeMode;

// Takes the code page 437 code, not the bytes sent: é comes in as C3 A9 from a UTF-8 terminal and
// is expected as ch(130).
Key ch(unsigned char code) {
  return console::characterKey(code);
}
// Takes the DOS code of a key that is no character. The number means something else than in ch():
// ext(72) is Up, while ch(72) is the letter H.
Key ext(unsigned char scanCode) {
  return console::extendedKey(scanCode);
}
// Row comes before column here, but an SGR report sends the column first: ESC [ < 0 ; 5 ; 4 M is
// expected as mouse(kClick, 4, 5).
Key mouse(console::MouseAction action, int row, int column) {
  return console::mouseKey(console::MouseEvent{.action = action, .row = row, .column = column});
}
constexpr console::MouseAction kClick = console::MouseAction::kLeftClick;
// What a sequence no table knows is.
const Key kUnknown = ext(console::scan::kUnknown);

// The keys of a terminfo entry, as the host reads them: capability and bytes.
console::TerminalKeys entryKeys(
    const std::vector<std::pair<std::string_view, std::string_view>>& caps) {
  console::TerminalKeys keys;
  for (const auto& [capability, bytes] : caps) {
    // A capability that is not in the name table is skipped without an error, so a misspelt one
    // gives an entry that lacks the key.
    for (const console::TerminfoKeyName& name : console::kTerminfoKeyNames) {
      if (name.capability == capability) {
        // The bytes are handed over unfiltered. kOddEntry relies on this to show that a printable
        // string such as i does not become a key.
        console::addTerminfoKey(keys, name.key, bytes);
      }
    }
  }
  return keys;
}

// One row of the tables below. Rows are filled by position, so the order of the members matters: a
// row that sets charset must also spell out rejected and mode before it. A row that stops after
// keys expects a UTF-8 terminal and nothing rejected.
struct DecodeCase {
  const char* name;
  // A string made from a literal ends at its first 0 byte, so the row that sends NUL builds its
  // byte with std::string(1, '\0').
  std::string bytes;
  std::vector<Key> keys;
  // Counts characters without a code and invalid bytes. The euro sign, E2 82 AC, counts once for
  // its three bytes, while FF 80 C0 AF counts 4. Unknown control sequences do not count; they show
  // up in keys as kUnknown.
  int rejected = 0;
  EscapeMode mode = EscapeMode::kTerminal;
  Charset charset = Charset::kUtf8;
  // With no entry loaded, sequences are looked up in the decoder's built-in table alone.
  console::TerminalKeys terminalKeys = {};
};

struct Outcome {
  std::vector<Key> keys;
  int rejected;
  bool pendingAfterExpire;
};

// Feeds a fresh decoder readSize bytes at a time and lets the escape delay run out once, after the
// last read and never between reads. With readSize 1 the bytes ESC [ A must therefore still come
// out as one Up key. A readSize of 0 would loop forever on a row that has bytes.
Outcome decodeInReads(const DecodeCase& c, std::size_t readSize) {
  KeyDecoder decoder(c.charset, c.mode, c.terminalKeys);
  std::deque<Key> keys;
  for (std::size_t at = 0; at < c.bytes.size(); at += readSize) {
    // substr shortens the last read to what is left, so readSize need not divide the length.
    decoder.feed(std::string_view(c.bytes).substr(at, readSize), keys);
  }
  // Until this call a trailing ESC is held back, since more bytes could make it a sequence or an
  // Alt key. Rows that end in ESC, ESC [ or ESC O get their last key here.
  decoder.expire(keys);
  return {{keys.begin(), keys.end()}, decoder.takeRejectedCount(), decoder.pending()};
}

// The tables below all run through the one test body, so adding a row is enough to have its bytes
// tried in both read sizes.
class Decodes : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decodes, WholeAndByteByByte) {
  const DecodeCase& c = GetParam();
  // The length plus one puts everything into a single read and is never 0, even for a row without
  // bytes. Size 1 breaks each sequence and each multi-byte character at every possible place, and
  // the expected keys stay the same.
  for (const std::size_t readSize : {c.bytes.size() + 1, std::size_t{1}}) {
    SCOPED_TRACE("read size " + std::to_string(readSize));
    const Outcome outcome = decodeInReads(c, readSize);
    EXPECT_EQ(outcome.keys, c.keys);
    EXPECT_EQ(outcome.rejected, c.rejected);
    // Expiry must settle whatever was unfinished. If ESC [ 1 ; 5 stayed behind, the next key typed
    // would be taken for its final byte.
    EXPECT_FALSE(outcome.pendingAfterExpire);
  }
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique
// within one suite instance. Two row names that differ only in punctuation would clash: "a-b" and
// "a b" both become a_b.
std::string caseName(const ::testing::TestParamInfo<DecodeCase>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    // The cast matters where char is signed: the bytes of é in a row name would reach isalnum as
    // negative numbers, which is undefined behaviour.
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      c = '_';
    }
  }
  return name;
}

// The second parameter is 1 plus the modifiers: Shift 1, Alt 2, Ctrl 4. So 5 is Ctrl and 3 is Alt;
// 7 and 8 hold Alt together with Ctrl and give the Alt key, and 6, Ctrl with Shift, gives the Ctrl
// key. Up is 72 plain or with Shift, 141 with Ctrl and 152 with Alt. rxvt marks modifiers by the
// last byte instead: $ for Shift, ^ for Ctrl, @ for both. That is why CSI @ is Insert only without
// a number, while CSI 3 @ is Ctrl Del, 147.
INSTANTIATE_TEST_SUITE_P(
    CursorAndEditingKeys, Decodes,
    ::testing::Values(
        DecodeCase{
            "xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {ext(72), ext(80), ext(77), ext(75)}},
        DecodeCase{"xterm Home End", "\x1b[H\x1b[F", {ext(71), ext(79)}},
        DecodeCase{"SS3 arrows Home End",
                   "\x1bOA\x1bOD\x1bOH\x1bOF",
                   {ext(72), ext(75), ext(71), ext(79)}},
        DecodeCase{"vt220 Home Ins Del End PgUp PgDn",
                   "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
                   {ext(71), ext(82), ext(83), ext(79), ext(73), ext(81)}},
        DecodeCase{"rxvt Home End", "\x1b[7~\x1b[8~", {ext(71), ext(79)}},
        DecodeCase{"Ctrl cursor keys",
                   "\x1b[1;5A\x1b[1;5B\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~"
                   "\x1b[2;5~\x1b[3;5~",
                   {ext(141), ext(145), ext(115), ext(116), ext(119), ext(117), ext(132), ext(118),
                    ext(146), ext(147)}},
        DecodeCase{"Alt cursor keys",
                   "\x1b[1;3A\x1b[1;3B\x1b[1;3D\x1b[1;3C\x1b[1;3H\x1b[1;3F\x1b[5;3~\x1b[6;3~"
                   "\x1b[2;3~\x1b[3;3~",
                   {ext(152), ext(160), ext(155), ext(157), ext(151), ext(159), ext(153), ext(161),
                    ext(162), ext(163)}},
        DecodeCase{"Shift cursor keys are plain",
                   "\x1b[1;2A\x1b[5;2~\x1b[2$",
                   {ext(72), ext(73), ext(82)}},
        DecodeCase{"Alt wins over Ctrl and Shift",
                   "\x1b[1;7A\x1b[1;8D\x1b[1;6C",
                   {ext(152), ext(155), ext(116)}},
        DecodeCase{"empty first parameter", "\x1b[;5A", {ext(141)}},
        DecodeCase{"rxvt Ctrl suffix", "\x1b[5^\x1b[3@", {ext(132), ext(147)}},
        DecodeCase{"Shift Tab", "\x1b[Z", {ext(15)}},
        DecodeCase{"BBS clients' End and Insert, beside xterm's and rxvt's CSI n @",
                   "\x1b[K\x1b[@\x1b[3@\x1b[2~\x1b\x1b[K",
                   {ext(79), ext(82), ext(147), ext(82), ext(159)}},
        DecodeCase{"CSI K and CSI @ with a number are unknown keys",
                   "\x1b[1K\x1b[2;5K\x1b[1;5@",
                   {kUnknown, kUnknown, kUnknown}},
        DecodeCase{"PuTTY's rxvt Home and End", "\x1b[H\x1bOw", {ext(71), ext(79)}},
        DecodeCase{"older xterms' and konsole's modifiers after SS3",
                   "\x1bO5A\x1bO2P\x1bO3P",
                   {ext(141), ext(84), ext(104)}}),
    caseName);

// The DOS codes of F1 to F10 run in blocks: from 59 plain, 84 with Shift, 94 with Ctrl, 104 with
// Alt. F11 and F12 stand apart, from 133 up. The vt220 numbers have gaps: F5 is 15 but F6 is 17,
// and F10 is 21 but F11 is 23. Numbers 25 to 34 are already shifted keys, again with gaps: 25 is
// Shift F3, 86, and adding the Ctrl parameter turns it into Ctrl F3, 96, not into a key of its
// own.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, Decodes,
    ::testing::Values(
        DecodeCase{
            "SS3 F1 to F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), ext(61), ext(62)}},
        DecodeCase{"vt220 F1 to F12",
                   "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~"
                   "\x1b[21~\x1b[23~\x1b[24~",
                   {ext(59), ext(60), ext(61), ext(62), ext(63), ext(64), ext(65), ext(66), ext(67),
                    ext(68), ext(133), ext(134)}},
        DecodeCase{"Linux console F1 to F5",
                   "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
                   {ext(59), ext(60), ext(61), ext(62), ext(63)}},
        DecodeCase{
            "xterm Shift Ctrl Alt F1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", {ext(84), ext(94), ext(104)}},
        DecodeCase{"xterm modified F4 and F5",
                   "\x1b[1;2S\x1b[15;5~\x1b[15;3~",
                   {ext(87), ext(98), ext(108)}},
        DecodeCase{"xterm modified F9 to F12",
                   "\x1b[20;3~\x1b[21;2~\x1b[23;5~\x1b[24;3~\x1b[24;2~",
                   {ext(112), ext(93), ext(137), ext(140), ext(136)}},
        DecodeCase{"Ctrl Shift F-key is Ctrl", "\x1b[1;6Q", {ext(95)}},
        DecodeCase{"vt220 Shift F3 to F10",
                   "\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~",
                   {ext(86), ext(87), ext(88), ext(89), ext(90), ext(91), ext(92), ext(93)}},
        DecodeCase{"vt220 Shift F-key with Ctrl is Ctrl", "\x1b[25;5~", {ext(96)}},
        DecodeCase{
            "rxvt suffixes on F-keys", "\x1b[23$\x1b[11^\x1b[24@", {ext(135), ext(94), ext(138)}}),
    caseName);

// ESC and a character is Alt with that key if DOS has a code for it: ESC q gives 16. Otherwise the
// ESC is lost and the character stands alone, as with ! or é. Before a whole sequence ESC adds
// Alt, which beats a Ctrl inside it: ESC ESC [ 1 ; 5 A is 152. At expiry the bytes count for what
// they are so far: ESC [ is Alt [, 26, and ESC O is Alt O, 24. The literals are split before a,
// and digits written in hex, because \x1b would otherwise take those characters in as hex digits.
INSTANTIATE_TEST_SUITE_P(
    EscapePrefixIsAlt, Decodes,
    ::testing::Values(
        DecodeCase{"ESC ESC sequence as tmux sends Alt F9", "\x1b\x1b[20~", {ext(112)}},
        DecodeCase{"ESC ESC arrow and SS3 F1", "\x1b\x1b[A\x1b\x1bOP", {ext(152), ext(104)}},
        DecodeCase{"ESC ESC Linux F1", "\x1b\x1b[[A", {ext(104)}},
        DecodeCase{"ESC before a modified key", "\x1b\x1b[1;5A", {ext(152)}},
        DecodeCase{"letter rows both cases",
                   "\x1bq\x1bP\x1b"
                   "a\x1bL\x1bz\x1bM",
                   {ext(16), ext(25), ext(30), ext(38), ext(44), ext(50)}},
        DecodeCase{"digits minus equals",
                   "\x1b\x31\x1b\x39\x1b\x30\x1b-\x1b=",
                   {ext(120), ext(128), ext(129), ext(130), ext(131)}},
        DecodeCase{"punctuation",
                   "\x1b]\x1b;\x1b'\x1b`\x1b\\\x1b,\x1b.\x1b/",
                   {ext(27), ext(39), ext(40), ext(41), ext(43), ext(51), ext(52), ext(53)}},
        DecodeCase{"Backspace Enter Tab",
                   "\x1b\x7f\x1b\b\x1b\r\x1b\t",
                   {ext(14), ext(14), ext(28), ext(165)}},
        DecodeCase{"Alt Enter then LF is one key", "\x1b\r\n", {ext(28)}},
        DecodeCase{"lone ESC at expiry is Esc", "\x1b", {ch(27)}},
        DecodeCase{"ESC ESC at expiry is Alt Esc", "\x1b\x1b", {ext(1)}},
        DecodeCase{"ESC [ at expiry is Alt [", "\x1b[", {ext(26)}},
        DecodeCase{"ESC O at expiry", "\x1bO", {ext(24)}},
        DecodeCase{"ESC ESC then a letter", "\x1b\x1bx", {ext(1), ch('x')}},
        DecodeCase{"without an Alt code the character alone",
                   "\x1b!\x1b\x01\x1b\xc3\xa9\x1b ",
                   {ch('!'), ch(1), ch(130), ch(' ')}},
        DecodeCase{"ESC then a character without a code", "\x1b\xe2\x82\xac", {}, 1},
        DecodeCase{"Alt [ followed by a key", "\x1b[\x01", {ext(26), ch(1)}}),
    caseName);

// An LF is swallowed only directly after a CR: the six bytes CR CR LF LF LF CR give five Enters.
// When a byte breaks off a UTF-8 character, the part before it is rejected once and the byte
// itself is decoded anew, so E2 96 A counts 1 and still types A. The charset decides what a high
// byte means: from a code page 437 terminal it is the code itself, 82 being 130, while ASCII and
// Latin-1 terminals send Latin-1, where E9 is é and becomes 130 too.
INSTANTIATE_TEST_SUITE_P(
    CharactersAndLineEnds, Decodes,
    ::testing::Values(
        DecodeCase{"ASCII", "aZ 9~", {ch('a'), ch('Z'), ch(' '), ch('9'), ch('~')}},
        DecodeCase{"Backspace as DEL or BS", "\x7f\b", {ch(8), ch(8)}},
        DecodeCase{"Ctrl letters Ctrl C Ctrl Z", "\x01\x03\x1a\t", {ch(1), ch(3), ch(26), ch(9)}},
        DecodeCase{"NUL is Ctrl 2", std::string(1, '\0'), {ext(3)}},
        DecodeCase{"CR LF and CR LF are one Enter each",
                   "a\rb\nc\r\nd",
                   {ch('a'), ch(13), ch('b'), ch(13), ch('c'), ch(13), ch('d')}},
        DecodeCase{"only the LF right after a CR goes",
                   "\r\r\n\n\n\r",
                   {ch(13), ch(13), ch(13), ch(13), ch(13)}},
        DecodeCase{"UTF-8 to code page 437",
                   "\xc3\xa9\xe2\x96\x91\xc2\xa0\xe2\x8c\x82",
                   {ch(130), ch(176), ch(255), ch(127)}},
        DecodeCase{"character without a code is dropped",
                   "a\xe2\x82\xac"
                   "b",
                   {ch('a'), ch('b')},
                   1},
        DecodeCase{"glyphs of control codes are dropped", "\xe2\x99\xaa\xe2\x86\x90", {}, 2},
        DecodeCase{"invalid UTF-8 bytes", "\xff\x80\xc0\xaf", {}, 4},
        DecodeCase{"broken UTF-8 keeps the byte that broke it",
                   "\xc3(\xe2\x96"
                   "A",
                   {ch('('), ch('A')},
                   2},
        DecodeCase{"surrogate is invalid", "\xed\xa0\x80", {}, 3},
        DecodeCase{"unfinished character at expiry", "x\xe2\x96", {ch('x')}, 1},
        DecodeCase{"code page 437 bytes",
                   "\x82\xb0\xff",
                   {ch(130), ch(176), ch(255)},
                   0,
                   EscapeMode::kTerminal,
                   Charset::kCp437},
        DecodeCase{"an ASCII terminal sends Latin-1: é is 130, ÿ 152, NBSP 255",
                   "\xe9\xff\xa0"
                   "a",
                   {ch(130), ch(152), ch(255), ch('a')},
                   0,
                   EscapeMode::kTerminal,
                   Charset::kAscii},
        DecodeCase{"Latin-1 without a code page 437 code, C1 controls and with Alt",
                   "\xa9\x85\x9b\xbe\x1b\xe9",
                   {ch(130)},
                   4,
                   EscapeMode::kTerminal,
                   Charset::kAscii},
        DecodeCase{"Latin-1 bytes from a Latin-1 terminal: ö is 148, £ 156",
                   "\xf6\xa3\xa9",
                   {ch(148), ch(156)},
                   1,
                   EscapeMode::kTerminal,
                   Charset::kLatin1},
        DecodeCase{"code page 437 with Alt",
                   "\x1b\x82\x1bq",
                   {ch(130), ext(16)},
                   0,
                   EscapeMode::kTerminal,
                   Charset::kCp437}),
    caseName);

// A sequence must be taken through its final byte even if unknown, or its tail would be typed. One
// cut short by a control byte or a new ESC gives no key, and the cutting byte is decoded as usual.
// 32 bytes is the limit: ESC [, 28 zeros and 1~ is still Home, and one zero more makes it unknown.
// ESC [ 1;2R could also be a cursor report; it is read as Shift F3, while 12;40R gives nothing.
// The bad parameters row has five sequences but four keys: its last, ESC [ $, never gets a final
// byte and is dropped at expiry.
INSTANTIATE_TEST_SUITE_P(
    UnknownAndMalformed, Decodes,
    ::testing::Values(
        DecodeCase{"unknown numbers and finals are one unknown key each",
                   "a\x1b[99~\x1b[9~\x1b[5y\x1bOc\x1b\x1b[99~"
                   "b",
                   {ch('a'), kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, ch('b')}},
        DecodeCase{"PuTTY's VT100+ F5 to F10 and F12: F9 is no =",
                   "\x1bOT\x1bOU\x1bOV\x1bOW\x1bOX\x1bOY\x1bO[", std::vector<Key>(7, kUnknown)},
        DecodeCase{"private and intermediate forms",
                   "\x1b[?1;2c\x1b[1 q\x1b[>0;1u\x1b[1:2A\x1b[?1;2$y",
                   std::vector<Key>(5, kUnknown)},
        DecodeCase{"bad parameters", "\x1b[1;2;3A\x1b[1;9A\x1b[2A\x1b[3;5;7~\x1b[$",
                   std::vector<Key>(4, kUnknown)},
        DecodeCase{"parameters after an intermediate: still one sequence to its final byte",
                   "\x1b[1-5A\x1b[1;5 5~\x1bO-5;5P", std::vector<Key>(3, kUnknown)},
        DecodeCase{"a cursor report is nothing; xterm's Shift F3 is a key",
                   "\x1b[12;40R\x1b[1;2R",
                   {ext(86)}},
        DecodeCase{
            "Linux form with another byte", "\x1b[[Z\x1b[[1\x1b[[\r", {kUnknown, kUnknown, ch(13)}},
        DecodeCase{"a control byte cuts a sequence short",
                   "\x1b[1;5\rx\x1bO\x01",
                   {ch(13), ch('x'), ext(24), ch(1)}},
        DecodeCase{
            "a new ESC cuts a sequence short", "\x1b[12\x1b[A\x1b\x1b[\x1b[B", {ext(72), ext(80)}},
        DecodeCase{
            "a sequence of 32 bytes is kept", "\x1b[" + std::string(28, '0') + "1~", {ext(71)}},
        DecodeCase{"an overlong sequence is one unknown key, swallowed to its end",
                   "\x1b[" + std::string(29, '0') + "1~x\x1b[" + std::string(200, ';') + "Ay",
                   {kUnknown, ch('x'), kUnknown, ch('y')}},
        DecodeCase{"an unfinished sequence at expiry is dropped", "\x1b[1;5", {}},
        DecodeCase{"an unfinished Alt sequence at expiry is dropped", "\x1b\x1b[", {}}),
    caseName);

// Here ESC is never Alt: ESC q is Esc and then q, where terminal mode gives Alt Q, 16, and ESC ESC
// [ B is Esc and then Down. An unfinished ESC [ is dropped instead of becoming Alt [, and ESC O
// cut off by byte 01 leaves only that byte, where terminal mode gives 24 before it. A lone ESC at
// the end is Esc in both modes.
INSTANTIATE_TEST_SUITE_P(
    StreamMode, Decodes,
    ::testing::Values(
        DecodeCase{"sequences",
                   "\x1b[A\x1bOP\x1b[20;3~",
                   {ext(72), ext(59), ext(112)},
                   0,
                   EscapeMode::kStream},
        DecodeCase{"ESC before another byte is Esc",
                   "\x1bq\x1b\x1b[B\x1b\r",
                   {ch(27), ch('q'), ch(27), ext(80), ch(27), ch(13)},
                   0,
                   EscapeMode::kStream},
        DecodeCase{"ESC at the end is Esc", "a\x1b", {ch('a'), ch(27)}, 0, EscapeMode::kStream},
        DecodeCase{"ESC [ at the end is dropped", "\x1b[", {}, 0, EscapeMode::kStream},
        DecodeCase{"a cut sequence is dropped", "\x1bO\x01", {ch(1)}, 0, EscapeMode::kStream},
        DecodeCase{"an unknown sequence is one unknown key",
                   "\x1b[99~\x1bOX",
                   {kUnknown, kUnknown},
                   0,
                   EscapeMode::kStream}),
    caseName);

// A finished key comes out of feed() at once, even when an ESC behind it has to wait. The sequence
// then arrives in three reads with no expiry between them and is still one Up key.
TEST(KeyDecoderTiming, KeysWaitForTheEscapeDelayOnlyWhileUnfinished) {
  KeyDecoder decoder(Charset::kUtf8, EscapeMode::kTerminal);
  std::deque<Key> keys;

  decoder.feed("a\x1b", keys);
  EXPECT_EQ(keys, std::deque<Key>{ch('a')});
  EXPECT_TRUE(decoder.pending());
  decoder.feed("[", keys);
  decoder.feed("A", keys);
  EXPECT_EQ(keys, (std::deque<Key>{ch('a'), ext(72)}));
  EXPECT_FALSE(decoder.pending());

  // feed() and expire() append to the queue, so it is emptied first to show that a delay running
  // out after the sequence is complete adds no stray Esc.
  keys.clear();
  decoder.expire(keys);
  EXPECT_TRUE(keys.empty());
}

// expire() closes the ESC for good, so what follows is plain characters even if it would have
// completed a sequence.
TEST(KeyDecoderTiming, AfterTheDelayEscIsEscAndTheNextBytesStandAlone) {
  KeyDecoder decoder(Charset::kUtf8, EscapeMode::kTerminal);
  std::deque<Key> keys;

  decoder.feed("\x1b", keys);
  decoder.expire(keys);
  decoder.feed("x[A", keys);
  EXPECT_EQ(keys, (std::deque<Key>{ch(27), ch('x'), ch('['), ch('A')}));

  keys.clear();
  // Without the expiry between them these bytes would be ESC ESC [ 20 ~, Alt F9, 112. With it they
  // are Alt Esc and four typed characters.
  decoder.feed("\x1b\x1b", keys);
  decoder.expire(keys);
  decoder.feed("[20~", keys);
  EXPECT_EQ(keys, (std::deque<Key>{ext(1), ch('['), ch('2'), ch('0'), ch('~')}));

  keys.clear();
  // The CR is forgotten once another byte has followed it. The LF after the ESC is therefore an
  // Enter of its own and not the second half of a CR LF.
  decoder.feed("\r\x1b", keys);
  decoder.expire(keys);
  decoder.feed("\n", keys);
  EXPECT_EQ(keys, (std::deque<Key>{ch(13), ch(27), ch(13)}));
}

// The decoder stays pending while it swallows a sequence that is past its limit. If expiry did not
// end that, the 12 typed afterwards would vanish as more parameters. Unlike an unfinished sequence
// within the limit, which is dropped, this one still leaves one unknown key.
TEST(KeyDecoderTiming, ExpiryEndsSwallowingAnOverlongSequence) {
  KeyDecoder decoder(Charset::kUtf8, EscapeMode::kTerminal);
  std::deque<Key> keys;

  decoder.feed("\x1b[" + std::string(1000, '1'), keys);
  EXPECT_TRUE(decoder.pending());
  decoder.expire(keys);
  EXPECT_FALSE(decoder.pending());
  decoder.feed("12", keys);
  EXPECT_EQ(keys, (std::deque<Key>{kUnknown, ch('1'), ch('2')}));
}

// Feeds each code's glyph as UTF-8 and wants the same code back, so no two codes from 0x20 up may
// share a Unicode character. Code 127 passes because its glyph is sent as E2 8C 82; the single
// byte 7F would be Backspace. Codes below 0x20 are left out because their glyphs are rejected.
TEST(KeyDecoderCharacters, EveryPrintableCodeArrivesFromItsGlyph) {
  // The counter is an int because an unsigned char could never exceed 0xFF, and the loop would not
  // end.
  for (int code = 0x20; code <= 0xFF; ++code) {
    KeyDecoder decoder(Charset::kUtf8, EscapeMode::kTerminal);
    std::deque<Key> keys;
    std::string glyph;
    console::appendUtf8(glyph, console::cp437ToUnicode(static_cast<unsigned char>(code)));
    // There is no expire() after this: a complete character must come out of feed() alone.
    decoder.feed(glyph, keys);
    EXPECT_EQ(keys, std::deque<Key>{ch(static_cast<unsigned char>(code))}) << "code " << code;
  }
}

// The euro sign is a valid character without a code and counts 1 for its three bytes; FF is no
// UTF-8 at all and counts 1 more. Taking the count resets it, so a caller that adds up the results
// counts nothing twice.
TEST(KeyDecoderRejects, CountIsTakenOnce) {
  KeyDecoder decoder(Charset::kUtf8, EscapeMode::kTerminal);
  std::deque<Key> keys;

  decoder.feed("\xe2\x82\xac\xff", keys);
  EXPECT_EQ(decoder.takeRejectedCount(), 2);
  EXPECT_EQ(decoder.takeRejectedCount(), 0);
}

}  // namespace

namespace {

// putty-sco names DEL for both Backspace and Delete.
const console::TerminalKeys kPuttyScoEntry = entryKeys({{"kbs", "\x7f"},
                                                        {"kich1", "\x1b[L"},
                                                        {"kdch1", "\x7f"},
                                                        {"khome", "\x1b[H"},
                                                        {"knp", "\x1b[G"},
                                                        {"kpp", "\x1b[I"},
                                                        {"kf1", "\x1b[M"},
                                                        {"kf12", "\x1b[X"}});
// PuTTY's Backspace sends DEL, which stty then has as the erase character.
const console::TerminalKeys kPuttySco = console::settleSharedSequences(kPuttyScoEntry, '\x7f');
// The built-in table gives the same two keys for these strings, so loading the entry must change
// nothing for them.
const console::TerminalKeys kRxvt = entryKeys({{"khome", "\x1b[7~"}, {"kend", "\x1b[8~"}});
// ESC [ 1 ~ is Home in the built-in table, so giving it to F2 shows which one is asked first: 60
// comes from the entry, 71 would come from the table. The i must go on typing itself, or an entry
// could take a letter off the keyboard.
const console::TerminalKeys kOddEntry =
    entryKeys({{"kich1", "i"}, {"kdch1", ""}, {"kf2", "\x1b[1~"}});

// In the PuTTY entry byte 7F belongs to both Backspace and Delete, and the erase character settles
// it: DEL or none makes it Backspace, 8, while ^H makes it Delete, 83, with byte 08 left as
// Backspace. ESC [ M is F1 in that entry, though without it those bytes begin the older mouse
// report, so the entry must win there too. Loading an entry adds to the built-in table and does
// not replace it: ESC [ 2 ~ is still Insert.
INSTANTIATE_TEST_SUITE_P(
    TerminfoKeys, Decodes,
    ::testing::Values(
        DecodeCase{"PuTTY's SCO keyboard: Insert, Home, pages, F1, F12",
                   "\x1b[L\x1b[H\x1b[G\x1b[I\x1b[M\x1b[X",
                   {ext(82), ext(71), ext(81), ext(73), ext(59), ext(134)},
                   0,
                   EscapeMode::kTerminal,
                   Charset::kUtf8,
                   kPuttySco},
        DecodeCase{"DEL for Backspace and Delete: the erase character DEL makes it Backspace",
                   "\x7f\b",
                   {ch(8), ch(8)},
                   0,
                   EscapeMode::kTerminal,
                   Charset::kUtf8,
                   kPuttySco},
        DecodeCase{"an erase character ^H leaves DEL to Delete",
                   "\x7f\b",
                   {ext(83), ch(8)},
                   0,
                   EscapeMode::kTerminal,
                   Charset::kUtf8,
                   console::settleSharedSequences(kPuttyScoEntry, '\b')},
        DecodeCase{"without an erase character it is Backspace",
                   "\x7f",
                   {ch(8)},
                   0,
                   EscapeMode::kTerminal,
                   Charset::kUtf8,
                   console::settleSharedSequences(kPuttyScoEntry, std::nullopt)},
        DecodeCase{"the built-in table beside them: xterm's Insert and arrows",
                   "\x1b[2~\x1bOA\x1b[B",
                   {ext(82), ext(72), ext(80)},
                   0,
                   EscapeMode::kTerminal,
                   Charset::kUtf8,
                   kPuttySco},
        DecodeCase{"rxvt's Home and End",
                   "\x1b[7~\x1b[8~",
                   {ext(71), ext(79)},
                   0,
                   EscapeMode::kTerminal,
                   Charset::kUtf8,
                   kRxvt},
        DecodeCase{"printable or empty strings are no keys; the entry wins over the table",
                   "i\x1b[1~",
                   {ch('i'), ext(60)},
                   0,
                   EscapeMode::kTerminal,
                   Charset::kUtf8,
                   kOddEntry}),
    caseName);

// The final byte runs from p for 0 to y for 9, and the keys are plain characters, not extended
// ones. These share the ESC O prefix with the arrows and F1 to F4, so only the last byte tells
// them apart. One place in the run is taken: w would be 7, but the row for PuTTY's rxvt keyboard
// expects End.
INSTANTIATE_TEST_SUITE_P(ApplicationKeypad, Decodes,
                         ::testing::Values(DecodeCase{
                             "digits, Enter and the operators",
                             "\x1bOp\x1bOy\x1bOM\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn",
                             {ch('0'), ch('9'), ch(13), ch('+'), ch('-'), ch('*'), ch('/'),
                              ch('.')}}),
                         caseName);

// An SGR report is button, column, row, with M for a press and m for a release. Shift adds 4 to
// the button, Meta 8, Ctrl 16 and motion 32, and the wheel starts at 64, so 16 is still a left
// click. The older form sends three bytes, each 32 above its value: space, ! and $ are button 0,
// column 1, row 4, and # is 3, a release. Reports that are no click or wheel turn vanish without
// even an unknown key. The a after the last report shows that exactly three bytes are taken.
INSTANTIATE_TEST_SUITE_P(
    Mouse, Decodes,
    ::testing::Values(DecodeCase{"SGR left press at column 5, row 4; its release is nothing",
                                 "\x1b[<0;5;4M\x1b[<0;5;4m",
                                 {mouse(kClick, 4, 5)}},
                      DecodeCase{"with Shift, Meta or Ctrl still a click",
                                 "\x1b[<4;1;2M\x1b[<16;80;25M",
                                 {mouse(kClick, 2, 1), mouse(kClick, 25, 80)}},
                      DecodeCase{"the wheel",
                                 "\x1b[<64;10;10M\x1b[<65;10;11M",
                                 {mouse(console::MouseAction::kWheelUp, 10, 10),
                                  mouse(console::MouseAction::kWheelDown, 11, 10)}},
                      DecodeCase{"other buttons, motion and bad reports are consumed",
                                 "\x1b[<2;5;4M\x1b[<32;5;4M\x1b[<1;5M\x1b[<0;5;4;1M",
                                 {}},
                      DecodeCase{"malformed reports are consumed whole and type nothing",
                                 "\x1b[<0;-5;-5M\x1b[<0;5 4M\x1b[<-1;5;4m\x1b[<0;5;4x",
                                 {}},
                      DecodeCase{"the older form GNU screen passes on: CSI M and three bytes",
                                 "\x1b[M !$\x1b[M#!$\x1b[M`++a",
                                 {mouse(kClick, 4, 1),
                                  mouse(console::MouseAction::kWheelUp, 11, 11), ch('a')}},
                      DecodeCase{"a report in a script of keys is a report too",
                                 "\x1b[<0;5;4M",
                                 {mouse(kClick, 4, 5)},
                                 0,
                                 EscapeMode::kStream}),
    caseName);

}  // namespace
