#include "console/windows/console_events.h"

#include <atomic>
#include <utility>

#include "console/screen/console_device.h"
#include "console/windows/key_event_translation.h"

namespace console::windows {

namespace {

// The handler is a plain function: what it needs lives here, for the one
// ConsoleEvents a program has.
struct HandlerState {
  ConsoleEvents::Interrupt interrupt = ConsoleEvents::Interrupt::kEnding;
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE ending = nullptr;
  std::atomic<int> status{0};
};

HandlerState& state() {
  static HandlerState handlerState;
  return handlerState;
}

void putCtrlCKey(HANDLE input) {
  const KeyEvent event = ctrlCKeyEvent();
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = TRUE;
  record.Event.KeyEvent.wRepeatCount = event.repeatCount;
  record.Event.KeyEvent.wVirtualKeyCode = event.virtualKey;
  record.Event.KeyEvent.wVirtualScanCode = event.scanCode;
  record.Event.KeyEvent.uChar.UnicodeChar = static_cast<WCHAR>(event.character);
  record.Event.KeyEvent.dwControlKeyState = event.controlKeyState;
  DWORD written = 0;
  WriteConsoleInputW(input, &record, 1, &written);
}

void end(int status) {
  int none = 0;
  state().status.compare_exchange_strong(none, status);
  SetEvent(state().ending);
}

// How long a closing console waits for the program before it ends it regardless:
// the time the main thread has to put the console back.
constexpr DWORD kEndingGraceMilliseconds = 4000;

BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // With processed input off Ctrl+C is a key already; Ctrl+Break (and Ctrl+C on
      // some consoles, Wine's among them) still comes this way, and is made the key.
      if (state().interrupt == ConsoleEvents::Interrupt::kKey) {
        putCtrlCKey(state().input);
      } else {
        end(kInterruptStatus);
      }
      return TRUE;
    default:
      // The process ends when the handler returns: the main thread is given the
      // time to end the program itself, restoring the console on the way.
      end(kHangUpStatus);
      Sleep(kEndingGraceMilliseconds);
      return FALSE;
  }
}

}  // namespace

ConsoleEvents::ConsoleEvents(Interrupt interrupt, HANDLE input) {
  HandlerState& handler = state();
  handler.interrupt = interrupt;
  handler.input = input;
  // Each one hears of the endings from its making on: a Ctrl+C let go while prompter
  // finished its save does not end the failure report that may follow it.
  handler.status = 0;
  handler.ending = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

ConsoleEvents::~ConsoleEvents() {
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  CloseHandle(std::exchange(state().ending, nullptr));
}

HANDLE ConsoleEvents::endingEvent() const {
  return state().ending;
}

std::optional<ProgramExit> ConsoleEvents::ending() const {
  if (const int status = state().status.load(); status != 0) {
    return ProgramExit{status, {}};
  }
  return std::nullopt;
}

}  // namespace console::windows
