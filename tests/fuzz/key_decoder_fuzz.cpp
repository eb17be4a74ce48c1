// Arbitrary bytes in arbitrary read splits: the decoder never crashes, never lets
// a key out before its bytes are complete, and gives the same keys however the
// same bytes are split into reads. The input is as decoder_runs.h describes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/input/key_decoder.h"
#include "tests/fuzz/decoder_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const fuzz::DecoderInput input =
      fuzz::decoderInputOf(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::checkSplitsAgree(console::KeyDecoder(input.charset, input.mode), input);
  return 0;
}
