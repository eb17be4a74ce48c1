/*
 * Gives the names of the charset and colours openHostDevice falls back on without a request.
 */
#include "console/program/host_defaults.h"

#include "console/base/charset.h"
#include "console/windows/stream_defaults.h"

namespace console {

HostDefaults hostDefaults() {
  return HostDefaults{.charset = charsetRow(kStreamCharset).name,
                      .colors = colorModeName(kStreamColors)};
}

}  // namespace console
