/*
 * Converts through std::u8string, whose char8_t elements make std::filesystem read and write UTF-8
 * whatever the system's narrow encoding.
 */
#include "console/files/utf8_path.h"

namespace console {

std::filesystem::path pathFromUtf8(std::string_view name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string utf8NameOf(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace console
