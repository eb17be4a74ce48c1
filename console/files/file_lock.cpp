#include "console/files/file_lock.h"

#include <algorithm>
#include <cstddef>

namespace console {

namespace {

// Enough for any process id of a 32-bit system, and for "2026-12-20 20:31:05".
constexpr std::size_t kLongestProcessId = 10;
constexpr std::size_t kLongestSince = 19;

bool digitsOnly(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only what a holder writes: digits, '-', ':' and spaces, so that nothing read from
// the folder can act on the terminal.
bool plainTime(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == ':' || c == ' ';
  });
}

}  // namespace

std::filesystem::path lockFileFor(const std::filesystem::path& file) {
  std::filesystem::path name{"."};
  name += file.filename();
  name += ".lock";
  return directoryOf(file) / name;
}

std::string lockFileText(const LockHolder& holder) {
  return std::to_string(holder.process) + "\n" + holder.since + "\n";
}

std::optional<LockHolder> lockHolderOf(std::string_view text) {
  const std::size_t firstEnd = text.find('\n');
  if (firstEnd == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view process = text.substr(0, firstEnd);
  std::string_view since = text.substr(firstEnd + 1);
  if (!since.empty() && since.back() == '\n') {
    since.remove_suffix(1);
  }
  if (!digitsOnly(process) || process.size() > kLongestProcessId || !plainTime(since) ||
      since.size() > kLongestSince) {
    return std::nullopt;
  }
  ProcessId number = 0;
  for (const char digit : process) {
    number = number * 10 + static_cast<ProcessId>(digit - '0');
  }
  return LockHolder{.process = number, .since = std::string{since}};
}

}  // namespace console
