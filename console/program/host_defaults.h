// What the host chooses for --charset and --colors when they are not given, as --help
// tells it: each host its own (the POSIX host asks the locale and terminfo; the Windows
// host writes UTF-8 in the console's sixteen colours).
#pragma once

#include <string_view>

namespace console {

struct HostDefaults {
  std::string_view charset;
  std::string_view colors;
};

[[nodiscard]] HostDefaults hostDefaults();

}  // namespace console
