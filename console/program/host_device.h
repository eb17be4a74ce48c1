// The console device of a program that an operator runs: the host terminal when
// standard input is one, otherwise keys read as a script from standard input (a file
// or a pipe), with the screen rendered to standard output in both cases.
#pragma once

#include <memory>
#include <string_view>

#include "console/screen/console_device.h"
#include "console/terminal/terminal_profile.h"

namespace console {

// programName starts the message with which a script of keys that ends too early ends
// the program. The character set and colours follow the locale and the terminal unless
// requests name them. A terminal that cannot place the cursor ends the program at once
// (ProgramExit, status 1) with nothing sent to it.
std::unique_ptr<ConsoleDevice> openHostDevice(std::string_view programName,
                                              const TerminalRequests& requests = {});

}  // namespace console
