/*
 * Decodes one character: the lead byte fixes the length and the range allowed for the second byte,
 * which alone rules out overlong forms, surrogates and values past U+10FFFF.
 */
#include "console/base/utf8.h"

namespace console {

Utf8Step decodeUtf8(std::string_view bytes) {
  // bytes must not be empty.
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t size = 0;
  char32_t value = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
    value = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    value = lead & 0x0FU;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    value = lead & 0x07U;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return {1, std::nullopt};
  }
  for (std::size_t i = 1; i < size; ++i) {
    if (i >= bytes.size()) {
      return {};
    }
    const auto next = static_cast<unsigned char>(bytes[i]);
    if (next < low || next > high) {
      // The length leaves out the offending byte, so decoding can resume there: E2 41 gives 1.
      return {i, std::nullopt};
    }
    value = (value << 6U) | (next & 0x3FU);
    // Bytes after the second have the full range.
    low = 0x80;
    high = 0xBF;
  }
  return {size, value};
}

}  // namespace console
