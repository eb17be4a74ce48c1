/*
 * Compares the file's present content with the version taken at the start and, if they differ,
 * lets the operator decide whether a save goes on. diskVersionOf takes such a snapshot, and
 * mayReplace takes a fresh one just before the save.
 */
#include "editor/config_on_disk.h"

#include <array>
#include <string_view>
#include <system_error>

#include "console/files/bounded_file.h"
#include "editor/config_check.h"
#include "editor/get_field.h"
#include "editor/main_screen.h"

namespace editor {

namespace {

constexpr std::array<std::string_view, 4> kChangedText{
    "credit.cnf was changed on disk since",
    "paysetup read it. Save over the other",
    "version (it is kept as credit.cnf.bak)?",
    "Y saves, anything else goes back.",
};

}  // namespace

DiskVersion diskVersionOf(const std::filesystem::path& file) {
  std::error_code error;
  // The error_code overload reports failure without throwing. Only a missing file counts as
  // absent; anything else is left to readBoundedFile to judge, so a file over the limit becomes
  // kUnreadable.
  if (std::filesystem::status(file, error).type() == std::filesystem::file_type::not_found) {
    return {};
  }
  console::BoundedReading reading = console::readBoundedFile(file, kLargestConfigFile);
  if (reading.outcome != console::BoundedReading::Outcome::kRead) {
    return {.state = DiskVersion::State::kUnreadable, .bytes = {}};
  }
  return {.state = DiskVersion::State::kRead, .bytes = std::move(reading.bytes)};
}

bool mayReplace(console::Console& console, const ConfigOnDisk& config) {
  if (diskVersionOf(config.file) == config.atStart) {
    return true;
  }
  showHelp(console, kChangedText);
  const std::string answer = getField(console, kHelpBoxBottom, kHelpBoxColumn, 1);
  showHelp(console, {});
  // An empty answer counts as a refusal too.
  return answer == "Y" || answer == "y";
}

}  // namespace editor
