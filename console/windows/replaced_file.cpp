// Line files on Windows: the new text goes to a file beside the old one, reaches the
// disk (FlushFileBuffers), and then takes the old file's place in one step: ReplaceFileW,
// which keeps the old file's attributes and the old file itself as <name>.bak, or
// MoveFileExW for a file that did not exist. What follows each failure of those is
// replace_steps' decision; the names and the leftovers cleared are save_policy's.
#include "console/files/replaced_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "console/files/save_policy.h"
#include "console/windows/file_error_from_code.h"
#include "console/windows/replace_steps.h"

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

bool hasEnded(DWORD process) {
  HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, process);
  if (handle == nullptr) {
    return GetLastError() == error_code::kInvalidParameter;
  }
  const bool ended = WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
  CloseHandle(handle);
  return ended;
}

// The file calls of putting the new file in place, for the decisions of replace_steps.
class Win32ReplaceCalls final : public windows::ReplaceCalls {
 public:
  std::uint32_t replaceFile(const std::filesystem::path& target,
                            const std::filesystem::path& replacement,
                            const std::filesystem::path& backup) override {
    const wchar_t* backupName = backup.empty() ? nullptr : backup.c_str();
    return succeeded(ReplaceFileW(target.c_str(), replacement.c_str(), backupName,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr));
  }

  // Write-through, so that the rename itself reaches the disk.
  std::uint32_t moveFile(const std::filesystem::path& from,
                         const std::filesystem::path& to) override {
    return succeeded(
        MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  }

  std::uint32_t openForWriting(const std::filesystem::path& file) override {
    HANDLE probe = CreateFileW(file.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
      return GetLastError();
    }
    CloseHandle(probe);
    return 0;
  }

  std::uint32_t copyFile(const std::filesystem::path& from,
                         const std::filesystem::path& to) override {
    return succeeded(CopyFileW(from.c_str(), to.c_str(), TRUE));
  }

  bool exists(const std::filesystem::path& file) override {
    return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  void clearReadOnly(const std::filesystem::path& file) override {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      SetFileAttributesW(file.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
  }

  void removeFile(const std::filesystem::path& file) override { DeleteFileW(file.c_str()); }

  void pause(std::chrono::milliseconds delay) override { Sleep(static_cast<DWORD>(delay.count())); }

 private:
  static std::uint32_t succeeded(BOOL result) { return result != 0 ? 0 : GetLastError(); }
};

// The system calls of a save, which the portable rules take in their order; the new
// file's handle stays here for the later steps.
class WindowsSaveHost final : public SaveHost {
 public:
  [[nodiscard]] SaveTarget resolve(const std::filesystem::path& file) override;
  [[nodiscard]] std::unique_ptr<ReplacedFile> steps(const SaveTarget& target, SaveOpening opening,
                                                    const BackupPlan& backup) override;

  [[nodiscard]] ProcessId processId() const override { return GetCurrentProcessId(); }

  [[nodiscard]] bool processHasGone(ProcessId process) const override {
    return process > MAXDWORD || hasEnded(static_cast<DWORD>(process));
  }

  Creation createNew(const std::filesystem::path& file) override {
    handle_ = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE) {
      return Creation::kCreated;
    }
    error_ = GetLastError();
    return error_ == error_code::kFileExists ? Creation::kNameTaken : Creation::kFailed;
  }

  void removeFile(const std::filesystem::path& file) override { DeleteFileW(file.c_str()); }

  [[nodiscard]] std::vector<FolderEntry> folderEntries(
      const std::filesystem::path& folder) override {
    WIN32_FIND_DATAW entry{};
    HANDLE listing = FindFirstFileW((folder / L"*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) {
      throwLastError(FileStage::kCreating);
    }
    std::vector<FolderEntry> found;
    do {
      constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
      found.push_back(
          {.name = entry.cFileName, .plainFile = (entry.dwFileAttributes & kNotPlain) == 0});
    } while (FindNextFileW(listing, &entry) != 0);
    const DWORD error = GetLastError();
    FindClose(listing);
    if (error != error_code::kNoMoreFiles) {
      throwError(error, FileStage::kCreating);
    }
    return found;
  }

  // One that another program holds without sharing it for writing, longer than the
  // retries wait, is refused too.
  [[nodiscard]] std::optional<FileError> writeRefusal(
      const std::filesystem::path& target) override {
    Win32ReplaceCalls calls;
    if (const std::uint32_t error = windows::writeRefusal(calls, target); error != 0) {
      return windows::fileErrorFromCode(error, FileStage::kCreating);
    }
    return std::nullopt;
  }

  [[nodiscard]] bool folderTakesNoNewFile() const override {
    return error_ == error_code::kAccessDenied;
  }

  [[nodiscard]] FileError creationError() const override {
    return windows::fileErrorFromCode(error_, FileStage::kCreating);
  }

  WindowsSaveHost() = default;
  WindowsSaveHost(const WindowsSaveHost&) = delete;
  WindowsSaveHost& operator=(const WindowsSaveHost&) = delete;
  ~WindowsSaveHost() override {
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);  // a new file whose save never got to its steps
    }
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;  // the new file's, until its steps take it
  DWORD error_ = 0;
};

// A folder, or a file with the read-only attribute, is refused (replaceRefusal).
TargetState stateOf(const std::filesystem::path& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (GetLastError() == error_code::kFileNotFound) {
      return {};
    }
    throwLastError(FileStage::kCreating);
  }
  return {.type = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                      ? std::filesystem::file_type::directory
                      : std::filesystem::file_type::regular,
          .writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0};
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

std::size_t writeSome(HANDLE handle, std::string_view bytes) {
  DWORD written = 0;
  const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kWriteChunk));
  if (WriteFile(handle, bytes.data(), size, &written, nullptr) == 0) {
    throwLastError(FileStage::kWriting);
  }
  return written;
}

void writeAll(HANDLE handle, std::string_view bytes) {
  console::writeAll(bytes, [handle](std::string_view rest) { return writeSome(handle, rest); });
}

void flush(HANDLE handle) {
  if (FlushFileBuffers(handle) == 0) {
    throwLastError(FileStage::kWriting);
  }
}

void rewind(HANDLE handle) {
  if (SetFilePointer(handle, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
    throwLastError(FileStage::kWriting);
  }
}

std::string readAll(HANDLE handle) {
  std::string text;
  std::array<char, kWriteChunk> buffer{};
  DWORD count = 0;
  do {
    if (ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr) == 0) {
      throwLastError(FileStage::kWriting);
    }
    text.append(buffer.data(), count);
  } while (count != 0);
  return text;
}

// The text from the file's start, cut to its length and on the disk.
void rewriteWhole(HANDLE handle, std::string_view text) {
  rewind(handle);
  writeAll(handle, text);
  if (SetEndOfFile(handle) == 0) {
    throwLastError(FileStage::kWriting);
  }
  flush(handle);
}

// The user's own local application data, %LOCALAPPDATA%.
std::optional<std::filesystem::path> userStateFolder() {
  const wchar_t* folder = _wgetenv(L"LOCALAPPDATA");
  if (folder == nullptr || *folder == L'\0') {
    return std::nullopt;
  }
  return std::filesystem::path{folder};
}

std::optional<FileError> writeCopy(const std::filesystem::path& file, std::string_view text) {
  std::error_code ignored;  // a folder that could not be made fails the creation below
  std::filesystem::create_directories(file.parent_path(), ignored);
  HANDLE copy = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (copy == INVALID_HANDLE_VALUE) {
    return windows::fileErrorFromCode(GetLastError(), FileStage::kCreating);
  }
  std::optional<FileError> error;
  try {
    writeAll(copy, text);
    flush(copy);
  } catch (const ReplaceError& failure) {
    error = failure.error;
  }
  CloseHandle(copy);
  return error;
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

// Whether the target was there before the save, to become the .bak.
enum class OldFile { kAbsent, kPresent };

class WindowsReplacedFile final : public ReplacedFile {
 public:
  WindowsReplacedFile(std::filesystem::path target, OldFile old, std::filesystem::path temporary,
                      int descriptor, const BackupPlan& backup)
      : target_(std::move(target)),
        temporary_(std::move(temporary)),
        descriptor_(descriptor),
        existed_(old == OldFile::kPresent),
        backup_(backup) {}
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

  // The steps decide for themselves when the temporary may go; it is never removed
  // here once they have run.
  void putInPlace() override {
    const bool keepsBackup = backup_.keeping == BackupPlan::Keeping::kKeep;
    const windows::ReplacePaths paths{
        .target = target_,
        .temporary = temporary_,
        .backup = keepsBackup ? backupOf(target_) : std::filesystem::path{},
        .keptCopy = temporaryFor(backupOf(target_), GetCurrentProcessId()),
    };
    Win32ReplaceCalls calls;
    if (existed_) {
      keepAttributes(temporary_, target_);
    }
    const windows::ReplaceResult result =
        existed_ ? windows::replaceExisting(calls, paths) : windows::moveIntoPlace(calls, paths);
    temporary_.clear();
    if (result.inPlace != windows::ReplaceResult::InPlace::kNewFile) {
      throwError(result.error, FileStage::kWriting);
    }
    if (result.backupError != 0) {
      backupFailure_ = windows::fileErrorFromCode(result.backupError, FileStage::kWriting);
    } else if (existed_) {
      backupFailure_ = backup_.warning;
    }
  }

  // The .bak is kept by the replace itself, the folder's entry made durable by the
  // write-through move.
  std::optional<FileError> finishBackup() override { return backupFailure_; }
  std::optional<FileError> syncFolder() override { return std::nullopt; }

  void openInPlace() override {
    HANDLE handle = INVALID_HANDLE_VALUE;
    Win32ReplaceCalls calls;
    const std::uint32_t error = windows::withRetries(calls, [&] {
      handle = CreateFileW(target_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      return handle == INVALID_HANDLE_VALUE ? static_cast<std::uint32_t>(GetLastError()) : 0U;
    });
    if (error != 0) {
      throwError(error, FileStage::kCreating);
    }
    descriptor_ = descriptorOf(handle);
    old_ = readAll(handle);
  }

  std::optional<std::filesystem::path> stateFolder() const override { return userStateFolder(); }

  std::optional<FileError> writeOldText(const std::filesystem::path& copy) override {
    return writeCopy(copy, old_);
  }

  // The new text over the old from the start, then cut to its length.
  void rewriteInPlace(std::string_view text) override { rewriteWhole(handleOf(descriptor_), text); }

  bool restoreOldText() override {
    try {
      rewriteWhole(handleOf(descriptor_), old_);
    } catch (const ReplaceError&) {
      return false;
    }
    return true;
  }

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;  // the new file until it takes the target's name
  int descriptor_ = -1;              // the new file's, or the target's when rewritten
  bool existed_;                     // there is an old file to become the .bak
  BackupPlan backup_;
  std::optional<FileError> backupFailure_;  // why the old file is not the .bak
  Writing writing_ = Writing::kReplace;
  std::string old_;  // the old text, while it is rewritten in place
};

// Windows follows no link here: the name is the file.
SaveTarget WindowsSaveHost::resolve(const std::filesystem::path& file) {
  const DWORD backup = GetFileAttributesW(backupOf(file).c_str());
  return {.path = file,
          .state = stateOf(file),
          .backup = backup == INVALID_FILE_ATTRIBUTES ? std::filesystem::file_type::not_found
                    : (backup & FILE_ATTRIBUTE_DIRECTORY) != 0
                        ? std::filesystem::file_type::directory
                        : std::filesystem::file_type::regular};
}

std::unique_ptr<ReplacedFile> WindowsSaveHost::steps(const SaveTarget& target, SaveOpening opening,
                                                     const BackupPlan& backup) {
  if (opening.writing == SaveOpening::Writing::kInPlace) {
    return std::make_unique<WindowsReplacedFile>(target.path);
  }
  const bool existed = target.state.type != std::filesystem::file_type::not_found;
  return std::make_unique<WindowsReplacedFile>(
      target.path, existed ? OldFile::kPresent : OldFile::kAbsent, std::move(opening.temporary),
      descriptorOf(std::exchange(handle_, INVALID_HANDLE_VALUE)), backup);
}

}  // namespace

std::unique_ptr<SaveHost> newSaveHost() {
  return std::make_unique<WindowsSaveHost>();
}

}  // namespace console
