// The character set of what a program prints on standard output besides the screen (the
// report of --check): the one asked for, otherwise the one the screen would take.
#pragma once

#include <optional>

#include "console/output_modes.h"

namespace console {

[[nodiscard]] Charset reportCharset(std::optional<Charset> requested);

}  // namespace console
