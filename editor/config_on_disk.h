// credit.cnf as it was on disk when paysetup started, and the question before a save
// would replace a version that someone else has written since.
#pragma once

#include <filesystem>
#include <string>

#include "console/screen/console.h"

namespace editor {

// What a file held at one moment: nothing, its bytes, or something that cannot be read.
struct DiskVersion {
  enum class State { kAbsent, kRead, kUnreadable };
  State state = State::kAbsent;
  std::string bytes;  // kRead

  bool operator==(const DiskVersion&) const = default;
};

[[nodiscard]] DiskVersion diskVersionOf(const std::filesystem::path& file);

// credit.cnf of one run: the version it started from.
struct ConfigOnDisk {
  std::filesystem::path file;
  DiskVersion atStart;
};

// Whether the save may go on: at once where credit.cnf holds the bytes it held at the
// start (a touch that changed none asks nothing); otherwise only if the operator, asked
// in the help box, chooses to save over the other version, which then becomes the .bak.
// Any other answer returns to the menu with nothing saved and nothing lost.
[[nodiscard]] bool mayReplace(console::Console& console, const ConfigOnDisk& config);

}  // namespace editor
