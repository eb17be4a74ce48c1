// UTF-16, as Windows gives a program its command line, into the UTF-8 the programs
// keep names in. Pure: no Windows header, so it is tested on every platform.
#pragma once

#include <string>
#include <string_view>

namespace console::windows {

// A lone surrogate (which a Windows name may hold) becomes U+FFFD.
[[nodiscard]] std::string utf8FromUtf16(std::u16string_view text);

}  // namespace console::windows
