// The channels of the line files and the order of a save: the portable rules choose,
// the host's SaveHost and ReplacedFile steps do what reaches the file system.
#include "console/files/line_file.h"

#include <stdexcept>
#include <utility>

#include "console/files/save_policy.h"
#include "console/files/utf8_path.h"

namespace console {

namespace {

// Lines are collected up to this size before they are written out.
constexpr std::size_t kWriteChunk = 8192;

}  // namespace

LineFiles::LineFiles(std::filesystem::path directory, ReplaceHooks& hooks, SaveHostMaker makeHost)
    : directory_(std::move(directory)), hooks_(hooks), makeHost_(makeHost) {}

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
    const std::unique_ptr<SaveHost> host = makeHost_();
    channels_.emplace(channel, OpenFile{openReplacedFile(directory_ / name, *host), {}});
  } catch (const ReplaceError& failure) {
    fail(channel, failure.error, where);
  }
}

void LineFiles::writeLine(int channel, std::string_view text, CallSite where) {
  OpenFile& open = openChannel(channel);
  open.pending.append(text).append("\r\n");
  // A rewrite in place keeps the whole text until the close: the old text stays
  // untouched until then.
  if (open.file->writing() == ReplacedFile::Writing::kInPlace ||
      open.pending.size() < kWriteChunk) {
    return;
  }
  try {
    open.file->write(open.pending);
    open.pending.clear();
  } catch (const ReplaceError& failure) {
    fail(channel, failure.error, where);
  }
}

void LineFiles::closeFile(int channel, CallSite where) {
  OpenFile& open = openChannel(channel);
  try {
    if (open.file->writing() == ReplacedFile::Writing::kInPlace) {
      rewriteInPlace(open, where);
    } else {
      replace(open);
    }
  } catch (const ReplaceError& failure) {
    fail(channel, failure.error, where);
  } catch (...) {
    discard(channel);  // an ending cancelled the save
    throw;
  }
  channels_.erase(channel);
}

// Until the new file takes the target's name a failure or an ending cancels
// everything; from then on the file is saved, and what still goes wrong is only worth
// a warning.
void LineFiles::replace(OpenFile& open) {
  ReplacedFile& file = *open.file;
  file.write(open.pending);
  open.pending.clear();
  file.makeDurable();
  file.keepOldFile();
  hooks_.beforeFileReplaced();
  file.putInPlace();
  hooks_.fileReplaced();
  if (const std::optional<FileError> error = file.finishBackup()) {
    warn(open,
         "the replaced file could not be kept as " + file.target().filename().string() + ".bak",
         *error);
  }
  if (const std::optional<FileError> error = file.syncFolder()) {
    warn(open, "its folder could not be synced to the disk", *error);
  }
}

namespace {

std::string errorText(FileError error) {
  return " (" + std::string(fileErrorMessage(error)) + ")";
}

// What a rewrite in place that failed left: the old text back, or not, and its copy.
std::string aftermathOf(const std::string& name, const OldTextCopy& copy, bool restored) {
  const std::string where = utf8NameOf(copy.file);
  if (restored) {
    return name + " holds its old text again" +
           (copy.error ? "" : "; a copy of it is kept as " + where);
  }
  return copy.error ? name + " may hold part of its new text, and its old text could not be kept" +
                          errorText(*copy.error)
                    : name + " may hold part of its new text; its old text is kept as " + where;
}

// The old text kept in the user's own state folder, before anything is written over it.
OldTextCopy copyOldText(ReplacedFile& file) {
  const std::optional<std::filesystem::path> folder = file.stateFolder();
  if (!folder) {
    return {.file = {}, .error = FileError::kPathNotFound};
  }
  std::filesystem::path copy = oldTextCopyIn(*folder, file.target());
  const std::optional<FileError> error = file.writeOldText(copy);
  return {.file = std::move(copy), .error = error};
}

}  // namespace

// Nothing is written before the old text has been read, and copied where it can be.
void LineFiles::rewriteInPlace(OpenFile& open, CallSite where) {
  ReplacedFile& file = *open.file;
  file.openInPlace();
  const OldTextCopy copy = copyOldText(file);
  const std::string name = utf8NameOf(file.target().filename());
  hooks_.beforeFileReplaced();
  try {
    file.rewriteInPlace(open.pending);
  } catch (const ReplaceError& failure) {
    const bool restored = file.restoreOldText();
    throw FileFailure(failure.error, where, aftermathOf(name, copy, restored));
  }
  hooks_.fileReplaced();
  const std::string inPlace =
      name + " is saved, but in place: its folder takes no new file, so its old text ";
  if (copy.error) {
    const std::string elsewhere = copy.file.empty() ? "elsewhere" : "as " + utf8NameOf(copy.file);
    warnings_.push_back(inPlace + "could not be kept as " + name + ".bak, nor " + elsewhere +
                        errorText(*copy.error));
  } else {
    warnings_.push_back(inPlace + "is kept as " + utf8NameOf(copy.file) + ", not as " + name +
                        ".bak");
  }
}

void LineFiles::warn(const OpenFile& open, std::string_view what, FileError error) {
  warnings_.push_back(open.file->target().filename().string() + " is saved, but " +
                      std::string(what) + errorText(error));
}

LineFiles::OpenFile& LineFiles::openChannel(int channel) {
  const auto found = channels_.find(channel);
  if (found == channels_.end()) {
    throw std::logic_error("channel " + std::to_string(channel) + " is not open");
  }
  return found->second;
}

void LineFiles::discard(int channel) {
  channels_.erase(channel);
}

void LineFiles::fail(int channel, FileError error, CallSite where) {
  discard(channel);
  throw FileFailure(error, where);
}

}  // namespace console
