// What the Windows host writes to a file or pipe unless the command line says otherwise:
// UTF-8, in the sixteen colours of a console's own palette. (A console itself is written
// in its cells, whatever is asked.)
#pragma once

#include "console/base/output_modes.h"

namespace console {

inline constexpr Charset kStreamCharset = Charset::kUtf8;
inline constexpr ColorMode kStreamColors = ColorMode::k16;

}  // namespace console
