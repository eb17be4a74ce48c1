// The failure report's message for a Windows system error code (GetLastError) of a
// file operation: the same messages the POSIX host gives for the same conditions.
// Pure: no Windows header, so it is tested on every platform.
#pragma once

#include <cstdint>
#include <string_view>

namespace console::windows {

// Some codes mean different things while a file is made and while its text is
// written: running out of space at creation means the directory is full.
enum class FileStage { kCreating, kWriting };

[[nodiscard]] std::string_view fileErrorMessage(std::uint32_t error, FileStage stage);

// The codes the file operations act on, with the Windows values.
namespace error_code {
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kPathNotFound = 3;
inline constexpr std::uint32_t kTooManyOpenFiles = 4;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kSharingViolation = 32;
inline constexpr std::uint32_t kFileExists = 80;
inline constexpr std::uint32_t kDiskFull = 112;
inline constexpr std::uint32_t kInvalidParameter = 87;
}  // namespace error_code

}  // namespace console::windows
