// File names are UTF-8 inside the programs, on every system. A path made from one, and
// its name as UTF-8 again: on Windows a std::filesystem::path made from a plain string
// would read it in the ANSI code page, and string() would write it back in that code
// page, losing every character it has not.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace console {

[[nodiscard]] std::filesystem::path pathFromUtf8(std::string_view name);
[[nodiscard]] std::string utf8NameOf(const std::filesystem::path& path);

}  // namespace console
