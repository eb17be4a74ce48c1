// The character set of what a program prints on standard output besides the screen (the
// report of --check): the one asked for, otherwise the one the screen would take. A
// Windows console takes UTF-8 whatever is asked, as its text goes to it as UTF-16.
#pragma once

#include <optional>

#include "console/base/output_modes.h"

namespace console {

[[nodiscard]] Charset reportCharset(std::optional<Charset> requested);

}  // namespace console
