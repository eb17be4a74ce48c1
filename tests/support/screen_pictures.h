// The screens the README shows, as the real paysetup draws them on a pseudo-terminal: each
// picture is the keys that reach its screen and the text that says it is there.
// tools/screenshots writes them into docs/; a test compares the committed ones with what
// the program draws now.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/svg_picture.h"

namespace testing_support {

class TerminalSession;

struct PictureScript {
  std::string_view name;                    // the file's name in docs/, without ".svg"
  std::string_view title;                   // what it shows
  void (*reach)(TerminalSession& session);  // types the keys, waits for the screen
};

[[nodiscard]] const std::vector<PictureScript>& pictureScripts();

// Runs paysetup in an empty door directory, types the picture's keys and reads the
// screen once it has settled. The clock in the title bar shows 12:00:00, so that a
// picture does not change with the time it was taken. Throws std::runtime_error when the
// screen never comes.
[[nodiscard]] ScreenPicture takePicture(const PictureScript& script,
                                        const std::filesystem::path& paysetup);

}  // namespace testing_support
