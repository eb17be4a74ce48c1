// What the console needs from the world outside the process: a place to show the
// screen, a bell, arriving keys and the time. Each host has one (console/posix/ and
// console/windows/); the tests' scripted device is another.
//
// The contract a device keeps:
// - Endings. present, ringBell, takeArrivedKeys, waitForKeys and
//   beforeFileReplaced may end the program by throwing ProgramExit, and only with
//   these statuses:
//     signalStatus(signal)       for an ending signal (SIGTERM, SIGHUP, SIGINT,
//                                SIGQUIT, or any other whose default action ends
//                                a process) that has come, with the signal named
//                                so that main ends as it would; kSuccessStatus
//                                instead once fileReplaced has been called, as the
//                                save is done (whatever ends the program then);
//     kHangUpStatus (129)        when the terminal has gone: a hang-up, a read or
//                                write error on the keyboard or screen;
//     kBrokenPipeStatus (141)    when the screen's reader has gone (a closed pipe);
//     kFailureExitStatus (1),    when keys come from a script (a file or pipe) that
//       with a message           ends while the program waits for one.
//   now, localTimeOfDay and interactive never throw.
// - Waits. The console presents the screen, with the cursor as it should show,
//   before every wait for a key and before every bell, so that what the operator
//   sees while the program waits is the screen as it stands.
// - Every ending. Whatever ends the program (a return from main, ProgramExit, an
//   exception), the device restores the terminal in its destructor: keyboard mode,
//   colours and cursor as the shell expects them. Its destructor does not throw,
//   even when the terminal is gone, nor waits long on one that stopped reading: after
//   an ending signal, what it does not take within a short while is dropped. A stop
//   (SIGTSTP) restores the terminal first, and a continue repaints the whole screen.
#pragma once

#include <chrono>
#include <deque>
#include <optional>

#include "console/base/exit_status.h"
#include "console/base/key.h"
#include "console/files/replace_hooks.h"
#include "console/screen/screen.h"

namespace console {

using Clock = std::chrono::system_clock;

// Whether the terminal is to report the mouse (a click, the wheel) while the program
// runs. A device that has no mouse, or whose operator declined it (--no-mouse), never
// reports one; every ending, a stop and the failure report switch reporting off.
enum class MouseReporting { kOff, kOn };

// It hears of the moment a save takes effect, so that an ending tells the truth about it.
class ConsoleDevice : public ReplaceHooks {
 public:
  // Shows the screen as it stands, the hardware cursor visible at the screen's cursor
  // or hidden.
  virtual void present(const Screen& screen, Cursor cursor) = 0;
  // Sounds the bell; the console presents the screen first.
  virtual void ringBell() = 0;
  // Appends the keys that have already arrived, without waiting.
  virtual void takeArrivedKeys(std::deque<Key>& keys) = 0;
  // Waits until at least one key has arrived or the deadline has passed (no deadline:
  // as long as it takes), then appends the keys that have arrived.
  virtual void waitForKeys(std::deque<Key>& keys, std::optional<Clock::time_point> deadline) = 0;
  [[nodiscard]] virtual Clock::time_point now() const = 0;
  // The time of day that local time shows at t, as seconds since midnight.
  [[nodiscard]] virtual std::chrono::seconds localTimeOfDay(Clock::time_point t) const = 0;
  // True when both keyboard and screen are a terminal the operator sits at.
  [[nodiscard]] virtual bool interactive() const = 0;
  // Takes effect with the next present; a device without a mouse ignores it.
  virtual void setMouseReporting(MouseReporting /*reporting*/) {}
};

}  // namespace console
