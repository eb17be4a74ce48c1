/*
 * Decides how a save starts, leaving each system call to the SaveHost it is given.
 * openReplacedFile resolves the target, openSave refuses it or picks a new file or a rewrite in
 * place, and the host then builds the remaining steps from that choice and the backup plan. The
 * naming functions work as a pair: temporaryFor builds the name that temporaryOwner later takes
 * apart to find leftovers.
 */
#include "console/files/save_policy.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "console/files/replaced_file.h"

namespace console {

namespace {

// Enough for any process id of a 32-bit system.
constexpr std::size_t kLongestProcessId = 10;

using NativeName = std::filesystem::path::string_type;

}  // namespace

// A bare name such as "credit.cnf" has no parent path, so "." stands in and the result can always
// be listed or joined.
std::filesystem::path directoryOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path{"."};
}

std::filesystem::path backupOf(const std::filesystem::path& file) {
  // Appending keeps the extension: "credit.cnf" becomes "credit.cnf.bak", not "credit.bak".
  std::filesystem::path backup = file;
  backup += ".bak";
  return backup;
}

std::filesystem::path oldTextCopyIn(const std::filesystem::path& stateFolder,
                                    const std::filesystem::path& file) {
  return stateFolder / "paysetup" / backupOf(file).filename();
}

std::filesystem::path temporaryFor(const std::filesystem::path& file, ProcessId process) {
  std::filesystem::path name{"."};
  name += file.filename();
  name += "." + std::to_string(process);
  return directoryOf(file) / name;
}

// Compared in the system's own form of names, which holds any name the folder can.
std::optional<ProcessId> temporaryOwner(const std::filesystem::path& file,
                                        const std::filesystem::path& entry) {
  const NativeName prefix = temporaryFor(file, 0).filename().native();
  const NativeName name = entry.filename().native();
  // Process 0 gives ".credit.cnf.0"; leaving out its last character compares only ".credit.cnf.",
  // whatever id follows.
  const std::size_t start = prefix.size() - 1;  // after the dot before the process id
  if (name.size() <= start || name.compare(0, start, prefix, 0, start) != 0) {
    return std::nullopt;
  }
  // The length limit also keeps the sum below from overflowing: ten digits fit easily in 64 bits.
  const std::size_t digits = name.size() - start;
  const bool numbered = digits <= kLongestProcessId &&
                        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(start), name.end(),
                                    [](auto c) { return c >= '0' && c <= '9'; });
  if (!numbered) {
    return std::nullopt;
  }
  ProcessId process = 0;
  for (std::size_t at = start; at < name.size(); ++at) {
    process = process * 10 + static_cast<ProcessId>(name[at] - '0');
  }
  return process;
}

void removeAbandonedTemporaries(const std::filesystem::path& file, SaveHost& host) {
  const std::filesystem::path folder = directoryOf(file);
  for (const SaveHost::FolderEntry& entry : host.folderEntries(folder)) {
    const std::optional<ProcessId> owner = temporaryOwner(file, entry.name);
    // A leftover bearing this process's own id is passed over here; createTemporary deals with it.
    if (entry.plainFile && owner && *owner != host.processId() && host.processHasGone(*owner)) {
      host.removeFile(folder / entry.name);
    }
  }
}

SaveHost::Creation createTemporary(const std::filesystem::path& temporary, SaveHost& host) {
  SaveHost::Creation creation = host.createNew(temporary);
  // Only a taken name is retried, and only once; a second failure goes back to the caller.
  if (creation == SaveHost::Creation::kNameTaken) {
    host.removeFile(temporary);
    creation = host.createNew(temporary);
  }
  return creation;
}

BackupPlan planBackup(std::filesystem::file_type backup) {
  if (backup == std::filesystem::file_type::directory) {
    return {.keeping = BackupPlan::Keeping::kNone, .warning = FileError::kAccessError};
  }
  return {};
}

std::optional<FileError> replaceRefusal(const TargetState& target) {
  switch (target.type) {
    case std::filesystem::file_type::not_found:
      return std::nullopt;
    case std::filesystem::file_type::regular:
      return target.writable ? std::nullopt : std::optional{FileError::kAccessError};
    default:
      // A folder, a device or a pipe: renaming over it would destroy the node.
      return FileError::kAccessError;
  }
}

SaveOpening openSave(const std::filesystem::path& target, const TargetState& found,
                     SaveHost& host) {
  const bool existing = found.type != std::filesystem::file_type::not_found;
  std::optional<FileError> refusal = replaceRefusal(found);
  // The host is asked only about a target that exists and has passed the type and permission
  // check.
  if (!refusal && existing) {
    refusal = host.writeRefusal(target);
  }
  if (refusal) {
    throw ReplaceError{*refusal};
  }
  removeAbandonedTemporaries(target, host);
  // The first pass cannot find these: in ".credit.cnf.bak.77" the part after ".credit.cnf." is
  // "bak.77", which is not all digits.
  removeAbandonedTemporaries(backupOf(target), host);
  std::filesystem::path temporary = temporaryFor(target, host.processId());
  if (createTemporary(temporary, host) == SaveHost::Creation::kCreated) {
    return {.writing = SaveOpening::Writing::kNewFile, .temporary = std::move(temporary)};
  }
  // Rewriting in place needs an existing file, so a new name in such a folder is refused.
  if (!existing || !host.folderTakesNoNewFile()) {
    throw ReplaceError{host.creationError()};
  }
  return {.writing = SaveOpening::Writing::kInPlace, .temporary = {}};
}

std::unique_ptr<ReplacedFile> openReplacedFile(const std::filesystem::path& file, SaveHost& host) {
  const SaveTarget target = host.resolve(file);
  SaveOpening opening = openSave(target.path, target.state, host);
  return host.steps(target, std::move(opening), planBackup(target.backup));
}

void writeAll(std::string_view bytes,
              const std::function<std::size_t(std::string_view)>& writeSome) {
  // The loop ends only when everything is taken, so writeSome must take at least one byte or
  // throw, and never report more than it was given. Ten bytes may go as 4, 4 and 2.
  while (!bytes.empty()) {
    bytes.remove_prefix(writeSome(bytes));
  }
}

}  // namespace console
