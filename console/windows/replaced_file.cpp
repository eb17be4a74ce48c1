// Line files on Windows: the new text goes to a file beside the old one, reaches the
// disk (FlushFileBuffers), and then takes the old file's place in one step: ReplaceFileW,
// which keeps the old file's attributes and the old file itself as <name>.bak, or
// MoveFileExW for a file that did not exist.
#include "console/replaced_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/windows/file_error_from_code.h"

namespace console {

namespace {

namespace error_code = windows::error_code;

[[noreturn]] void throwError(DWORD error, FileStage stage) {
  throw ReplaceError{windows::fileErrorFromCode(error, stage)};
}

[[noreturn]] void throwLastError(FileStage stage) {
  throwError(GetLastError(), stage);
}

// The most handed to one WriteFile.
constexpr std::size_t kWriteChunk = 8192;

std::filesystem::path directoryOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path{"."};
}

std::filesystem::path backupOf(const std::filesystem::path& file) {
  return file.wstring() + L".bak";
}

// The new file beside the target, named after this process, so that a save that was
// killed can be told from one that is still running.
std::filesystem::path temporaryFor(const std::filesystem::path& file) {
  return directoryOf(file) /
         (L"." + file.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()));
}

bool processHasGone(DWORD process) {
  HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, process);
  if (handle == nullptr) {
    return GetLastError() == error_code::kInvalidParameter;
  }
  const bool ended = WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
  CloseHandle(handle);
  return ended;
}

// A killed save leaves its new file behind. Those of the same file whose process has
// gone are removed; nothing else is touched.
void removeAbandonedTemporaries(const std::filesystem::path& file) {
  const std::wstring prefix = L"." + file.filename().wstring() + L".";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directoryOf(file), error)) {
    const std::wstring name = entry.path().filename().wstring();
    const std::wstring rest = name.substr(std::min(name.size(), prefix.size()));
    const bool numbered = name.starts_with(prefix) && !rest.empty() && rest.size() < 11 &&
                          rest.find_first_not_of(L"0123456789") == std::wstring::npos;
    if (!numbered) {
      continue;
    }
    const auto process = static_cast<DWORD>(std::stoul(rest));
    if (process != GetCurrentProcessId() && processHasGone(process) &&
        entry.is_regular_file(error)) {
      DeleteFileW(entry.path().c_str());
    }
  }
}

// An existing file is replaced only when it could have been opened for writing: not
// a folder, not read-only, not held by another program.
bool checkReplaceable(const std::filesystem::path& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (GetLastError() == error_code::kFileNotFound) {
      return false;
    }
    throwLastError(FileStage::kCreating);
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    throwError(error_code::kAccessDenied, FileStage::kCreating);
  }
  HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    throwLastError(FileStage::kCreating);
  }
  CloseHandle(probe);
  return true;
}

HANDLE handleOf(int descriptor) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the C runtime keeps a handle as a number
  return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// The file's handle as a C runtime descriptor, which owns it from now on.
int descriptorOf(HANDLE handle) {
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    throwError(error_code::kTooManyOpenFiles, FileStage::kCreating);
  }
  return descriptor;
}

// The new file's handle, or INVALID_HANDLE_VALUE with the last error set. A temporary
// of this process's own id can only be left over from an earlier process that had the
// same id.
HANDLE createTemporary(const std::filesystem::path& temporary) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != error_code::kFileExists) {
      return handle;
    }
    DeleteFileW(temporary.c_str());
  }
  SetLastError(error_code::kFileExists);
  return INVALID_HANDLE_VALUE;
}

void writeAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kWriteChunk));
    if (WriteFile(handle, bytes.data(), size, &written, nullptr) == 0) {
      throwLastError(FileStage::kWriting);
    }
    bytes.remove_prefix(written);
  }
}

void flush(HANDLE handle) {
  if (FlushFileBuffers(handle) == 0) {
    throwLastError(FileStage::kWriting);
  }
}

// The attributes that say how a file is shown and kept, which the new file takes over
// (ReplaceFileW keeps them too, but not every implementation of it does: Wine's not).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

void keepAttributes(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKeptAttributes) != 0) {
    SetFileAttributesW(temporary.c_str(), attributes & kKeptAttributes);
  }
}

// The old file becomes the .bak, the new one takes its name with the old one's
// attributes.
void replaceExisting(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  keepAttributes(temporary, target);
  if (ReplaceFileW(target.c_str(), temporary.c_str(), backupOf(target).c_str(),
                   REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) == 0) {
    throwLastError(FileStage::kWriting);
  }
}

// Write-through, so that the rename itself reaches the disk.
void moveIntoPlace(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  if (MoveFileExW(temporary.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    throwLastError(FileStage::kWriting);
  }
}

class WindowsReplacedFile final : public ReplacedFile {
 public:
  WindowsReplacedFile(std::filesystem::path target, bool existed, std::filesystem::path temporary,
                      int descriptor)
      : target_(std::move(target)),
        temporary_(std::move(temporary)),
        descriptor_(descriptor),
        existed_(existed) {}
  // The rewrite in place: no new file.
  explicit WindowsReplacedFile(std::filesystem::path target)
      : target_(std::move(target)), existed_(true), writing_(Writing::kInPlace) {}
  ~WindowsReplacedFile() override {
    if (descriptor_ >= 0) {
      _close(descriptor_);
    }
    if (!temporary_.empty()) {
      DeleteFileW(temporary_.c_str());
    }
  }
  WindowsReplacedFile(const WindowsReplacedFile&) = delete;
  WindowsReplacedFile& operator=(const WindowsReplacedFile&) = delete;

  [[nodiscard]] Writing writing() const override { return writing_; }
  [[nodiscard]] const std::filesystem::path& target() const override { return target_; }

  void write(std::string_view bytes) override { writeAll(handleOf(descriptor_), bytes); }

  void makeDurable() override {
    flush(handleOf(descriptor_));
    // Closed even when close reports an error, so it is not closed twice.
    if (_close(std::exchange(descriptor_, -1)) != 0) {
      throwLastError(FileStage::kWriting);
    }
  }

  // ReplaceFileW keeps the old file as the .bak as it puts the new one in place.
  void keepOldFile() override {}

  void putInPlace() override {
    if (existed_) {
      replaceExisting(temporary_, target_);
    } else {
      moveIntoPlace(temporary_, target_);
    }
    temporary_.clear();
  }

  // Both are done by the replace itself: the .bak by ReplaceFileW, the folder's entry
  // by the write-through move.
  std::optional<FileError> finishBackup() override { return std::nullopt; }
  std::optional<FileError> syncFolder() override { return std::nullopt; }

  void openInPlace() override {
    HANDLE handle = CreateFileW(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      throwLastError(FileStage::kCreating);
    }
    descriptor_ = descriptorOf(handle);
  }

  // The new text over the old from the start, then cut to its length.
  void rewriteInPlace(std::string_view text) override {
    HANDLE handle = handleOf(descriptor_);
    writeAll(handle, text);
    if (SetEndOfFile(handle) == 0) {
      throwLastError(FileStage::kWriting);
    }
    flush(handle);
    _close(std::exchange(descriptor_, -1));
  }

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;  // the new file until it takes the target's name
  int descriptor_ = -1;              // the new file's, or the target's when rewritten
  bool existed_;                     // there is an old file to become the .bak
  Writing writing_ = Writing::kReplace;
};

}  // namespace

std::unique_ptr<ReplacedFile> openReplacedFile(const std::filesystem::path& file) {
  const bool existed = checkReplaceable(file);
  removeAbandonedTemporaries(file);
  std::filesystem::path temporary = temporaryFor(file);
  HANDLE handle = createTemporary(temporary);
  if (handle == INVALID_HANDLE_VALUE) {
    // A folder that takes no new file while the file itself may be written: the file
    // is rewritten in place. Anything else (a full disk above all) refuses the save.
    const DWORD error = GetLastError();
    if (error != error_code::kAccessDenied || !existed) {
      throwError(error, FileStage::kCreating);
    }
    return std::make_unique<WindowsReplacedFile>(file);
  }
  return std::make_unique<WindowsReplacedFile>(file, existed, std::move(temporary),
                                               descriptorOf(handle));
}

}  // namespace console
