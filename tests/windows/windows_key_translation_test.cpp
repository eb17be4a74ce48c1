// The Windows console's key events to DOS keys: a table of events as conhost and
// Wine report them, and the same keystrokes as a terminal sends them, which must
// give the same keys.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/input/key_decoder.h"
#include "console/windows/key_event_translation.h"

namespace {

using console::Key;
using console::windows::KeyEvent;
using console::windows::translateKeyEvent;
namespace vk = console::windows::virtual_key;
namespace state = console::windows::control_key;

// A key that is a single character code. It differs from an extended key of the same number: ch(3)
// is Ctrl+C, while ext(3) is Ctrl+Space or Ctrl+2.
Key ch(unsigned char code) {
  return console::characterKey(code);
}
// A key without a character, known by its extended code. With modifiers that code is not the
// event's own scan code: Left has scan code 75, but Ctrl+Left is ext(115).
Key ext(unsigned char scanCode) {
  return console::extendedKey(scanCode);
}

constexpr std::uint32_t kCtrl = state::kLeftCtrl;
constexpr std::uint32_t kAlt = state::kLeftAlt;
constexpr std::uint32_t kShift = state::kShift;
// Windows reports AltGr as right Alt together with left Ctrl, so this pair with a character must
// give the character, not an Alt or Ctrl key. Right Alt by itself still counts as Alt.
constexpr std::uint32_t kAltGr = state::kRightAlt | state::kLeftCtrl;

// Builds a key press; the two key-up cases below spell out their KeyEvent, because this helper
// can't make one. A character of 0 means that the key typed none.
KeyEvent down(std::uint16_t virtualKey, std::uint16_t scanCode, char16_t character,
              std::uint32_t controlKeys = 0) {
  return KeyEvent{true, 1, virtualKey, scanCode, character, controlKeys};
}

// What one event must become. An empty key with rejected false is an event passed over in silence,
// such as Shift going down; with rejected true it is a typed character that has no key to stand
// for it.
struct TranslationCase {
  const char* name;
  KeyEvent event;
  std::optional<Key> key;
  bool rejected = false;
};

class Translates : public ::testing::TestWithParam<TranslationCase> {};

// Both results are checked, because an empty key alone can't tell a refused character from an
// ignored event.
TEST_P(Translates, EventToKey) {
  const TranslationCase& c = GetParam();
  const auto translated = translateKeyEvent(c.event);
  EXPECT_EQ(translated.key, c.key);
  EXPECT_EQ(translated.rejected, c.rejected);
}

// The expected codes follow the DOS pattern. F1 to F10 have scan codes 59 to 68, to which Shift
// adds 25, Ctrl 35 and Alt 45: Shift+F10 is 68 + 25 = 93, Ctrl+F5 is 63 + 35 = 98 and Alt+F3 is 61
// + 45 = 106. A surrogate pair arrives as two events, and only its first half is rejected, so one
// character counts as one refusal. A key-up gives nothing unless Alt's release carries a character
// composed on the keypad. The case names become test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    KeyEvents, Translates,
    ::testing::Values(
        TranslationCase{"letter", down('A', 30, u'a'), ch('a')},
        TranslationCase{"capital", down('A', 30, u'A', kShift), ch('A')},
        TranslationCase{"cp437_glyph", down(0, 0, u'\u00e9'), ch(0x82)},
        TranslationCase{"box_glyph", down(0, 0, u'\u2592'), ch(0xB1)},
        TranslationCase{"no_cp437_code", down(0, 0, u'\u20ac'), std::nullopt, true},
        TranslationCase{"glyph_of_a_control_code", down(0, 0, u'\u266a'), std::nullopt, true},
        TranslationCase{"surrogate_pair_first_half", down(0, 0, u'\xd83d'), std::nullopt, true},
        TranslationCase{"surrogate_pair_second_half", down(0, 0, u'\xde00'), std::nullopt},
        TranslationCase{"enter", down(vk::kReturn, 28, u'\r'), ch(13)},
        TranslationCase{"keypad_enter", down(vk::kReturn, 28, u'\r', state::kEnhancedKey), ch(13)},
        TranslationCase{"ctrl_enter_is_enter", down(vk::kReturn, 28, u'\n', kCtrl), ch(13)},
        TranslationCase{"esc", down(vk::kEscape, 1, u'\x1b'), ch(27)},
        TranslationCase{"esc_without_character", down(vk::kEscape, 1, 0), ch(27)},
        TranslationCase{"backspace", down(vk::kBack, 14, u'\b'), ch(8)},
        TranslationCase{"ctrl_backspace", down(vk::kBack, 14, u'\x7f', kCtrl), ch(8)},
        TranslationCase{"tab", down(vk::kTab, 15, u'\t'), ch(9)},
        TranslationCase{"shift_tab", down(vk::kTab, 15, u'\t', kShift), ext(15)},
        TranslationCase{"ctrl_tab", down(vk::kTab, 15, 0, kCtrl), ext(148)},
        TranslationCase{"ctrl_c", down('C', 46, u'\x03', kCtrl), ch(3)},
        TranslationCase{"ctrl_break_is_ctrl_c", down(vk::kCancel, 70, 0, kCtrl), ch(3)},
        TranslationCase{"ctrl_space", down(vk::kSpace, 57, 0, kCtrl), ext(3)},
        TranslationCase{"ctrl_2", down('2', 3, 0, kCtrl | kShift), ext(3)},
        TranslationCase{"up", down(vk::kUp, 72, 0, state::kEnhancedKey), ext(72)},
        TranslationCase{"keypad_up_num_lock_off", down(vk::kUp, 72, 0), ext(72)},
        TranslationCase{"keypad_8_num_lock_on", down(0x68, 72, u'8', state::kNumLock), ch('8')},
        TranslationCase{"shift_down", down(vk::kDown, 80, 0, kShift), ext(80)},
        TranslationCase{"ctrl_left", down(vk::kLeft, 75, 0, kCtrl), ext(115)},
        TranslationCase{"alt_right", down(vk::kRight, 77, 0, kAlt), ext(157)},
        TranslationCase{"right_ctrl_home", down(vk::kHome, 71, 0, state::kRightCtrl), ext(119)},
        TranslationCase{"end", down(vk::kEnd, 79, 0), ext(79)},
        TranslationCase{"page_up", down(vk::kPrior, 73, 0), ext(73)},
        TranslationCase{"ctrl_page_down", down(vk::kNext, 81, 0, kCtrl), ext(118)},
        TranslationCase{"insert", down(vk::kInsert, 82, 0), ext(82)},
        TranslationCase{"alt_delete", down(vk::kDelete, 83, 0, kAlt), ext(163)},
        TranslationCase{"f1", down(vk::kF1, 59, 0), ext(59)},
        TranslationCase{"shift_f10", down(0x79, 68, 0, kShift), ext(93)},
        TranslationCase{"ctrl_f5", down(0x74, 63, 0, kCtrl), ext(98)},
        TranslationCase{"alt_f3", down(0x72, 61, 0, kAlt), ext(106)},
        TranslationCase{"f11", down(0x7A, 87, 0), ext(133)},
        TranslationCase{"ctrl_alt_f12_alt_wins", down(vk::kF12, 88, 0, kCtrl | kAlt), ext(140)},
        TranslationCase{"alt_x", down('X', 45, u'x', kAlt), ext(45)},
        TranslationCase{"alt_capital_x", down('X', 45, u'X', kAlt | kShift), ext(45)},
        TranslationCase{"alt_1", down('1', 2, u'1', kAlt), ext(120)},
        TranslationCase{"alt_enter", down(vk::kReturn, 28, u'\r', state::kRightAlt), ext(28)},
        TranslationCase{"alt_esc", down(vk::kEscape, 1, 0, kAlt), ext(1)},
        TranslationCase{"alt_with_no_alt_form", down(0, 0, u'\u00e9', kAlt), ch(0x82)},
        TranslationCase{"altgr_character", down('Q', 16, u'@', kAltGr), ch('@')},
        TranslationCase{"shift_alone", down(vk::kShift, 42, 0, kShift), std::nullopt},
        TranslationCase{"ctrl_alone", down(vk::kControl, 29, 0, kCtrl), std::nullopt},
        TranslationCase{"alt_alone", down(vk::kMenu, 56, 0, kAlt), std::nullopt},
        TranslationCase{"unknown_key_without_character", down(0, 0, 0, kAlt), std::nullopt},
        TranslationCase{"key_up", KeyEvent{false, 1, 'A', 30, u'a', 0}, std::nullopt},
        TranslationCase{"alt_keypad_character_on_alt_up",
                        KeyEvent{false, 1, vk::kMenu, 56, u'\u00e7', 0}, ch(0x87)}),
    [](const ::testing::TestParamInfo<TranslationCase>& info) { return info.param.name; });

// One keystroke, as a terminal sends it and as a Windows console reports it.
struct KeystrokeCase {
  const char* name;
  // A std::string and not a C string, because Ctrl+Space is sent as a single zero byte, which
  // would end a C string before it began.
  std::string terminalBytes;
  KeyEvent event;
};

class SameKeyOnBothHosts : public ::testing::TestWithParam<KeystrokeCase> {};

// Sends the bytes through the terminal decoder and the event through the console translation, and
// compares the two keys, so neither host's table can change alone without a failure here.
TEST_P(SameKeyOnBothHosts, TerminalAndConsoleAgree) {
  const KeystrokeCase& c = GetParam();
  console::KeyDecoder decoder(console::KeyDecoder::Charset::kUtf8,
                              console::KeyDecoder::EscapeMode::kTerminal);
  std::deque<Key> keys;
  decoder.feed(c.terminalBytes, keys);
  // An ESC at the end of the bytes may be the start of a longer sequence. With nothing more to
  // come, the decoder is told to stop waiting and settle what it holds.
  decoder.expire(keys);
  // Stops the test before front() is called on an empty deque, which is undefined. It also catches
  // an Alt key that falls apart into Esc and a second key.
  ASSERT_EQ(keys.size(), 1U);
  EXPECT_EQ(translateKeyEvent(c.event).key, keys.front());
}

// In the terminal's sequences the number after the semicolon is 1 plus the modifiers, with Shift
// 1, Alt 2 and Ctrl 4: "\x1b[1;5A" is Ctrl+Up, as 5 = 1 + 4. Keys that send plain bytes show Alt
// as an ESC in front, so "\x1bq" is Alt+Q.
INSTANTIATE_TEST_SUITE_P(
    Keystrokes, SameKeyOnBothHosts,
    ::testing::Values(KeystrokeCase{"shift_up", "\x1b[1;2A", down(vk::kUp, 72, 0, kShift)},
                      KeystrokeCase{"ctrl_up", "\x1b[1;5A", down(vk::kUp, 72, 0, kCtrl)},
                      KeystrokeCase{"alt_down", "\x1b[1;3B", down(vk::kDown, 80, 0, kAlt)},
                      KeystrokeCase{"ctrl_end", "\x1b[1;5F", down(vk::kEnd, 79, 0, kCtrl)},
                      KeystrokeCase{"alt_page_up", "\x1b[5;3~", down(vk::kPrior, 73, 0, kAlt)},
                      KeystrokeCase{"ctrl_insert", "\x1b[2;5~", down(vk::kInsert, 82, 0, kCtrl)},
                      KeystrokeCase{"shift_f1", "\x1b[1;2P", down(vk::kF1, 59, 0, kShift)},
                      KeystrokeCase{"ctrl_f8", "\x1b[19;5~", down(0x77, 66, 0, kCtrl)},
                      KeystrokeCase{"alt_f12", "\x1b[24;3~", down(vk::kF12, 88, 0, kAlt)},
                      KeystrokeCase{"shift_tab", "\x1b[Z", down(vk::kTab, 15, u'\t', kShift)},
                      KeystrokeCase{"alt_tab", "\x1b\t", down(vk::kTab, 15, u'\t', kAlt)},
                      KeystrokeCase{"alt_q", "\x1bq", down('Q', 16, u'q', kAlt)},
                      KeystrokeCase{"alt_equals", "\x1b=", down(0xBB, 13, u'=', kAlt)},
                      KeystrokeCase{"alt_backspace", "\x1b\x7f", down(vk::kBack, 14, u'\b', kAlt)},
                      KeystrokeCase{"alt_esc", "\x1b\x1b", down(vk::kEscape, 1, u'\x1b', kAlt)},
                      KeystrokeCase{"ctrl_space", std::string(1, '\0'),
                                    down(vk::kSpace, 57, 0, kCtrl)},
                      KeystrokeCase{"backspace", "\x7f", down(vk::kBack, 14, u'\b')},
                      KeystrokeCase{"pound_sign", "\xc2\xa3", down(0, 0, u'\u00a3')}),
    [](const ::testing::TestParamInfo<KeystrokeCase>& info) { return info.param.name; });

// The ready-made event has to pass through the same translation as a typed Ctrl+C and give the
// same character key.
TEST(CtrlCKeyEvent, IsTheCtrlCKey) {
  EXPECT_EQ(translateKeyEvent(console::windows::ctrlCKeyEvent()).key, ch(3));
}

TEST(MouseEventTranslation, LeftPressesAndTheWheelOnly) {
  using console::MouseAction;
  using console::windows::MouseEventFields;
  using console::windows::translateMouseEvent;
  namespace mouse = console::windows::mouse_event;
  struct Case {
    // Only printed on failure, so it may hold spaces and colons, unlike the names of the
    // parameterized cases above.
    const char* name;
    MouseEventFields event;
    // Empty for an event that must be ignored.
    std::optional<MouseAction> action;
  };
  // For the wheel, the upper 16 bits of the button state are a signed distance: 0x0078 is 120,
  // away from the user, and 0xFF88 is -120, toward the user. The horizontal wheel carries the same
  // 120 as the wheel-up row, so the flags must be looked at before the distance. Likewise a move
  // with the left button held has the button state of a press, and only its flag keeps a drag from
  // giving a click for each move.
  const std::vector<Case> cases{
      {"left press", {3, 4, mouse::kLeftButton, 0}, MouseAction::kLeftClick},
      {"the second press of a double click",
       {3, 4, mouse::kLeftButton, mouse::kDoubleClick},
       MouseAction::kLeftClick},
      {"release", {3, 4, 0, 0}, std::nullopt},
      {"right button", {3, 4, 0x0002, 0}, std::nullopt},
      {"a move with the button held", {3, 4, mouse::kLeftButton, mouse::kMoved}, std::nullopt},
      {"wheel away: up", {3, 4, 0x00780000, mouse::kWheeled}, MouseAction::kWheelUp},
      {"wheel toward: down", {3, 4, 0xFF880000, mouse::kWheeled}, MouseAction::kWheelDown},
      {"horizontal wheel", {3, 4, 0x00780000, 0x0008}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(translateMouseEvent(c.event), c.action) << c.name;
  }
}

}  // namespace
