// The Windows host: keys from the console's input events (or a script of keys from a
// file or pipe), the screen through the presenter into the console's cells (or its
// bytes into a file or pipe), and the console put back as it was found on every ending.
#include "console/program/host_device.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "console/base/program_exit.h"
#include "console/input/key_decoder.h"
#include "console/input/key_script.h"
#include "console/render/renderer.h"
#include "console/screen/portable_device.h"
#include "console/windows/console_events.h"
#include "console/windows/console_modes.h"
#include "console/windows/host_screen.h"
#include "console/windows/key_event_translation.h"
#include "console/windows/stream_defaults.h"
#include "console/windows/stream_reader.h"

namespace console {

namespace {

using windows::ConsoleEvents;

constexpr DWORD kEventsPerRead = 64;
// A classic console reports changes of its buffer, not of its window: the window is
// looked at on every wake of a wait, and a wait wakes at least this often for it.
constexpr auto kWindowCheckInterval = std::chrono::seconds{1};

// Milliseconds for a wait until a time point, rounded up so that a wait never ends
// before it.
DWORD millisecondsUntil(std::optional<Clock::time_point> until) {
  if (!until) {
    return INFINITE;
  }
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
  return static_cast<DWORD>(std::clamp<decltype(left)>(left, 0, INFINITE - 1));
}

bool isConsoleInput(HANDLE input) {
  DWORD mode = 0;
  return GetConsoleMode(input, &mode) != 0;
}

bool isConsoleOutput() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

windows::KeyEvent keyEventOf(const KEY_EVENT_RECORD& record) {
  return windows::KeyEvent{record.bKeyDown != 0,
                           record.wRepeatCount,
                           record.wVirtualKeyCode,
                           record.wVirtualScanCode,
                           static_cast<char16_t>(record.uChar.UnicodeChar),
                           static_cast<std::uint32_t>(record.dwControlKeyState)};
}

// What the portable device draws through, set up before it and gone after its last
// frame: standard input, the console's events and the frame writer.
class ConsoleParts {
 protected:
  ConsoleParts(std::string_view programName, ConsoleEvents::Interrupt interrupt,
               RenderOptions bytes)
      : input_(GetStdHandle(STD_INPUT_HANDLE)),
        events_(interrupt, input_),
        frames_(windows::openFrameWriter(GetStdHandle(STD_OUTPUT_HANDLE), programName, bytes)) {}

  HANDLE input_;
  ConsoleEvents events_;
  std::unique_ptr<windows::WindowsFrameWriter> frames_;
};

// What both devices share: the screen, the console's events, the clock's local time.
class HostDevice : private ConsoleParts, public PortableDevice {
 protected:
  HostDevice(std::string_view programName, ConsoleEvents::Interrupt interrupt, Operator seated,
             RenderOptions bytes)
      : ConsoleParts(programName, interrupt, bytes), PortableDevice(*frames_, seated) {}

  void checkEnding() override {
    if (std::optional<ProgramExit> ending = events_.ending()) {
      end(std::move(*ending));
    }
  }

  [[nodiscard]] std::tm localTime(std::time_t seconds) const override {
    std::tm local{};
    localtime_s(&local, &seconds);
    return local;
  }

  // Waits for the handle (the input, or what signals it) or an ending, until the
  // deadline; false when the wait ended without input.
  bool waitFor(HANDLE ready, std::optional<Clock::time_point> deadline) {
    const std::array<HANDLE, 2> handles{ready, events_.endingEvent()};
    const DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(),
                                               FALSE, millisecondsUntil(deadline));
    checkEnding();
    if (woken == WAIT_FAILED) {
      end(ProgramExit{kHangUpStatus, {}});
    }
    return woken == WAIT_OBJECT_0;
  }

  void ringBells(int count) { presenter().ringBells(count); }
  void resized() { presenter().resized(); }
  [[nodiscard]] std::optional<Position> screenCellAt(windows::BufferPoint cell) const {
    return frames_->screenCellAt(cell);
  }
  void dropKeysBehindNotice(std::deque<Key>& keys, std::size_t first) {
    presenter().dropKeysBehindNotice(keys, first);
  }

  [[nodiscard]] HANDLE input() const { return input_; }
};

// The console calls of the input mode, on standard input.
class InputModeCalls final : public windows::ConsoleModeCalls {
 public:
  explicit InputModeCalls(HANDLE input) : input_(input) {}

  [[nodiscard]] std::optional<std::uint32_t> mode() const override {
    DWORD mode = 0;
    if (GetConsoleMode(input_, &mode) == 0) {
      return std::nullopt;
    }
    return mode;
  }
  void setMode(std::uint32_t mode) override { SetConsoleMode(input_, mode); }

 private:
  HANDLE input_;
};

static_assert(windows::input_mode::kProcessedInput == ENABLE_PROCESSED_INPUT);
static_assert(windows::input_mode::kLineInput == ENABLE_LINE_INPUT);
static_assert(windows::input_mode::kEchoInput == ENABLE_ECHO_INPUT);
static_assert(windows::input_mode::kWindowInput == ENABLE_WINDOW_INPUT);
static_assert(windows::input_mode::kMouseInput == ENABLE_MOUSE_INPUT);
static_assert(windows::mouse_event::kLeftButton == FROM_LEFT_1ST_BUTTON_PRESSED);
static_assert(windows::mouse_event::kMoved == MOUSE_MOVED);
static_assert(windows::mouse_event::kDoubleClick == DOUBLE_CLICK);
static_assert(windows::mouse_event::kWheeled == MOUSE_WHEELED);
static_assert(windows::input_mode::kInsertMode == ENABLE_INSERT_MODE);
static_assert(windows::input_mode::kQuickEditMode == ENABLE_QUICK_EDIT_MODE);
static_assert(windows::input_mode::kExtendedFlags == ENABLE_EXTENDED_FLAGS);

// The operator at the console: its key events, with processed input off so that
// Ctrl+C is a key, and QuickEdit off; the window's size. The input mode is put back on
// every ending.
class ConsoleInputDevice final : public HostDevice {
 public:
  ConsoleInputDevice(std::string_view programName, RenderOptions bytes, MouseUse mouse)
      : HostDevice(programName, ConsoleEvents::Interrupt::kKey,
                   isConsoleOutput() ? Operator::kPresent : Operator::kAbsent, bytes),
        mouse_(mouse),
        modeCalls_(input()),
        mode_(modeCalls_, windows::runningInputMode) {}

  void takeArrivedKeys(std::deque<Key>& keys) override {
    checkEnding();
    readEvents(keys);
  }

  // Mouse events only while the program asks for them and the operator did not
  // decline them (--no-mouse); QuickEdit is off either way.
  void setMouseReporting(MouseReporting reporting) override {
    const bool on = reporting == MouseReporting::kOn && mouse_ == MouseUse::kReports;
    mode_.choose(on ? windows::runningMouseInputMode : windows::runningInputMode);
  }

  // Sleeps in the wait on the input handle until an event, the deadline or the next
  // look at the window.
  void waitForKeys(std::deque<Key>& keys, std::optional<Clock::time_point> deadline) override {
    const std::size_t before = keys.size();
    checkEnding();
    readEvents(keys);
    while (keys.size() == before) {
      const Clock::time_point windowCheck = Clock::now() + kWindowCheckInterval;
      const bool arrived =
          waitFor(input(), deadline ? std::min(*deadline, windowCheck) : windowCheck);
      resized();
      if (arrived) {
        readEvents(keys);
      } else if (deadline && Clock::now() >= *deadline) {
        return;
      }
    }
  }

 private:
  // The events waiting, never more: ReadConsoleInputW would wait for one.
  void readEvents(std::deque<Key>& keys) {
    DWORD waiting = 0;
    if (GetNumberOfConsoleInputEvents(input(), &waiting) == 0) {
      end(ProgramExit{kHangUpStatus, {}});
    }
    while (waiting > 0) {
      std::array<INPUT_RECORD, kEventsPerRead> records{};
      DWORD got = 0;
      if (ReadConsoleInputW(input(), records.data(), std::min<DWORD>(waiting, kEventsPerRead),
                            &got) == 0) {
        end(ProgramExit{kHangUpStatus, {}});
      }
      waiting -= std::min(waiting, got);
      std::for_each_n(records.begin(), got, [&](const INPUT_RECORD& record) { act(record, keys); });
    }
  }

  void act(const INPUT_RECORD& record, std::deque<Key>& keys) {
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      resized();
      return;
    }
    if (record.EventType == MOUSE_EVENT) {
      actOnMouse(record.Event.MouseEvent, keys);
      return;
    }
    if (record.EventType != KEY_EVENT) {
      return;
    }
    const windows::KeyEvent event = keyEventOf(record.Event.KeyEvent);
    const windows::TranslatedKey translated = windows::translateKeyEvent(event);
    const int count = std::max<int>(event.repeatCount, 1);
    if (translated.rejected) {
      ringBells(1);
    }
    if (!translated.key) {
      return;
    }
    const std::size_t first = keys.size();
    keys.insert(keys.end(), static_cast<std::size_t>(count), *translated.key);
    dropKeysBehindNotice(keys, first);
  }

  // A click counts only on the screen; the wheel anywhere.
  void actOnMouse(const MOUSE_EVENT_RECORD& record, std::deque<Key>& keys) {
    const windows::MouseEventFields event{record.dwMousePosition.X, record.dwMousePosition.Y,
                                          static_cast<std::uint32_t>(record.dwButtonState),
                                          static_cast<std::uint32_t>(record.dwEventFlags)};
    const std::optional<MouseAction> action = windows::translateMouseEvent(event);
    const std::optional<Position> place = screenCellAt({event.column, event.row});
    if (!action || (*action == MouseAction::kLeftClick && !place)) {
      return;
    }
    const Position at = place.value_or(Position{});
    const std::size_t first = keys.size();
    keys.push_back(mouseKey(MouseEvent{.action = *action, .row = at.row, .column = at.column}));
    dropKeysBehindNotice(keys, first);
  }

  MouseUse mouse_;
  InputModeCalls modeCalls_;
  windows::HeldInputMode mode_;
};

// The console's own input, opened beside the file or pipe the keys come from: a click
// in the window reaches it all the same. Not a console where the program has none.
class ConsoleInputHandle {
 public:
  ConsoleInputHandle()
      : handle_(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr)) {}
  ConsoleInputHandle(const ConsoleInputHandle&) = delete;
  ConsoleInputHandle& operator=(const ConsoleInputHandle&) = delete;
  ~ConsoleInputHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
  }

  [[nodiscard]] HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Keys from a file or pipe, decoded as on POSIX, read on a thread of their own. They
// are typed only while the program waits, one key per wait, so that nothing that
// discards type-ahead can discard part of the script. While the screen is in the
// console, QuickEdit is off there too: a click would start a selection that holds the
// screen and its clock.
class StreamDevice final : public HostDevice {
 public:
  StreamDevice(RenderOptions bytes, std::string_view programName)
      : HostDevice(programName, ConsoleEvents::Interrupt::kEnding, Operator::kAbsent, bytes),
        script_(bytes.charset, programName),
        reader_(input()),
        consoleInputCalls_(consoleInput_.get()) {
    if (isConsoleOutput()) {
      quickEditOff_.emplace(consoleInputCalls_, windows::quickEditOffInputMode);
    }
  }

  void takeArrivedKeys(std::deque<Key>& /*keys*/) override { checkEnding(); }

  void waitForKeys(std::deque<Key>& keys, std::optional<Clock::time_point> deadline) override {
    checkEnding();
    while (!script_.ready()) {
      if (!waitFor(reader_.readyEvent(), deadline)) {
        return;
      }
      readScript();
    }
    script_.typeNextKey(keys);
  }

 private:
  void readScript() {
    const windows::StreamReader::Chunk chunk = reader_.take();
    script_.feed(chunk.bytes);
    if (chunk.ended) {
      script_.end();
    }
    ringBells(script_.takeRejectedCount());
  }

  KeyScript script_;
  windows::StreamReader reader_;
  ConsoleInputHandle consoleInput_;
  InputModeCalls consoleInputCalls_;
  std::optional<windows::HeldInputMode> quickEditOff_;  // put back before the handle closes
};

}  // namespace

// The console shows every glyph and its own sixteen colours, so the requests, which
// choose among a terminal's, apply only to the bytes sent to a file or pipe.
std::unique_ptr<ConsoleDevice> openHostDevice(std::string_view programName,
                                              const TerminalRequests& requests) {
  RenderOptions bytes;
  bytes.charset = requests.charset.value_or(kStreamCharset);
  bytes.colors = requests.colors.value_or(kStreamColors);
  if (isConsoleInput(GetStdHandle(STD_INPUT_HANDLE))) {
    return std::make_unique<ConsoleInputDevice>(programName, bytes, requests.mouse);
  }
  return std::make_unique<StreamDevice>(bytes, programName);
}

}  // namespace console
