#include "console/input/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "console/base/charset.h"
#include "console/base/cp437.h"
#include "console/base/utf8.h"
#include "console/input/key_forms.h"

namespace console {

namespace {

constexpr char kEscByte = '\x1b';
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr unsigned char kDeleteByte = 0x7F;
// Longer sequences are garbage: their bytes are not kept, the rest is swallowed.
constexpr std::size_t kMaxSequence = 32;
constexpr int kMaxParameter = 9999;
// CSI < starts an SGR mouse report.
constexpr char kSgrMouseMarker = '<';

// Modifier bits as xterm encodes them in the parameter m: m - 1.
using key_forms::kAlt;
using key_forms::kCtrl;
using key_forms::kShift;
constexpr int kMaxModifierParameter = 8;

using key_forms::functionKey;
using key_forms::kCtrlSpaceScan;
using key_forms::kDelete;
using key_forms::kDown;
using key_forms::kEnd;
using key_forms::kHome;
using key_forms::kInsert;
using key_forms::kLeft;
using key_forms::kPageDown;
using key_forms::kPageUp;
using key_forms::kRight;
using key_forms::kUp;
using key_forms::scanCodeFor;
using key_forms::ScanCodes;
// The terminal sends Shift+Tab as its own key (back tab).
constexpr ScanCodes kBackTab = key_forms::kModifiedTab;

// Keys named by the final byte of CSI or SS3: CSI A, ESC O A, CSI 1;5A.
struct FinalByteKey {
  char final;
  ScanCodes codes;
};
constexpr std::array<FinalByteKey, 11> kFinalByteKeys{{
    {'A', kUp},
    {'B', kDown},
    {'C', kRight},
    {'D', kLeft},
    {'H', kHome},
    {'F', kEnd},
    {'P', functionKey(1)},
    {'Q', functionKey(2)},
    {'R', functionKey(3)},
    {'S', functionKey(4)},
    {'Z', kBackTab},
}};

// BBS terminal clients send End and Insert as the bare CSI K and CSI @, which no
// other key uses (xterm's CSI n @ carries a number).
constexpr std::array<FinalByteKey, 2> kBareCsiKeys{{
    {'K', kEnd},
    {'@', kInsert},
}};

// Keys named by the number of CSI n ~ (vt220 and rxvt), some with Shift implied.
struct NumberedKey {
  int number;
  ScanCodes codes;
  unsigned impliedModifiers;
};
constexpr std::array<NumberedKey, 28> kNumberedKeys{{
    {1, kHome, 0},
    {2, kInsert, 0},
    {3, kDelete, 0},
    {4, kEnd, 0},
    {5, kPageUp, 0},
    {6, kPageDown, 0},
    {7, kHome, 0},
    {8, kEnd, 0},
    {11, functionKey(1), 0},
    {12, functionKey(2), 0},
    {13, functionKey(3), 0},
    {14, functionKey(4), 0},
    {15, functionKey(5), 0},
    {17, functionKey(6), 0},
    {18, functionKey(7), 0},
    {19, functionKey(8), 0},
    {20, functionKey(9), 0},
    {21, functionKey(10), 0},
    {23, functionKey(11), 0},
    {24, functionKey(12), 0},
    {25, functionKey(3), kShift},
    {26, functionKey(4), kShift},
    {28, functionKey(5), kShift},
    {29, functionKey(6), kShift},
    {31, functionKey(7), kShift},
    {32, functionKey(8), kShift},
    {33, functionKey(9), kShift},
    {34, functionKey(10), kShift},
}};

// The Linux console sends F1-F5 as ESC [ [ A to ESC [ [ E.
constexpr char kFirstLinuxFunctionKey = 'A';
constexpr char kLastLinuxFunctionKey = 'E';

// The rxvt forms CSI n $, CSI n ^ and CSI n @ carry the modifiers in the final byte.
constexpr unsigned suffixModifiers(char final) {
  switch (final) {
    case '$':
      return kShift;
    case '^':
      return kCtrl;
    case '@':
      return kCtrl | kShift;
    default:
      return 0;
  }
}

Key altForm(Key key) {
  if (key.isExtended()) {
    return key;
  }
  return key_forms::altFormOf(key.character());
}

// A control sequence as ECMA-48 frames it: parameter bytes 0x30-0x3F, then
// intermediate bytes 0x20-0x2F, then one final byte 0x40-0x7E. Every byte 0x20-0x3F
// continues a sequence, in whatever order, so that a malformed one is still taken
// whole up to its final byte and none of it types.
bool isParameterByte(char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool isIntermediateByte(char c) {
  return c >= 0x20 && c <= 0x2F;
}
bool continuesSequence(char c) {
  return isParameterByte(c) || isIntermediateByte(c);
}
bool isFinalByte(char c) {
  return c >= 0x40 && c <= 0x7E;
}
bool isDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
// rxvt ends its Shift forms with '$' (CSI 2 $), an intermediate byte to ECMA-48:
// right after a plain number it is the final byte.
bool endsRxvtShiftForm(std::string_view before, char c) {
  return c == '$' && isDigits(before);
}
// The parameters of CSI as numbers; an empty one is 0. Nothing for private forms
// (CSI ? ..., CSI > ...) or sub-parameters, which no key uses.
std::optional<std::vector<int>> numericParameters(std::string_view text) {
  std::vector<int> numbers{0};
  for (const char c : text) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = std::min(numbers.back() * 10 + (c - '0'), kMaxParameter);
    } else {
      return std::nullopt;
    }
  }
  if (text.empty()) {
    numbers.clear();
  }
  return numbers;
}

// xterm's modifier parameter: 1 or empty = none, 2-8 a combination.
std::optional<unsigned> modifiersOf(int parameter) {
  if (parameter <= 1) {
    return 0U;
  }
  if (parameter > kMaxModifierParameter) {
    return std::nullopt;
  }
  return static_cast<unsigned>(parameter - 1);
}

// CSI n ~ (with m: CSI n;m ~) and rxvt's CSI n $, CSI n ^, CSI n @.
std::optional<Key> numberedKey(const std::vector<int>& parameters, char final,
                               unsigned prefixModifiers) {
  const bool tilde = final == '~';
  if (!tilde && suffixModifiers(final) == 0) {
    return std::nullopt;
  }
  if (parameters.empty() || parameters.size() > (tilde ? 2U : 1U)) {
    return std::nullopt;
  }
  const auto* entry = std::find_if(kNumberedKeys.begin(), kNumberedKeys.end(),
                                   [&](const NumberedKey& k) { return k.number == parameters[0]; });
  const auto modifiers = modifiersOf(parameters.size() == 2 ? parameters[1] : 0);
  if (entry == kNumberedKeys.end() || !modifiers) {
    return std::nullopt;
  }
  return extendedKey(scanCodeFor(entry->codes, *modifiers | entry->impliedModifiers |
                                                   suffixModifiers(final) | prefixModifiers));
}

// CSI A and SS3 A, or CSI 1;m A: no parameters, or 1 (or empty) and the modifiers.
std::optional<Key> finalByteKey(const std::vector<int>& parameters, char final,
                                unsigned prefixModifiers) {
  const auto* entry = std::find_if(kFinalByteKeys.begin(), kFinalByteKeys.end(),
                                   [&](const FinalByteKey& k) { return k.final == final; });
  if (entry == kFinalByteKeys.end() || parameters.size() > 2 ||
      (!parameters.empty() && parameters[0] > 1)) {
    return std::nullopt;
  }
  const auto modifiers = modifiersOf(parameters.size() == 2 ? parameters[1] : 0);
  if (!modifiers) {
    return std::nullopt;
  }
  return extendedKey(scanCodeFor(entry->codes, *modifiers | prefixModifiers));
}

std::optional<Key> bareCsiKey(const std::vector<int>& parameters, char final,
                              unsigned prefixModifiers) {
  const auto* entry = std::find_if(kBareCsiKeys.begin(), kBareCsiKeys.end(),
                                   [&](const FinalByteKey& k) { return k.final == final; });
  if (entry == kBareCsiKeys.end() || !parameters.empty()) {
    return std::nullopt;
  }
  return extendedKey(scanCodeFor(entry->codes, prefixModifiers));
}

// xterm's SGR mouse report, CSI < button ; column ; row M (press) or m (release):
// a left press (with any of Shift 4, Meta 8, Ctrl 16) or a turn of the wheel (64 up,
// 65 down). Anything else the mouse does (releases, other buttons, motion) is
// consumed as nothing.
constexpr int kMouseModifierBits = 4 | 8 | 16;
constexpr int kLeftButton = 0;
constexpr int kWheelUp = 64;
constexpr int kWheelDown = 65;

std::optional<Key> sgrMouseKey(const std::vector<int>& parameters, char final) {
  if (final != 'M' || parameters.size() != 3) {
    return std::nullopt;
  }
  MouseEvent event{.row = parameters[2], .column = parameters[1]};
  switch (parameters[0] & ~kMouseModifierBits) {
    case kLeftButton:
      event.action = MouseAction::kLeftClick;
      break;
    case kWheelUp:
      event.action = MouseAction::kWheelUp;
      break;
    case kWheelDown:
      event.action = MouseAction::kWheelDown;
      break;
    default:
      return std::nullopt;
  }
  return mouseKey(event);
}

// The older report that terminals send when they do not know the SGR form (GNU screen
// 4 passes the mouse on so): CSI M and three bytes, button, column and row, each plus
// 32.
constexpr char kX10MouseFinal = 'M';
constexpr int kX10Offset = 32;
constexpr std::size_t kX10ReportBytes = 3;

std::optional<Key> x10MouseKey(std::string_view report) {
  const auto value = [&](std::size_t i) {
    return static_cast<int>(static_cast<unsigned char>(report[i])) - kX10Offset;
  };
  return sgrMouseKey({value(0), value(1), value(2)}, 'M');
}

// One step of decoding: the bytes at the front that make up one key (or nothing
// that the console sees), or none while the key has not arrived whole.
struct Decoded {
  std::size_t length = 0;  // 0: incomplete
  std::optional<Key> key;
  bool rejected = false;  // a character without a code, or invalid UTF-8
  bool overlong = false;  // a sequence too long to keep, one unknown key; its rest is swallowed

  static Decoded incomplete() { return {}; }
  static Decoded keyOf(std::size_t length, Key key) { return {length, key}; }
  static Decoded nothing(std::size_t length) { return {length, std::nullopt}; }
  static Decoded rejectedOf(std::size_t length) { return {length, std::nullopt, true}; }
  // A sequence the decoder does not know: one key that no reader acts on.
  static Decoded unknownOf(std::size_t length) { return {length, extendedKey(scan::kUnknown)}; }
  // Its first bytes; the rest is swallowed.
  static Decoded overlongOf(std::size_t length) {
    return {length, extendedKey(scan::kUnknown), false, true};
  }
};

using Charset = KeyDecoder::Charset;
using EscapeMode = KeyDecoder::EscapeMode;

// The key of a character beyond ASCII: its code page 437 code, where it has one.
Decoded printableGlyph(std::size_t length, char32_t character) {
  const auto glyphCode = unicodeToCp437(character);
  // A glyph of codes 1-31 would act as a control key (♪ as Enter, ← as Esc).
  if (!glyphCode || *glyphCode < 0x20) {
    return Decoded::rejectedOf(length);
  }
  return Decoded::keyOf(length, characterKey(*glyphCode));
}

// A character beyond ASCII as UTF-8.
Decoded decodeUtf8Character(std::string_view bytes) {
  const Utf8Step step = decodeUtf8(bytes);
  if (step.length == 0) {
    return Decoded::incomplete();
  }
  if (!step.character) {
    return Decoded::rejectedOf(step.length);
  }
  return printableGlyph(step.length, *step.character);
}

// A byte beyond ASCII as the charset's row says it arrives.
Decoded decodeHighByte(std::string_view bytes, Charset charset) {
  const auto b = static_cast<unsigned char>(bytes[0]);
  switch (charsetRow(charset).input) {
    case InputEncoding::kCp437:
      return Decoded::keyOf(1, characterKey(b));
    case InputEncoding::kLatin1:
      return printableGlyph(1, char32_t{b});
    case InputEncoding::kUtf8:
      break;
  }
  return decodeUtf8Character(bytes);
}

// A byte or character that is not part of an escape sequence.
Decoded decodeCharacter(std::string_view bytes, Charset charset) {
  const auto b = static_cast<unsigned char>(bytes[0]);
  if (b == 0) {
    return Decoded::keyOf(1, extendedKey(kCtrlSpaceScan));
  }
  if (b == kDeleteByte) {
    return Decoded::keyOf(1, characterKey(code::kBackspace));
  }
  if (bytes[0] == kLineFeed) {
    return Decoded::keyOf(1, characterKey(code::kEnter));
  }
  if (b < 0x80) {
    return Decoded::keyOf(1, characterKey(b));
  }
  return decodeHighByte(bytes, charset);
}

// Whether an ESC before the sequence's own (tmux's ESC ESC [) adds Alt to its key.
enum class AltPrefix { kNone, kEsc };

unsigned prefixModifiers(AltPrefix alt) {
  return alt == AltPrefix::kEsc ? kAlt : 0U;
}

// A sequence cut short by a byte that cannot continue it is dropped, and that byte
// is decoded afresh. Only ESC [ or ESC O alone is a key: Alt+[ or Alt+O at a terminal.
Decoded cutShort(std::string_view bytes, std::size_t length, AltPrefix alt, EscapeMode mode) {
  if (length == 2 && alt == AltPrefix::kNone && mode == EscapeMode::kTerminal) {
    return Decoded::keyOf(length, altForm(characterKey(static_cast<unsigned char>(bytes[1]))));
  }
  return Decoded::nothing(length);
}

// ESC [ [ A to ESC [ [ E; start is the index of the second '['.
Decoded decodeLinuxFunctionKey(std::string_view bytes, std::size_t start, AltPrefix alt,
                               EscapeMode mode) {
  if (start + 1 >= bytes.size()) {
    return Decoded::incomplete();
  }
  const char final = bytes[start + 1];
  if (final >= kFirstLinuxFunctionKey && final <= kLastLinuxFunctionKey) {
    const ScanCodes codes = functionKey(final - kFirstLinuxFunctionKey + 1);
    return Decoded::keyOf(start + 2, extendedKey(scanCodeFor(codes, prefixModifiers(alt))));
  }
  if (final >= 0x20 && final <= 0x7E) {
    return Decoded::unknownOf(start + 2);
  }
  return cutShort(bytes, start + 1, alt, mode);
}

// length: the bytes of ESC [ M.
Decoded decodeX10Mouse(std::string_view bytes, std::size_t length) {
  if (bytes.size() < length + kX10ReportBytes) {
    return Decoded::incomplete();
  }
  return Decoded{length + kX10ReportBytes, x10MouseKey(bytes.substr(length, kX10ReportBytes))};
}

// Where the sequence whose body starts at start ends: the index of its final byte.
struct SequenceEnd {
  enum class Kind { kFinal, kIncomplete, kOverlong, kCutShort };
  Kind kind;
  std::size_t at;
};

SequenceEnd findSequenceEnd(std::string_view bytes, std::size_t start) {
  std::size_t end = start;
  while (end < bytes.size() && end < kMaxSequence && continuesSequence(bytes[end]) &&
         !endsRxvtShiftForm(bytes.substr(start, end - start), bytes[end])) {
    ++end;
  }
  using Kind = SequenceEnd::Kind;
  if (end == kMaxSequence) {
    return {Kind::kOverlong, end};
  }
  if (end == bytes.size()) {
    return {Kind::kIncomplete, end};
  }
  // The loop stops at a continuing byte only at rxvt's final '$'.
  const bool final = isFinalByte(bytes[end]) || continuesSequence(bytes[end]);
  return {final ? Kind::kFinal : Kind::kCutShort, end};
}

// What a sequence is that did not reach its final byte; nothing where it did.
std::optional<Decoded> unlessFinished(std::string_view bytes, const SequenceEnd& end, AltPrefix alt,
                                      EscapeMode mode) {
  switch (end.kind) {
    case SequenceEnd::Kind::kOverlong:
      return Decoded::overlongOf(end.at);
    case SequenceEnd::Kind::kIncomplete:
      return Decoded::incomplete();
    case SequenceEnd::Kind::kCutShort:
      return cutShort(bytes, end.at, alt, mode);
    case SequenceEnd::Kind::kFinal:
      break;
  }
  return std::nullopt;
}

// A terminal's cursor position report (CSI row ; column R), late or unasked for, is
// no key; CSI 1 ; m R is xterm's F3 with modifiers and is decoded before this.
bool isCursorReport(const std::vector<int>& parameters, char final) {
  return final == 'R' && parameters.size() == 2;
}

// The key of a well-formed CSI of numbers: parameters as numbers, then the final byte.
Decoded decodeCsiKey(const std::vector<int>& parameters, char final, std::size_t length,
                     AltPrefix alt) {
  std::optional<Key> key = finalByteKey(parameters, final, prefixModifiers(alt));
  if (!key) {
    key = numberedKey(parameters, final, prefixModifiers(alt));
  }
  if (!key) {
    key = bareCsiKey(parameters, final, prefixModifiers(alt));
  }
  if (key) {
    return Decoded::keyOf(length, *key);
  }
  return isCursorReport(parameters, final) ? Decoded::nothing(length) : Decoded::unknownOf(length);
}

// CSI parameters intermediates final; start is the index after ESC [.
Decoded decodeCsi(std::string_view bytes, std::size_t start, AltPrefix alt, EscapeMode mode) {
  if (start < bytes.size() && bytes[start] == '[') {
    return decodeLinuxFunctionKey(bytes, start, alt, mode);
  }
  const SequenceEnd end = findSequenceEnd(bytes, start);
  if (auto unfinished = unlessFinished(bytes, end, alt, mode)) {
    return *unfinished;
  }
  const char final = bytes[end.at];
  const std::size_t length = end.at + 1;
  const std::string_view body = bytes.substr(start, end.at - start);
  if (final == kX10MouseFinal && body.empty() && mode == EscapeMode::kTerminal) {
    return decodeX10Mouse(bytes, length);
  }
  // Whatever follows CSI < is the mouse's: one that cannot be used is nothing.
  if (!body.empty() && body.front() == kSgrMouseMarker) {
    const auto parameters = numericParameters(body.substr(1));
    return Decoded{length, parameters ? sgrMouseKey(*parameters, final) : std::nullopt};
  }
  const auto parameters = numericParameters(body);
  if (!parameters) {
    return Decoded::unknownOf(length);
  }
  return decodeCsiKey(*parameters, final, length, alt);
}

// The keypad in application mode sends ESC O and a letter for each key that types a
// character: ESC O p is 0, ESC O M is Enter. Only a terminal left in that mode sends
// them, since the program never asks for it. ESC O w is not 7 but End, as PuTTY's
// rxvt Home and End send it, and ESC O X is not = but PuTTY's VT100+ F9.
constexpr std::string_view kKeypadFinals = "pqrstuvxyMkmjonl";
constexpr std::string_view kKeypadCharacters = "012345689\r+-*/.,";
constexpr char kRxvtEndFinal = 'w';

std::optional<Key> keypadCharacterKey(char final, AltPrefix alt) {
  const std::size_t at = kKeypadFinals.find(final);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  const Key key = characterKey(static_cast<unsigned char>(kKeypadCharacters[at]));
  return alt == AltPrefix::kEsc ? altForm(key) : key;
}

std::optional<Key> ss3Key(const std::vector<int>& parameters, char final, AltPrefix alt) {
  if (parameters.empty() && final == kRxvtEndFinal) {
    return extendedKey(scanCodeFor(kEnd, prefixModifiers(alt)));
  }
  if (parameters.empty()) {
    if (auto key = keypadCharacterKey(final, alt)) {
      return key;
    }
  }
  // Older xterms and konsole send the modifiers alone: ESC O 5 A, ESC O 2 P.
  if (parameters.size() == 1) {
    return finalByteKey({1, parameters[0]}, final, prefixModifiers(alt));
  }
  return finalByteKey(parameters, final, prefixModifiers(alt));
}

// ESC O, then framed as a CSI is: SS3 A, ESC O 5 A; start is the index after ESC O.
Decoded decodeSs3(std::string_view bytes, std::size_t start, AltPrefix alt, EscapeMode mode) {
  const SequenceEnd end = findSequenceEnd(bytes, start);
  if (auto unfinished = unlessFinished(bytes, end, alt, mode)) {
    return *unfinished;
  }
  const std::size_t length = end.at + 1;
  const std::string_view body = bytes.substr(start, end.at - start);
  const auto parameters = numericParameters(body);
  const std::optional<Key> key =
      parameters ? ss3Key(*parameters, bytes[end.at], alt) : std::nullopt;
  return key ? Decoded::keyOf(length, *key) : Decoded::unknownOf(length);
}

// The sequence that ESC [ or ESC O begins when the byte at introducer is '[' or 'O'.
std::optional<Decoded> decodeSequence(std::string_view bytes, std::size_t introducer, AltPrefix alt,
                                      EscapeMode mode) {
  switch (bytes[introducer]) {
    case '[':
      return decodeCsi(bytes, introducer + 1, alt, mode);
    case 'O':
      return decodeSs3(bytes, introducer + 1, alt, mode);
    default:
      return std::nullopt;
  }
}

// What an ESC begins: a sequence, or at a terminal the Alt form of the next key.
Decoded decodeEscape(std::string_view bytes, Charset charset, EscapeMode mode) {
  if (bytes.size() < 2) {
    return Decoded::incomplete();
  }
  if (auto sequence = decodeSequence(bytes, 1, AltPrefix::kNone, mode)) {
    return *sequence;
  }
  if (mode == EscapeMode::kStream) {
    return Decoded::keyOf(1, characterKey(code::kEsc));
  }
  if (bytes[1] == kEscByte) {
    // ESC ESC [ ... is how tmux sends Alt with a sequence key.
    if (bytes.size() < 3) {
      return Decoded::incomplete();
    }
    if (auto sequence = decodeSequence(bytes, 2, AltPrefix::kEsc, mode)) {
      return *sequence;
    }
    return Decoded::keyOf(2, altForm(characterKey(code::kEsc)));
  }
  Decoded next = decodeCharacter(bytes.substr(1), charset);
  if (next.length == 0) {
    return next;
  }
  ++next.length;
  if (next.key) {
    next.key = altForm(*next.key);
  }
  return next;
}

// What the unfinished bytes at expiry were: ESC alone is Esc; at a terminal
// ESC ESC is Alt+Esc, ESC [ Alt+[ and ESC O Alt+O.
std::optional<Key> keyOfLoneEscape(std::string_view bytes, EscapeMode mode) {
  if (bytes == "\x1b") {
    return characterKey(code::kEsc);
  }
  const bool altPrefix = mode == EscapeMode::kTerminal && bytes.size() == 2 && bytes[0] == kEscByte;
  if (altPrefix && (bytes[1] == kEscByte || bytes[1] == '[' || bytes[1] == 'O')) {
    return altForm(characterKey(static_cast<unsigned char>(bytes[1])));
  }
  return std::nullopt;
}

// Unfinished bytes that are not a sequence are the start of a UTF-8 character,
// perhaps after the ESC of Alt.
bool isUnfinishedCharacter(std::string_view bytes) {
  const char lead = bytes[0] == kEscByte && bytes.size() > 1 ? bytes[1] : bytes[0];
  return static_cast<unsigned char>(lead) >= 0x80;
}

// The longest terminfo key whose bytes the input starts with.
std::optional<Decoded> decodeTerminalKey(std::string_view bytes, const TerminalKeys& keys) {
  const TerminalKey* longest = nullptr;
  for (const TerminalKey& key : keys) {
    if (bytes.substr(0, key.bytes.size()) == key.bytes &&
        (longest == nullptr || key.bytes.size() > longest->bytes.size())) {
      longest = &key;
    }
  }
  if (longest == nullptr) {
    return std::nullopt;
  }
  return Decoded::keyOf(longest->bytes.size(), longest->key);
}

Decoded decodeAt(std::string_view bytes, Charset charset, EscapeMode mode,
                 const TerminalKeys& keys) {
  if (auto named = decodeTerminalKey(bytes, keys)) {
    return *named;
  }
  if (bytes[0] == kEscByte) {
    return decodeEscape(bytes, charset, mode);
  }
  return decodeCharacter(bytes, charset);
}

}  // namespace

KeyDecoder::KeyDecoder(Charset charset, EscapeMode mode, TerminalKeys terminalKeys)
    : charset_(charset), mode_(mode), terminalKeys_(std::move(terminalKeys)) {}

void KeyDecoder::feed(std::string_view bytes, std::deque<Key>& keys) {
  unfinished_.append(bytes);
  const std::string_view all(unfinished_);
  std::size_t position = 0;
  while (position < all.size()) {
    const std::string_view rest = all.substr(position);
    if (discarding_) {
      position += skipDiscardedSequence(rest);
      continue;
    }
    const Decoded decoded = decodeAt(rest, charset_, mode_, terminalKeys_);
    if (decoded.length == 0) {
      break;
    }
    if (decoded.rejected) {
      ++rejected_;
    }
    discarding_ = decoded.overlong;
    deliver(rest.substr(0, decoded.length), decoded.key, keys);
    position += decoded.length;
  }
  unfinished_.erase(0, position);
}

void KeyDecoder::deliver(std::string_view unit, const std::optional<Key>& key,
                         std::deque<Key>& keys) {
  // CR LF from a terminal or a pasted text is one Enter; the LF goes, however late.
  const bool mendedLineFeed = unit == "\n" && afterCarriageReturn_;
  afterCarriageReturn_ = unit.back() == kCarriageReturn;
  if (key && !mendedLineFeed) {
    keys.push_back(*key);
  }
}

std::size_t KeyDecoder::skipDiscardedSequence(std::string_view bytes) {
  std::size_t length = 0;
  while (length < bytes.size() && continuesSequence(bytes[length])) {
    ++length;
  }
  if (length < bytes.size()) {
    discarding_ = false;
    if (isFinalByte(bytes[length])) {
      ++length;
    }
  }
  return length;
}

bool KeyDecoder::pending() const {
  return !unfinished_.empty() || discarding_;
}

void KeyDecoder::expire(std::deque<Key>& keys) {
  discarding_ = false;
  if (unfinished_.empty()) {
    return;
  }
  if (const auto key = keyOfLoneEscape(unfinished_, mode_)) {
    keys.push_back(*key);
  } else if (isUnfinishedCharacter(unfinished_)) {
    ++rejected_;
  }
  afterCarriageReturn_ = false;
  unfinished_.clear();
}

int KeyDecoder::takeRejectedCount() {
  return std::exchange(rejected_, 0);
}

}  // namespace console
