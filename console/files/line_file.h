// Text files written line by line on numbered channels, as the door expects them:
// every line ended by CR LF, one byte per character, no end-of-file byte.
//
// A file is replaced, not rewritten in place: the lines go to a new file beside it,
// which takes the old one's name only once everything has reached the disk; the old
// file is kept beside it as <name>.bak. A failure at any point before the new file
// takes the name leaves the old file and the old .bak exactly as they were.
//
// Only where the folder takes no new file but the file itself may be written (a
// shared door folder) is the file rewritten in place, as a plain DOS program would. Its
// old text is then first copied to the user's own state folder, and put back should the
// rewrite fail; a failure after the first write says what the file holds and where the
// old text is.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/files/file_failure.h"
#include "console/files/replace_hooks.h"
#include "console/files/replaced_file.h"
#include "console/files/save_policy.h"

namespace console {

class LineFiles {
 public:
  // The host's calls for each save.
  using SaveHostMaker = std::unique_ptr<SaveHost> (*)();

  // Files are named relative to directory; hooks hear of the moment a file takes its
  // new text; each save asks makeHost for the calls of the system it runs on.
  explicit LineFiles(std::filesystem::path directory, ReplaceHooks& hooks = noReplaceHooks(),
                     SaveHostMaker makeHost = newSaveHost);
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

  // What went wrong after a file had taken its new text, one line each: the file is
  // saved, but (say) its folder could not be synced. For standard error.
  [[nodiscard]] const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  struct OpenFile {
    std::unique_ptr<ReplacedFile> file;
    std::string pending;  // lines not yet written to the file
  };

  void replace(OpenFile& open);
  void rewriteInPlace(OpenFile& open, CallSite where);
  void warn(const OpenFile& open, std::string_view what, FileError error);

  OpenFile& openChannel(int channel);
  // Gives up the channel's new file, leaving the target as it was.
  void discard(int channel);
  [[noreturn]] void fail(int channel, FileError error, CallSite where);

  std::filesystem::path directory_;
  ReplaceHooks& hooks_;
  SaveHostMaker makeHost_;
  std::map<int, OpenFile> channels_;
  std::vector<std::string> warnings_;
};

}  // namespace console
