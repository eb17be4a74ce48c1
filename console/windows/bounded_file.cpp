/*
 * Reads a file or standard input whole into memory, but never more than one byte past a given
 * limit, and reports the result as a BoundedReading outcome rather than an exception of its own.
 * Both readers share readAtMost(), which loops over a callback that returns 0 at the end or on
 * failure; each caller therefore checks for failure afterwards, before it trusts the bytes.
 */
#include "console/files/bounded_file.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace console {

namespace {

using Outcome = BoundedReading::Outcome;

BoundedReading unreadable(std::string reason) {
  return {Outcome::kUnreadable, {}, std::move(reason), std::nullopt};
}

// Up to one byte past the limit, which tells a file that grew since it was measured.
template <typename ReadSome>
BoundedReading readAtMost(std::size_t limit, ReadSome readSome, const ReadPieces& onPiece = {}) {
  std::string bytes(limit + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::size_t count = readSome(bytes.data() + got, bytes.size() - got);
    if (count == 0) {
      break;
    }
    // The extra byte is never handed on: with a limit of 10, got 8 and count 3, the piece is bytes
    // 8 and 9. Pieces go out before the outcome is known, so a receiver may have seen some of an
    // input that ends as too large or unreadable.
    const std::size_t end = std::min(got + count, limit);
    if (onPiece && end > got) {
      onPiece(std::string_view(bytes).substr(got, end - got));
    }
    got += count;
  }
  if (got > limit) {
    return {Outcome::kTooLarge, {}, {}, std::nullopt};
  }
  bytes.resize(got);
  return {Outcome::kRead, std::move(bytes), {}, std::nullopt};
}

}  // namespace

BoundedReading readBoundedFile(const std::filesystem::path& file, std::size_t limit) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (error) {
    return unreadable(error.message());
  }
  // A missing file can come back as a type with no error set, so it needs its own message.
  if (status.type() == std::filesystem::file_type::not_found) {
    return unreadable(std::strerror(ENOENT));
  }
  if (!std::filesystem::is_regular_file(status)) {
    return {Outcome::kNotRegularFile, {}, {}, std::nullopt};
  }
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  // A size that cannot be had is no failure here, as readAtMost() still enforces the limit.
  if (!error && size > limit) {
    return {Outcome::kTooLarge, {}, {}, size};
  }
  // Cleared so that a stale value is not reported as the reason when opening fails without setting
  // errno.
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return unreadable(errno != 0 ? std::strerror(errno) : "cannot be opened");
  }
  BoundedReading reading = readAtMost(limit, [&](char* to, std::size_t room) {
    in.read(to, static_cast<std::streamsize>(room));
    return static_cast<std::size_t>(in.gcount());
  });
  // Only bad() is asked: a read that meets the end of the file early also sets the fail bit.
  if (in.bad()) {
    return unreadable("cannot be read");
  }
  return reading;
}

// _read rather than fread: each piece is handed on as it comes, not once a buffer fills.
BoundedReading readBoundedStandardInput(std::size_t limit, const ReadPieces& onPiece) {
  const int input = _fileno(stdin);
  // Text mode would turn CR LF into LF and take Ctrl-Z for the end.
  _setmode(input, _O_BINARY);
  bool failed = false;
  BoundedReading reading = readAtMost(
      limit,
      [&](char* to, std::size_t room) -> std::size_t {
        const int count =
            _read(input, to, static_cast<unsigned>(std::min<std::size_t>(room, 1U << 16)));
        // The flag keeps an error apart from the end of input, since both return 0 to the loop.
        failed = failed || count < 0;
        return count > 0 ? static_cast<std::size_t>(count) : 0;
      },
      onPiece);
  if (failed) {
    return unreadable("cannot be read");
  }
  return reading;
}

}  // namespace console
