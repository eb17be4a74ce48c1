#include "console/program/standard_files.h"

#include <windows.h>

#include <array>

namespace console {

// A program started without a console or standard handles (from a service, say) gets
// the NUL device in their place: a closed input then reads as an ended one.
void openClosedStandardFiles() noexcept {
  for (const DWORD standard :
       std::array<DWORD, 3>{STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = GetStdHandle(standard);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      continue;
    }
    const DWORD access = standard == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE;
    handle = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      SetStdHandle(standard, handle);
    }
  }
}

// Windows has no file-size signal: such a write fails as any other does.
void letOversizedWritesFail() noexcept {}

}  // namespace console
