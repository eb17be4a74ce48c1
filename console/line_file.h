// Text files written line by line on numbered channels, as the door expects them:
// every line ended by CR LF, one byte per character, no end-of-file byte.
//
// A file is replaced, never rewritten in place: the lines go to a new file beside
// it, which takes the old one's name only once everything has reached the disk. A
// failure at any point leaves the old file exactly as it was.
#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace console {

// The place a file operation was called from, taken by default arguments so that it
// is the caller's. (std::source_location needs a builtin that not every compiler the
// project builds with has; these two builtins are everywhere.)
struct CallSite {
  static constexpr CallSite current(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) noexcept {
    return {file, line};
  }

  const char* file;
  unsigned line;
};

// A failing file operation. what() is the message the operator sees ("Disk full"),
// location() the code location of the call that failed, as "XXXX:XXXX".
class FileFailure : public std::runtime_error {
 public:
  FileFailure(std::string_view message, CallSite where);

  [[nodiscard]] const std::string& location() const { return location_; }

 private:
  std::string location_;
};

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
