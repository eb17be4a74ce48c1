// One file being saved on a line-file channel, as the host's file system does it.
// LineFiles takes the steps in its own order (which of them may still cancel the
// save is its rule); each host carries them out with its own system calls.
//
// A step that fails throws ReplaceError. An object given up before its new file took
// the target's name removes whatever it created, so the target stays as it was.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "console/files/file_error.h"

namespace console {

// A failed step, already in the operator's terms; LineFiles adds the call site.
struct ReplaceError {
  FileError error;
};

// The old text of a file rewritten in place, copied outside its folder before the first
// write, so that a save killed half-way loses nothing.
struct OldTextCopy {
  std::filesystem::path file;      // where the copy is (or was to be); empty if nowhere
  std::optional<FileError> error;  // why there is no copy
};

class ReplacedFile {
 public:
  // How the new text reaches the file.
  enum class Writing { kReplace, kInPlace };

  ReplacedFile() = default;
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  virtual ~ReplacedFile() = default;

  [[nodiscard]] virtual Writing writing() const = 0;
  // The file really replaced: a symbolic link's final target, where the host follows
  // links.
  [[nodiscard]] virtual const std::filesystem::path& target() const = 0;

  // Writing::kReplace, in this order. The bytes go on to the end of the new file.
  virtual void write(std::string_view bytes) = 0;
  // The new file's text reaches the disk, and the file is closed.
  virtual void makeDurable() = 0;
  // The old file, if there is one, is held on to for the .bak.
  virtual void keepOldFile() = 0;
  // The new file takes the target's name: from here on the file is saved.
  virtual void putInPlace() = 0;
  // What could not be finished after that, if anything: the old file kept as the
  // .bak, the folder's new entry made durable.
  [[nodiscard]] virtual std::optional<FileError> finishBackup() = 0;
  [[nodiscard]] virtual std::optional<FileError> syncFolder() = 0;

  // Writing::kInPlace, in this order. The target is opened and its old text read: a
  // failure here has changed nothing.
  virtual void openInPlace() = 0;
  // The user's own state folder, where the old text is copied; nullopt where the
  // environment names none.
  [[nodiscard]] virtual std::optional<std::filesystem::path> stateFolder() const = 0;
  // The old text that openInPlace() read, written whole to a file of its own.
  [[nodiscard]] virtual std::optional<FileError> writeOldText(
      const std::filesystem::path& copy) = 0;
  // The whole new text over the old, cut to its length and on the disk.
  virtual void rewriteInPlace(std::string_view text) = 0;
  // After a failed rewrite: whether the file holds its old text again.
  [[nodiscard]] virtual bool restoreOldText() = 0;
};

class SaveHost;

// The host's: the calls of one save on its file system.
[[nodiscard]] std::unique_ptr<SaveHost> newSaveHost();

}  // namespace console
