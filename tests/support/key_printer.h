// How test failures show a key: its character code, or 0 and its scan code, or the
// mouse report.
#pragma once

#include <ostream>

#include "console/base/key.h"

namespace console {

inline void PrintTo(Key key, std::ostream* out) {
  if (key.isMouse()) {
    *out << "mouseKey(" << static_cast<int>(key.mouse().action) << " at " << key.mouse().row << ","
         << key.mouse().column << ")";
  } else if (key.isExtended()) {
    *out << "extendedKey(" << static_cast<int>(key.scanCode()) << ")";
  } else {
    *out << "characterKey(" << static_cast<int>(key.character()) << ")";
  }
}

}  // namespace console
