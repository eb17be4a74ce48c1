// The kind of file error that a Windows system error code (GetLastError) means to the
// operator: the same kinds, and so the same messages, as the POSIX host gives for the
// same conditions. Pure: no Windows header, so it is tested on every platform.
#pragma once

#include <cstdint>

#include "console/files/file_error.h"

namespace console::windows {

[[nodiscard]] FileError fileErrorFromCode(std::uint32_t error, FileStage stage);

// The codes the file operations act on, with the Windows values.
namespace error_code {
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kPathNotFound = 3;
inline constexpr std::uint32_t kTooManyOpenFiles = 4;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kNoMoreFiles = 18;
inline constexpr std::uint32_t kSharingViolation = 32;
inline constexpr std::uint32_t kFileExists = 80;
inline constexpr std::uint32_t kDiskFull = 112;
inline constexpr std::uint32_t kInvalidParameter = 87;
inline constexpr std::uint32_t kInvalidFunction = 1;
inline constexpr std::uint32_t kLockViolation = 33;
inline constexpr std::uint32_t kNotSupported = 50;
inline constexpr std::uint32_t kCallNotImplemented = 120;
inline constexpr std::uint32_t kUnableToRemoveReplaced = 1175;
inline constexpr std::uint32_t kUnableToMoveReplacement = 1176;
inline constexpr std::uint32_t kUnableToMoveReplacement2 = 1177;
}  // namespace error_code

}  // namespace console::windows
