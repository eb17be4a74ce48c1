// Arbitrary key streams into the whole editor: no crash or sanitizer report, never a
// loop without input, a saved credit.cnf always well formed, and nothing written by a
// run that did not end by saving.
//
// Input: the bytes a terminal sends, cut into reads at every byte 0xFE, and into
// reads after a pause of 0.6 s at every byte 0xFF (neither byte can occur in UTF-8).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/random_session.h"
#include "tests/support/temporary_directory.h"

namespace {

constexpr unsigned char kRead = 0xFE;
constexpr unsigned char kPausedRead = 0xFF;

std::vector<testing_support::Chunk> chunksOf(const std::uint8_t* data, std::size_t size) {
  std::vector<testing_support::Chunk> chunks(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == kRead || data[i] == kPausedRead) {
      chunks.emplace_back();
      if (data[i] == kPausedRead) {
        chunks.back().pause = std::chrono::milliseconds{600};
      }
    } else {
      chunks.back().bytes.push_back(static_cast<char>(data[i]));
    }
  }
  return chunks;
}

// One directory for the whole run, removed when the fuzzer exits.
const std::filesystem::path& workDirectory() {
  static const testing_support::TemporaryDirectory directory("editor_fuzz");
  return directory.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& directory = workDirectory();
  std::filesystem::remove(directory / "credit.cnf");
  const std::string broken = testing_support::checkSession(chunksOf(data, size), directory);
  if (!broken.empty()) {
    std::cerr << broken << '\n';
    std::abort();
  }
  return 0;
}
