// Text files written line by line on numbered channels, as the door expects them:
// every line ended by CR LF, one byte per character, no end-of-file byte.
//
// A file is replaced, never rewritten in place: the lines go to a new file beside
// it, which takes the old one's name only once everything has reached the disk. A
// failure at any point leaves the old file exactly as it was.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "console/file_failure.h"

namespace console {

class LineFiles {
 public:
  // Files are named relative to directory.
  explicit LineFiles(std::filesystem::path directory);
  LineFiles(const LineFiles&) = delete;
  LineFiles& operator=(const LineFiles&) = delete;
  // A channel that was never closed leaves its file as it was before the open.
  ~LineFiles();

  // Creates the file, or replaces an existing one once the channel is closed. An
  // existing directory or file without any write permission is refused here.
  void openForOutput(std::string_view name, int channel, CallSite where = CallSite::current());
  // The text, then CR LF; never wrapped. A failure may show here or at closeFile.
  void writeLine(int channel, std::string_view text, CallSite where = CallSite::current());
  // Writes everything out and puts the file in place of the old one.
  void closeFile(int channel, CallSite where = CallSite::current());

 private:
  struct OpenFile {
    std::filesystem::path target;     // the file replaced: a symbolic link's final target
    std::filesystem::path temporary;  // the new file until it takes the target's name
    int descriptor = -1;
    std::string pending;  // lines not yet written to the descriptor
  };

  OpenFile& openChannel(int channel);
  // Removes the channel's new file, leaving the target as it was.
  void discard(int channel);
  [[noreturn]] void fail(int channel, std::string_view message, CallSite where);

  std::filesystem::path directory_;
  std::map<int, OpenFile> channels_;
};

}  // namespace console
