// What the console tells a program besides keys, through SetConsoleCtrlHandler: Ctrl+C
// and Ctrl+Break, and the endings (the window closed, the user logging off, the
// system shutting down). The handler runs on a thread of its own; the program acts
// on what it says at its next call into the device.
#pragma once

#include <windows.h>

#include <optional>

#include "console/base/program_exit.h"

namespace console::windows {

class ConsoleEvents {
 public:
  // What Ctrl+C and Ctrl+Break are to the program.
  enum class Interrupt {
    kKey,     // the Ctrl+C key, put into the input of this console
    kEnding,  // an ending, as SIGINT is on POSIX
  };

  ConsoleEvents(Interrupt interrupt, HANDLE input);
  ConsoleEvents(const ConsoleEvents&) = delete;
  ConsoleEvents& operator=(const ConsoleEvents&) = delete;
  ~ConsoleEvents();

  // Signalled once an ending has come; for waits beside the input.
  [[nodiscard]] HANDLE endingEvent() const;
  // The ending that has come, with the status it asks for; none before it has come.
  [[nodiscard]] std::optional<ProgramExit> ending() const;
};

}  // namespace console::windows
