/*
 * Passes the requested charset, which may be absent, and the locale settings to chooseCharset,
 * which decides.
 */
#include "console/program/report_charset.h"

#include "console/posix/host_environment.h"
#include "console/terminal/terminal_profile.h"

namespace console {

Charset reportCharset(std::optional<Charset> requested) {
  return chooseCharset(requested, readLocaleSettings());
}

}  // namespace console
