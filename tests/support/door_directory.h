// The door's directory, where paysetup runs and writes credit.cnf, inside a temporary
// directory of its own: even a removed working directory leaves a place to check, and
// what a test keeps outside the door (a key script) has room beside it.
#pragma once

#include <filesystem>
#include <string_view>

#include "tests/support/temporary_directory.h"

namespace testing_support {

class DoorDirectory {
 public:
  explicit DoorDirectory(std::string_view prefix) : root_(prefix) {
    std::filesystem::create_directory(path());
  }

  // The directory that holds the door's directory.
  [[nodiscard]] const std::filesystem::path& root() const { return root_.path(); }
  [[nodiscard]] std::filesystem::path path() const { return root_.path() / "door"; }
  [[nodiscard]] std::filesystem::path configFile() const { return path() / "credit.cnf"; }

 private:
  TemporaryDirectory root_;
};

}  // namespace testing_support
