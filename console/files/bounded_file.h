// A small file read whole without ever waiting on it or reading more than a limit: a
// FIFO or a device is refused before anything is read from it, and a file larger than
// the limit is refused without reading the rest, so memory and time stay bounded
// whatever is named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace console {

struct BoundedReading {
  // A directory is one kind of kNotRegularFile: every name that is not a regular file
  // is refused in the same words.
  enum class Outcome { kRead, kUnreadable, kNotRegularFile, kTooLarge };

  Outcome outcome = Outcome::kRead;
  std::string bytes;                   // kRead: the whole file
  std::string reason;                  // kUnreadable: the system's words for why
  std::optional<std::uintmax_t> size;  // kTooLarge: the size, where the system tells it
};

// A regular file of at most limit bytes.
[[nodiscard]] BoundedReading readBoundedFile(const std::filesystem::path& file, std::size_t limit);

// What a reading has got so far, handed on piece by piece as it arrives.
using ReadPieces = std::function<void(std::string_view)>;

// Standard input to its end, a pipe or a terminal as well as a file; refused once it
// holds more than limit bytes. Each piece within the limit goes to onPiece as soon as it
// is read, so that a reader need not wait for a pipe's end.
[[nodiscard]] BoundedReading readBoundedStandardInput(std::size_t limit,
                                                      const ReadPieces& onPiece = {});

}  // namespace console
