// What a save names, refuses and clears, decided once for every host: the new file
// beside the target is named after the process that writes it, the old file is kept as
// <name>.bak, a new file whose process has gone was left by a killed save, and the
// opening steps come in one order. Each host supplies only its system calls
// (SaveHost, and the ReplacedFile steps it makes); the order of the later steps is
// LineFiles'.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "console/files/file_error.h"

namespace console {

using ProcessId = std::uint64_t;

// What the old file's .bak can be. A folder of that name belongs to someone else: the
// save goes on without a .bak and warns, on every host.
struct BackupPlan {
  enum class Keeping { kKeep, kNone };
  Keeping keeping = Keeping::kKeep;
  std::optional<FileError> warning;  // why no .bak was kept
};
[[nodiscard]] BackupPlan planBackup(std::filesystem::file_type backup);

// An existing target is replaced only when it could have been opened for writing: a
// regular file with write permission. Anything else is refused before anything is made.
struct TargetState {
  std::filesystem::file_type type = std::filesystem::file_type::not_found;
  bool writable = false;  // its permission bits or attributes allow writing
};
// How a save goes on after its opening steps.
struct SaveOpening {
  enum class Writing { kNewFile, kInPlace };
  Writing writing = Writing::kNewFile;
  std::filesystem::path temporary;  // the new file created, for kNewFile
};

// The file a save of a name really replaces (a symbolic link followed, where the host
// follows links), what is there now, and what is at its .bak's name.
struct SaveTarget {
  std::filesystem::path path;
  TargetState state;
  std::filesystem::file_type backup = std::filesystem::file_type::not_found;
};

class ReplacedFile;

// The calls of the host's system that a save needs, one object for each save: the
// portable rules of this file decide, the host only carries out.
class SaveHost {
 public:
  // What creating a file that must not exist yet came to.
  enum class Creation {
    kCreated,
    kNameTaken,  // a file of that name is there
    kFailed,     // the host keeps why
  };

  SaveHost() = default;
  SaveHost(const SaveHost&) = delete;
  SaveHost& operator=(const SaveHost&) = delete;
  virtual ~SaveHost() = default;

  // One name in a folder, and whether it is a plain file (not a link to elsewhere, nor
  // a folder).
  struct FolderEntry {
    std::filesystem::path name;
    bool plainFile = false;
  };

  // What a save of file replaces; a name that cannot be followed throws ReplaceError.
  [[nodiscard]] virtual SaveTarget resolve(const std::filesystem::path& file) = 0;
  // The later steps of the save, once openSave has chosen how it goes (the new file it
  // created goes with them).
  [[nodiscard]] virtual std::unique_ptr<ReplacedFile> steps(const SaveTarget& target,
                                                            SaveOpening opening,
                                                            const BackupPlan& backup) = 0;

  [[nodiscard]] virtual ProcessId processId() const = 0;
  // Only a process known to exist no more counts as gone.
  [[nodiscard]] virtual bool processHasGone(ProcessId process) const = 0;
  virtual Creation createNew(const std::filesystem::path& file) = 0;
  virtual void removeFile(const std::filesystem::path& file) = 0;
  // Everything in the folder; one that cannot be read to its end throws ReplaceError.
  [[nodiscard]] virtual std::vector<FolderEntry> folderEntries(
      const std::filesystem::path& folder) = 0;

  // Why this process may not open the existing target for writing, if it may not.
  [[nodiscard]] virtual std::optional<FileError> writeRefusal(
      const std::filesystem::path& target) = 0;
  // Whether the last createNew that failed did so because the folder takes no new
  // file (its permissions), as against a full disk or any other fault.
  [[nodiscard]] virtual bool folderTakesNoNewFile() const = 0;
  // Why the last createNew failed, in the operator's terms.
  [[nodiscard]] virtual FileError creationError() const = 0;
};

[[nodiscard]] std::filesystem::path directoryOf(const std::filesystem::path& file);
[[nodiscard]] std::filesystem::path backupOf(const std::filesystem::path& file);

// Where a file rewritten in place has its old text copied, in the user's state folder:
// "<state>/paysetup/credit.cnf.bak".
[[nodiscard]] std::filesystem::path oldTextCopyIn(const std::filesystem::path& stateFolder,
                                                  const std::filesystem::path& file);

// The new file beside the target, hidden and named after the process, so that the
// rename that puts it in place stays within one folder and a save that was killed
// can be told from one that is still running: ".credit.cnf.1234".
[[nodiscard]] std::filesystem::path temporaryFor(const std::filesystem::path& file,
                                                 ProcessId process);
// The process that named a folder entry as file's new file, if it is one.
[[nodiscard]] std::optional<ProcessId> temporaryOwner(const std::filesystem::path& file,
                                                      const std::filesystem::path& entry);

// A killed save leaves its new file behind. Those of the same file whose process has
// gone are removed; nothing else is touched. A folder that cannot be read refuses the
// save (ReplaceError).
void removeAbandonedTemporaries(const std::filesystem::path& file, SaveHost& host);

// Creates the new file. One of this process's own id can only be left over from an
// earlier process that had the same id, so it is removed once.
[[nodiscard]] SaveHost::Creation createTemporary(const std::filesystem::path& temporary,
                                                 SaveHost& host);

[[nodiscard]] std::optional<FileError> replaceRefusal(const TargetState& target);

// The opening steps of every save, in their order: a target found that could not be
// opened for writing is refused; what killed saves of it and of its .bak left behind
// is cleared; the new file is created beside it. Where the folder takes no new file
// but the existing target may be written, the target is rewritten in place; any other
// failure (a full disk above all) refuses the save. Refusals throw ReplaceError.
[[nodiscard]] SaveOpening openSave(const std::filesystem::path& target, const TargetState& found,
                                   SaveHost& host);

// A save of file from its start: the target resolved by the host, the opening steps
// above, then the host's steps of the writing chosen, with the .bak's plan. Refusals
// throw ReplaceError.
[[nodiscard]] std::unique_ptr<ReplacedFile> openReplacedFile(const std::filesystem::path& file,
                                                             SaveHost& host);

// Writes the bytes through a host call that may take only some of them at a time and
// returns how many it took (throwing ReplaceError on failure).
void writeAll(std::string_view bytes,
              const std::function<std::size_t(std::string_view)>& writeSome);

}  // namespace console
