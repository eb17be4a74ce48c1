// UTF-16, as Windows gives a program its command line and takes text for a console,
// and the UTF-8 the programs keep text in. Pure: no Windows header, so it is tested on
// every platform.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console::windows {

// A lone surrogate (which a Windows name may hold) becomes U+FFFD.
[[nodiscard]] std::string utf8FromUtf16(std::u16string_view text);
// A byte that does not begin a whole, shortest-form sequence becomes U+FFFD.
[[nodiscard]] std::u16string utf16FromUtf8(std::string_view text);
// How many bytes at the end of text begin a sequence that the next bytes may complete.
[[nodiscard]] std::size_t unfinishedUtf8Tail(std::string_view text);

}  // namespace console::windows
