// A small file read whole without ever waiting on it or reading more than a limit: a
// FIFO or a device is refused before anything is read from it, and a file larger than
// the limit is refused without reading the rest, so memory and time stay bounded
// whatever is named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace console {

struct BoundedReading {
  enum class Outcome { kRead, kUnreadable, kDirectory, kNotRegularFile, kTooLarge };

  Outcome outcome = Outcome::kRead;
  std::string bytes;                   // kRead: the whole file
  std::string reason;                  // kUnreadable: the system's words for why
  std::optional<std::uintmax_t> size;  // kTooLarge: the size, where the system tells it
};

// A regular file of at most limit bytes.
[[nodiscard]] BoundedReading readBoundedFile(const std::filesystem::path& file, std::size_t limit);

// Standard input to its end, a pipe or a terminal as well as a file; refused once it
// holds more than limit bytes.
[[nodiscard]] BoundedReading readBoundedStandardInput(std::size_t limit);

}  // namespace console
