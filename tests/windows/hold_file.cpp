// hold_file FILE MILLISECONDS: holds an existing file open, shared with no one, for that
// long, as a virus scanner or a backup agent does, then lets it go.
#include <windows.h>

#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    return 2;
  }
  HANDLE held = CreateFileW(std::filesystem::path(argv[1]).c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    return 1;
  }
  Sleep(static_cast<DWORD>(std::stoul(argv[2])));
  CloseHandle(held);
  return 0;
}
