// UTF-8 as the standard defines it: no overlong forms, surrogates or values past
// U+10FFFF. The key decoder reads a terminal's bytes with it, the reports tell the
// characters of a file's name from bytes that are none.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace console {

struct Utf8Step {
  std::size_t length = 0;             // 0: incomplete, the bytes end inside the character
  std::optional<char32_t> character;  // none: invalid up to the byte that breaks it
};

// The character at the start of bytes, which starts with a byte beyond ASCII.
[[nodiscard]] Utf8Step decodeUtf8(std::string_view bytes);

}  // namespace console
