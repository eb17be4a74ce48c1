#include "console/report_charset.h"

#include "console/posix/host_environment.h"
#include "console/terminal_profile.h"

namespace console {

Charset reportCharset(std::optional<Charset> requested) {
  return chooseCharset(requested, readLocaleSettings());
}

}  // namespace console
