// Line files on Windows: the new text goes to a file beside the old one, reaches the
// disk (FlushFileBuffers), and then takes the old file's place in one step: ReplaceFileW,
// which keeps the old file's attributes and the old file itself as <name>.bak, or
// MoveFileExW for a file that did not exist.
#include "console/line_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>
#include <utility>

#include "console/windows/file_error_from_code.h"

namespace console {

namespace {

namespace error_code = windows::error_code;

struct SystemError {
  DWORD error;
  FileStage stage;
};

[[noreturn]] void throwLastError(FileStage stage) {
  throw SystemError{GetLastError(), stage};
}

// Lines are collected up to this size before they are written out.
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
    throw SystemError{error_code::kAccessDenied, FileStage::kCreating};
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
    throw SystemError{error_code::kTooManyOpenFiles, FileStage::kCreating};
  }
  return descriptor;
}

// A temporary of this process's own id can only be left over from an earlier process
// that had the same id.
std::pair<std::filesystem::path, int> createTemporary(const std::filesystem::path& target) {
  const std::filesystem::path temporary = temporaryFor(target);
  for (int attempt = 0; attempt < 2; ++attempt) {
    HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      return {temporary, descriptorOf(handle)};
    }
    if (GetLastError() != error_code::kFileExists) {
      throwLastError(FileStage::kCreating);
    }
    DeleteFileW(temporary.c_str());
  }
  throw SystemError{error_code::kFileExists, FileStage::kCreating};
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

void writePending(int descriptor, std::string& pending) {
  writeAll(handleOf(descriptor), pending);
  pending.clear();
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

}  // namespace

LineFiles::LineFiles(std::filesystem::path directory, ReplaceHooks& hooks)
    : directory_(std::move(directory)), hooks_(hooks) {}

LineFiles::~LineFiles() {
  while (!channels_.empty()) {
    discard(channels_.begin()->first);
  }
}

void LineFiles::openForOutput(std::string_view name, int channel, CallSite where) {
  if (channels_.contains(channel)) {
    throw std::logic_error("channel " + std::to_string(channel) + " is already open");
  }
  try {
    OpenFile file;
    file.target = directory_ / name;
    file.existed = checkReplaceable(file.target);
    removeAbandonedTemporaries(file.target);
    try {
      std::tie(file.temporary, file.descriptor) = createTemporary(file.target);
    } catch (const SystemError& failure) {
      // A folder that takes no new file while the file itself may be written: the file
      // is rewritten in place. Anything else (a full disk above all) refuses the save.
      if (failure.error != error_code::kAccessDenied || !file.existed) {
        throw;
      }
      file.writing = Writing::kInPlace;
    }
    channels_.emplace(channel, std::move(file));
  } catch (const SystemError& failure) {
    fail(channel, windows::fileErrorFromCode(failure.error, failure.stage), where);
  }
}

void LineFiles::writeLine(int channel, std::string_view text, CallSite where) {
  OpenFile& file = openChannel(channel);
  file.pending.append(text).append("\r\n");
  if (file.writing == Writing::kInPlace || file.pending.size() < kWriteChunk) {
    return;
  }
  try {
    writePending(file.descriptor, file.pending);
  } catch (const SystemError& failure) {
    fail(channel, windows::fileErrorFromCode(failure.error, failure.stage), where);
  }
}

void LineFiles::closeFile(int channel, CallSite where) {
  OpenFile& file = openChannel(channel);
  try {
    if (file.writing == Writing::kInPlace) {
      rewriteInPlace(file);
    } else {
      replace(file);
    }
  } catch (const SystemError& failure) {
    fail(channel, windows::fileErrorFromCode(failure.error, failure.stage), where);
  } catch (...) {
    discard(channel);  // an ending cancelled the save
    throw;
  }
  channels_.erase(channel);
}

// Until the replace a failure or an ending cancels everything; from it on the file is
// saved.
void LineFiles::replace(OpenFile& file) {
  writePending(file.descriptor, file.pending);
  flush(handleOf(file.descriptor));
  // Closed even when close reports an error, so it is not closed twice.
  if (_close(std::exchange(file.descriptor, -1)) != 0) {
    throw SystemError{GetLastError(), FileStage::kWriting};
  }
  hooks_.beforeFileReplaced();
  if (file.existed) {
    replaceExisting(file.temporary, file.target);
  } else {
    moveIntoPlace(file.temporary, file.target);
  }
  file.temporary.clear();
  hooks_.fileReplaced();
}

// The new text over the old from the start, then cut to its length.
void LineFiles::rewriteInPlace(OpenFile& file) {
  HANDLE handle = CreateFileW(file.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throwLastError(FileStage::kCreating);
  }
  file.descriptor = descriptorOf(handle);
  hooks_.beforeFileReplaced();
  writeAll(handle, file.pending);
  if (SetEndOfFile(handle) == 0) {
    throwLastError(FileStage::kWriting);
  }
  flush(handle);
  _close(std::exchange(file.descriptor, -1));
  hooks_.fileReplaced();
}

LineFiles::OpenFile& LineFiles::openChannel(int channel) {
  const auto found = channels_.find(channel);
  if (found == channels_.end()) {
    throw std::logic_error("channel " + std::to_string(channel) + " is not open");
  }
  return found->second;
}

void LineFiles::discard(int channel) {
  const auto found = channels_.find(channel);
  if (found == channels_.end()) {
    return;
  }
  const OpenFile& file = found->second;
  if (file.descriptor >= 0) {
    _close(file.descriptor);
  }
  if (!file.temporary.empty()) {
    DeleteFileW(file.temporary.c_str());
  }
  channels_.erase(found);
}

void LineFiles::fail(int channel, FileError error, CallSite where) {
  discard(channel);
  throw FileFailure(error, where);
}

}  // namespace console
