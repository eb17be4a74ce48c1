#include "console/files/file_failure.h"

#include <cstdint>
#include <utility>

namespace console {

namespace {

// Segment: the source file's base name folded into 16 bits, so the location is the
// same whichever directory the program was built in. Offset: the line.
std::string codeLocation(CallSite where) {
  std::string_view file = where.file;
  file.remove_prefix(file.find_last_of('/') + 1);
  std::uint32_t hash = 2166136261U;  // FNV-1a
  for (const char c : file) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
  }
  const auto hex4 = [](std::uint32_t value) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i) {
      text[static_cast<std::size_t>(i)] = kDigits[value & 0xFU];
      value >>= 4U;
    }
    return text;
  };
  return hex4((hash >> 16U) ^ (hash & 0xFFFFU)) + ":" + hex4(where.line & 0xFFFFU);
}

}  // namespace

FileFailure::FileFailure(FileError error, CallSite where, std::string aftermath)
    : std::runtime_error(std::string{fileErrorMessage(error)}),
      error_(error),
      location_(codeLocation(where)),
      aftermath_(std::move(aftermath)) {}

}  // namespace console
