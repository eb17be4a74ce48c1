// Arbitrary bytes in arbitrary read splits: the decoder never crashes, never lets
// a key out before its bytes are complete, and gives the same keys however the
// same bytes are split into reads.
//
// Input: one header byte (bit 0 code page 437 and bit 6 ASCII, else UTF-8; bit 1 the
// escape mode; bits 2-5 how many split bytes follow), the split bytes (read sizes
// 0-15, used in turn), then the bytes the terminal sends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <vector>

#include "console/input/key_decoder.h"

namespace {

using console::Key;
using console::KeyDecoder;

constexpr std::size_t kMaxReadSize = 15;

struct Run {
  std::deque<Key> keys;
  int rejected = 0;
};

void check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

Run decodeWhole(KeyDecoder decoder, std::string_view bytes) {
  Run run;
  decoder.feed(bytes, run.keys);
  decoder.expire(run.keys);
  run.rejected = decoder.takeRejectedCount();
  return run;
}

// Feeds the reads one by one. After each, the keys so far must begin the whole
// run's keys, and when nothing is pending, expiry must add nothing.
Run decodeInReads(KeyDecoder decoder, std::string_view bytes,
                  const std::vector<std::size_t>& readSizes, const Run& whole) {
  Run run;
  std::size_t next = 0;
  while (!bytes.empty()) {
    const std::size_t size = std::min(readSizes[next++ % readSizes.size()], bytes.size());
    decoder.feed(bytes.substr(0, size), run.keys);
    bytes.remove_prefix(size);
    check(run.keys.size() <= whole.keys.size());
    check(std::equal(run.keys.begin(), run.keys.end(), whole.keys.begin()));
    if (!decoder.pending()) {
      KeyDecoder expired = decoder;
      std::deque<Key> extra;
      expired.expire(extra);
      check(extra.empty());
    }
  }
  decoder.expire(run.keys);
  check(!decoder.pending());
  run.rejected = decoder.takeRejectedCount();
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::uint8_t header = data[0];
  auto charset = (header & 1U) != 0 ? KeyDecoder::Charset::kCp437 : KeyDecoder::Charset::kUtf8;
  if ((header & 0x40U) != 0) {
    charset = KeyDecoder::Charset::kAscii;
  }
  if ((header & 0x80U) != 0) {
    charset = KeyDecoder::Charset::kLatin1;
  }
  const auto mode =
      (header & 2U) != 0 ? KeyDecoder::EscapeMode::kStream : KeyDecoder::EscapeMode::kTerminal;
  const std::size_t splitCount = std::min<std::size_t>((header >> 2U) & 0x0FU, size - 1);
  std::vector<std::size_t> readSizes;
  for (std::size_t i = 0; i < splitCount; ++i) {
    readSizes.push_back(data[1 + i] % (kMaxReadSize + 1));
  }
  if (readSizes.empty()) {
    readSizes.push_back(1);
  }
  // A split of all empty reads would never advance.
  readSizes.push_back(1);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1 + splitCount,
                               size - 1 - splitCount);

  const KeyDecoder fresh(charset, mode);
  const Run whole = decodeWhole(fresh, bytes);
  const Run split = decodeInReads(fresh, bytes, readSizes, whole);
  check(split.keys == whole.keys);
  check(split.rejected == whole.rejected);
  return 0;
}
