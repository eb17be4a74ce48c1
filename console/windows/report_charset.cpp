#include "console/report_charset.h"

namespace console {

// As the host writes to a file or pipe.
Charset reportCharset(std::optional<Charset> requested) {
  return requested.value_or(Charset::kUtf8);
}

}  // namespace console
