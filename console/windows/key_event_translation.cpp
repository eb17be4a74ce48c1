#include "console/windows/key_event_translation.h"

#include <algorithm>
#include <array>

#include "console/base/cp437.h"
#include "console/input/key_forms.h"

namespace console::windows {

namespace {

namespace forms = key_forms;

constexpr char16_t kDeleteCharacter = 0x7F;
constexpr char16_t kLineFeed = 0x0A;
constexpr char16_t kFirstSurrogate = 0xD800;
constexpr char16_t kFirstLowSurrogate = 0xDC00;
constexpr char16_t kLastSurrogate = 0xDFFF;

// The keys without a character, by virtual key: the keypad's with Num Lock off too.
struct ExtendedKey {
  std::uint16_t virtualKey;
  forms::ScanCodes codes;
};
constexpr std::array<ExtendedKey, 10> kExtendedKeys{{
    {virtual_key::kUp, forms::kUp},
    {virtual_key::kDown, forms::kDown},
    {virtual_key::kLeft, forms::kLeft},
    {virtual_key::kRight, forms::kRight},
    {virtual_key::kHome, forms::kHome},
    {virtual_key::kEnd, forms::kEnd},
    {virtual_key::kPrior, forms::kPageUp},
    {virtual_key::kNext, forms::kPageDown},
    {virtual_key::kInsert, forms::kInsert},
    {virtual_key::kDelete, forms::kDelete},
}};

// Keys whose character some consoles leave out of the event (Wine's Esc).
struct FixedCharacter {
  std::uint16_t virtualKey;
  unsigned char code;
};
constexpr std::array<FixedCharacter, 4> kFixedCharacters{{
    {virtual_key::kEscape, code::kEsc},
    {virtual_key::kReturn, code::kEnter},
    {virtual_key::kBack, code::kBackspace},
    {virtual_key::kTab, code::kTab},
}};

unsigned modifiersOf(std::uint32_t state) {
  unsigned modifiers = 0;
  if ((state & (control_key::kLeftAlt | control_key::kRightAlt)) != 0) {
    modifiers |= forms::kAlt;
  }
  if ((state & (control_key::kLeftCtrl | control_key::kRightCtrl)) != 0) {
    modifiers |= forms::kCtrl;
  }
  if ((state & control_key::kShift) != 0) {
    modifiers |= forms::kShift;
  }
  return modifiers;
}

std::optional<forms::ScanCodes> extendedCodes(std::uint16_t virtualKey) {
  if (virtualKey >= virtual_key::kF1 && virtualKey <= virtual_key::kF12) {
    return forms::functionKey(virtualKey - virtual_key::kF1 + 1);
  }
  const auto* entry =
      std::find_if(kExtendedKeys.begin(), kExtendedKeys.end(),
                   [&](const ExtendedKey& k) { return k.virtualKey == virtualKey; });
  if (entry == kExtendedKeys.end()) {
    return std::nullopt;
  }
  return entry->codes;
}

char16_t characterOf(const KeyEvent& event) {
  if (event.character != 0) {
    return event.character;
  }
  const auto* entry =
      std::find_if(kFixedCharacters.begin(), kFixedCharacters.end(),
                   [&](const FixedCharacter& k) { return k.virtualKey == event.virtualKey; });
  return entry == kFixedCharacters.end() ? char16_t{0} : char16_t{entry->code};
}

bool isNulKey(const KeyEvent& event, unsigned modifiers) {
  return event.character == 0 && (modifiers & forms::kCtrl) != 0 &&
         (event.virtualKey == virtual_key::kSpace || event.virtualKey == virtual_key::kDigit2);
}

// A character as the console takes it: control codes are keys as they are (DEL is
// Backspace and LF Enter, as the terminal decoder has them), a glyph must have a
// printable code.
TranslatedKey characterKeyOf(char16_t character, unsigned modifiers) {
  if (character >= kFirstLowSurrogate && character <= kLastSurrogate) {
    return {};  // the second half of a character already rejected
  }
  if (character >= kFirstSurrogate && character < kFirstLowSurrogate) {
    return {std::nullopt, true};
  }
  std::optional<unsigned char> code;
  if (character == kDeleteCharacter) {
    code = code::kBackspace;
  } else if (character == kLineFeed) {
    code = code::kEnter;  // Ctrl+Enter, which a terminal sends as CR
  } else if (character < 0x20) {
    code = static_cast<unsigned char>(character);
  } else {
    code = unicodeToCp437(character);
    // A glyph of codes 1-31 would act as a control key (♪ as Enter, ← as Esc).
    if (code && *code < 0x20) {
      code.reset();
    }
  }
  if (!code) {
    return {std::nullopt, true};
  }
  if ((modifiers & forms::kAlt) != 0) {
    return {forms::altFormOf(*code)};
  }
  return {characterKey(*code)};
}

}  // namespace

TranslatedKey translateKeyEvent(const KeyEvent& event) {
  if (!event.keyDown) {
    // A character typed as Alt and keypad digits arrives as Alt is let go.
    if (event.virtualKey == virtual_key::kMenu && event.character != 0) {
      return characterKeyOf(event.character, 0);
    }
    return {};
  }
  unsigned modifiers = modifiersOf(event.controlKeyState);
  // AltGr is Ctrl and Alt together; the character it typed is the key.
  const unsigned altGr = forms::kCtrl | forms::kAlt;
  if (event.character != 0 && (modifiers & altGr) == altGr) {
    modifiers &= ~altGr;
  }
  if (event.virtualKey == virtual_key::kCancel) {
    return {characterKey(code::kCtrlC)};
  }
  if (const auto codes = extendedCodes(event.virtualKey)) {
    return {extendedKey(forms::scanCodeFor(*codes, modifiers))};
  }
  if (event.virtualKey == virtual_key::kTab && modifiers != 0) {
    return {extendedKey(forms::scanCodeFor(forms::kModifiedTab, modifiers))};
  }
  if (isNulKey(event, modifiers)) {
    return {extendedKey(forms::kCtrlSpaceScan)};
  }
  const char16_t character = characterOf(event);
  if (character == 0) {
    return {};  // a modifier alone, or a key the console has no code for
  }
  return characterKeyOf(character, modifiers);
}

std::optional<MouseAction> translateMouseEvent(const MouseEventFields& event) {
  if (event.eventFlags == mouse_event::kWheeled) {
    const auto turn = static_cast<std::int16_t>(event.buttonState >> 16U);
    if (turn == 0) {
      return std::nullopt;
    }
    return turn > 0 ? MouseAction::kWheelUp : MouseAction::kWheelDown;
  }
  const bool press = event.eventFlags == 0 || event.eventFlags == mouse_event::kDoubleClick;
  if (press && (event.buttonState & mouse_event::kLeftButton) != 0) {
    return MouseAction::kLeftClick;
  }
  return std::nullopt;
}

KeyEvent ctrlCKeyEvent() {
  constexpr std::uint16_t kScanCodeOfC = 46;
  return KeyEvent{
      true, 1, virtual_key::kLetterC, kScanCodeOfC, code::kCtrlC, control_key::kLeftCtrl};
}

}  // namespace console::windows
