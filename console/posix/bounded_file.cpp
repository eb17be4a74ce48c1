#include "console/files/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/posix/descriptor_wait.h"

namespace console {

namespace {

using Outcome = BoundedReading::Outcome;

constexpr int kNoSignals = -1;

BoundedReading unreadable(int cause) {
  return {Outcome::kUnreadable, {}, std::strerror(cause), std::nullopt};
}

BoundedReading tooLarge(std::optional<std::uintmax_t> size) {
  return {Outcome::kTooLarge, {}, {}, size};
}

// Up to one byte past the limit, which tells a file that grew since it was measured.
BoundedReading readAtMost(int fd, std::size_t limit, const ReadPieces& onPiece) {
  std::string bytes(limit + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t count = read(fd, bytes.data() + got, bytes.size() - got);
    if (count > 0) {
      const std::size_t end = std::min(got + static_cast<std::size_t>(count), limit);
      if (onPiece && end > got) {
        onPiece(std::string_view(bytes).substr(got, end - got));
      }
      got += static_cast<std::size_t>(count);
    } else if (count == 0) {
      break;
    } else if (errno == EAGAIN) {
      // Standard input left non-blocking by whoever started the program: wait for more;
      // what the wait found shows at the next read.
      if (waitForDescriptor(fd, Readiness::kReadable, kNoSignals, std::nullopt).failed) {
        return unreadable(errno);
      }
    } else if (errno != EINTR) {
      return unreadable(errno);
    }
  }
  if (got > limit) {
    return tooLarge(std::nullopt);
  }
  bytes.resize(got);
  return {Outcome::kRead, std::move(bytes), {}, std::nullopt};
}

// What an opened file may be: a named file must be a regular one, standard input may
// also be a pipe or a terminal.
enum class Accepted { kOnlyRegular, kAnyStream };

BoundedReading readOpened(int fd, std::size_t limit, Accepted accepted, const ReadPieces& onPiece) {
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    return unreadable(errno);
  }
  if (S_ISDIR(status.st_mode)) {
    return {Outcome::kNotRegularFile, {}, {}, std::nullopt};
  }
  if (S_ISREG(status.st_mode)) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    const auto size = static_cast<std::uintmax_t>(status.st_size - (at > 0 ? at : 0));
    if (size > limit) {
      return tooLarge(size);
    }
  } else if (accepted == Accepted::kOnlyRegular) {
    return {Outcome::kNotRegularFile, {}, {}, std::nullopt};
  }
  return readAtMost(fd, limit, onPiece);
}

}  // namespace

// O_NONBLOCK: opening a FIFO would otherwise wait for a writer; a regular file reads
// the same either way.
BoundedReading readBoundedFile(const std::filesystem::path& file, std::size_t limit) {
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return unreadable(errno);
  }
  BoundedReading reading = readOpened(fd, limit, Accepted::kOnlyRegular, {});
  close(fd);
  return reading;
}

BoundedReading readBoundedStandardInput(std::size_t limit, const ReadPieces& onPiece) {
  return readOpened(STDIN_FILENO, limit, Accepted::kAnyStream, onPiece);
}

}  // namespace console
