#include "console/program/host_defaults.h"

namespace console {

// The profile's choice (console/terminal/terminal_profile.h): the charset from the
// locale's codeset, the colours from the terminfo entry.
HostDefaults hostDefaults() {
  return HostDefaults{.charset = "the locale's", .colors = "from terminfo"};
}

}  // namespace console
