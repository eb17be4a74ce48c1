// What the decoder's fuzz targets share: the header that chooses the charset, the
// escape mode and the read splits, and the checks that the same bytes give the same
// keys whole and in any split, with no key before its bytes are complete.
//
// Header: one byte (bit 0 code page 437, bit 6 ASCII, bit 7 Latin-1, else UTF-8; bit 1
// the escape mode; bits 2-5 how many split bytes follow), the split bytes (read sizes
// 0-15, used in turn); the rest is what the terminal sends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <vector>

#include "console/input/key_decoder.h"

namespace fuzz {

using console::Key;
using console::KeyDecoder;

inline void check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

struct DecoderInput {
  KeyDecoder::Charset charset;
  KeyDecoder::EscapeMode mode;
  std::vector<std::size_t> readSizes;
  std::string_view bytes;
};

// Takes the header off data; empty data has none and is no input.
inline DecoderInput decoderInputOf(std::string_view data) {
  constexpr std::size_t kMaxReadSize = 15;
  const auto header = static_cast<std::uint8_t>(data[0]);
  auto charset = (header & 1U) != 0 ? KeyDecoder::Charset::kCp437 : KeyDecoder::Charset::kUtf8;
  if ((header & 0x40U) != 0) {
    charset = KeyDecoder::Charset::kAscii;
  }
  if ((header & 0x80U) != 0) {
    charset = KeyDecoder::Charset::kLatin1;
  }
  const auto mode =
      (header & 2U) != 0 ? KeyDecoder::EscapeMode::kStream : KeyDecoder::EscapeMode::kTerminal;
  const std::size_t splitCount = std::min<std::size_t>((header >> 2U) & 0x0FU, data.size() - 1);
  std::vector<std::size_t> readSizes;
  for (std::size_t i = 0; i < splitCount; ++i) {
    readSizes.push_back(static_cast<std::uint8_t>(data[1 + i]) % (kMaxReadSize + 1));
  }
  if (readSizes.empty()) {
    readSizes.push_back(1);
  }
  // A split of all empty reads would never advance.
  readSizes.push_back(1);
  return {charset, mode, readSizes, data.substr(1 + splitCount)};
}

struct Run {
  std::deque<Key> keys;
  int rejected = 0;
};

inline Run decodeWhole(KeyDecoder decoder, std::string_view bytes) {
  Run run;
  decoder.feed(bytes, run.keys);
  decoder.expire(run.keys);
  run.rejected = decoder.takeRejectedCount();
  return run;
}

// Feeds the reads one by one. After each, the keys so far must begin the whole
// run's keys, and when nothing is pending, expiry must add nothing.
inline Run decodeInReads(KeyDecoder decoder, std::string_view bytes,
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

// The same keys and rejections whole and in the input's split.
inline void checkSplitsAgree(const KeyDecoder& fresh, const DecoderInput& input) {
  const Run whole = decodeWhole(fresh, input.bytes);
  const Run split = decodeInReads(fresh, input.bytes, input.readSizes, whole);
  check(split.keys == whole.keys);
  check(split.rejected == whole.rejected);
}

}  // namespace fuzz
