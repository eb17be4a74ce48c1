// How a failing file operation reaches the operator: the message and the code
// location that the failure report shows.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "console/files/file_error.h"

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
// aftermath, when not empty, says what a save that failed half-way left behind: what
// the file holds now and where its old text is. For standard error.
class FileFailure : public std::runtime_error {
 public:
  FileFailure(FileError error, CallSite where, std::string aftermath = {});

  [[nodiscard]] FileError error() const { return error_; }
  [[nodiscard]] const std::string& location() const { return location_; }
  [[nodiscard]] const std::string& aftermath() const { return aftermath_; }

 private:
  FileError error_;
  std::string location_;
  std::string aftermath_;
};

}  // namespace console
