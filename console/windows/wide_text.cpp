/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, going through a char32_t in
 * both directions. Ill-formed input never stops a conversion: each bad unit turns into U+FFFD and
 * the scan moves on. No state is kept between calls, so a caller with text in chunks can use
 * unfinishedUtf8Tail to hold back a sequence cut at the end.
 */
#include "console/windows/wide_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace console::windows {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// U+20AC takes the three-byte branch and gives E2 82 AC. Surrogates are not checked here, so
// callers must replace them first.
void appendUtf8(std::string& out, char32_t code) {
  const auto byte = [&out](char32_t value) { out += static_cast<char>(value); };
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | code >> 6);
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | code >> 12);
    byte(0x80 | (code >> 6 & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | code >> 18);
    byte(0x80 | (code >> 12 & 0x3F));
    byte(0x80 | (code >> 6 & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
}

// The length of the sequence a lead byte starts, 0 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  // C0 and C1 are left out because they could only start overlong forms of codes below 0x80.
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 4;
  }
  return 0;
}

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Codes from 0x10000 up are split into ten-bit halves: U+1F600 leaves 0xF600, which gives D83D
// DE00.
void appendUtf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
  } else {
    out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
  }
}

// The code of the sequence of length bytes at text, or none when it is not a shortest
// form of a Unicode scalar value.
std::optional<char32_t> decoded(std::string_view text, std::size_t length) {
  // Both tables are indexed by sequence length, so entry 0 is only padding. The caller guarantees
  // a length of 1 to 4 and that many bytes in text.
  constexpr std::array<char32_t, 5> kLeadMask{0, 0x7F, 0x1F, 0x0F, 0x07};
  constexpr std::array<char32_t, 5> kLowest{0, 0, 0x80, 0x800, 0x10000};
  char32_t code = static_cast<unsigned char>(text[0]) & kLeadMask[length];
  for (std::size_t i = 1; i < length; ++i) {
    if (!isContinuation(static_cast<unsigned char>(text[i]))) {
      return std::nullopt;
    }
    code = code << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
  }
  // E0 80 80 decodes to 0, below the 0x800 a three-byte form must reach, and ED A0 80 to the
  // surrogate D800; both are refused.
  if (code < kLowest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  return code;
}

}  // namespace

std::u16string utf16FromUtf8(std::string_view text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = sequenceLength(static_cast<unsigned char>(text[i]));
    const std::optional<char32_t> code =
        length > 0 && i + length <= text.size() ? decoded(text.substr(i), length) : std::nullopt;
    appendUtf16(out, code.value_or(kReplacement));
    // After a failure only one byte is skipped, so good text behind it survives: E2 82 41 gives
    // U+FFFD twice, then "A".
    i += code ? length : 1;
  }
  return out;
}

std::size_t unfinishedUtf8Tail(std::string_view text) {
  // Three bytes back is enough, as the longest sequence has four. For a text ending in E2 82 the
  // lead is found at tail 2 and wants three bytes, so the result is 2.
  for (std::size_t tail = 1; tail <= std::min<std::size_t>(3, text.size()); ++tail) {
    const auto byte = static_cast<unsigned char>(text[text.size() - tail]);
    if (!isContinuation(byte)) {
      const std::size_t length = sequenceLength(byte);
      return length > tail ? tail : 0;
    }
  }
  return 0;
}

std::string utf8FromUtf16(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      // The low half was used up with the high one; without this step it would be read again as a
      // lone surrogate.
      ++i;
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace console::windows
