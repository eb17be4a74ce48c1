// The failure report's key wait on a Windows console.
#include "console/program/plain_terminal.h"

#include <windows.h>

#include <array>
#include <iostream>

#include "console/windows/console_events.h"
#include "console/windows/console_modes.h"
#include "console/windows/key_event_translation.h"

namespace console {

namespace {

bool isConsole(DWORD standard) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(standard), &mode) != 0;
}

// A key press that is a key: not a modifier alone, not a key let go.
bool isKeyPress(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT) {
    return false;
  }
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  const windows::TranslatedKey translated = windows::translateKeyEvent(
      {key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode, key.wVirtualScanCode,
       static_cast<char16_t>(key.uChar.UnicodeChar),
       static_cast<std::uint32_t>(key.dwControlKeyState)});
  return translated.key.has_value() || translated.rejected;
}

}  // namespace

bool standardStreamsAreTerminals() {
  return isConsole(STD_INPUT_HANDLE) && isConsole(STD_OUTPUT_HANDLE);
}

// No echo and no line editing while the key is awaited. Ctrl+C and Ctrl+Break are keys
// like any other, so that the program ends as the report says (status 1), not as the
// console's own break would end it; the console closing ends the wait too.
void awaitKeyWithoutEcho(std::string_view prompt) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  if (GetConsoleMode(input, &saved) == 0) {
    std::cerr << prompt << std::flush;
    return;
  }
  const windows::ConsoleEvents events(windows::ConsoleEvents::Interrupt::kKey, input);
  SetConsoleMode(input, windows::keyWaitInputMode(saved));
  std::cerr << prompt << std::flush;
  const std::array<HANDLE, 2> handles{input, events.endingEvent()};
  while (WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                INFINITE) == WAIT_OBJECT_0) {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (ReadConsoleInputW(input, &record, 1, &got) == 0 || (got == 1 && isKeyPress(record))) {
      break;
    }
  }
  SetConsoleMode(input, windows::restoredInputMode(saved));
}

}  // namespace console
