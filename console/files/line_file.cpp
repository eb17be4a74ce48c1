// The channels of the line files and the order of a save; the host's ReplacedFile
// does what reaches the file system.
#include "console/files/line_file.h"

#include <stdexcept>
#include <utility>

namespace console {

namespace {

// Lines are collected up to this size before they are written out.
constexpr std::size_t kWriteChunk = 8192;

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
    channels_.emplace(channel, OpenFile{openReplacedFile(directory_ / name), {}});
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
      rewriteInPlace(open);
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

void LineFiles::rewriteInPlace(OpenFile& open) {
  open.file->openInPlace();
  hooks_.beforeFileReplaced();
  open.file->rewriteInPlace(open.pending);
  hooks_.fileReplaced();
  const std::string name = open.file->target().filename().string();
  warnings_.push_back(name +
                      " is saved, but in place: its folder takes no new file, so its old text "
                      "could not be kept as " +
                      name + ".bak");
}

void LineFiles::warn(const OpenFile& open, std::string_view what, FileError error) {
  warnings_.push_back(open.file->target().filename().string() + " is saved, but " +
                      std::string(what) + " (" + std::string(fileErrorMessage(error)) + ")");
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
