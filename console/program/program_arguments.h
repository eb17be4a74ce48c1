// The program's arguments, after its name, as UTF-8. Each host implements it: POSIX
// passes argv as it came; Windows reads the command line in UTF-16, since argv holds
// it in the ANSI code page, which has no room for most names.
#pragma once

#include <string>
#include <vector>

namespace console {

[[nodiscard]] std::vector<std::string> programArguments(int argc, const char* const* argv);

}  // namespace console
