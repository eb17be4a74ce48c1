// Arbitrary bytes as what a terminal sends while the probe waits: the answers taken out
// must be well formed, and what is left must be the other bytes in their order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/terminal/charset_probe.h"

namespace {

constexpr int kLargestNumber = 9999;

void check(bool holds) {
  if (!holds) {
    std::abort();
  }
}

// Whether part is bytes with some bytes left out, the rest in order.
bool isSubsequence(std::string_view part, std::string_view bytes) {
  std::size_t at = 0;
  for (const char byte : bytes) {
    if (at < part.size() && part[at] == byte) {
      ++at;
    }
  }
  return at == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const console::ProbeReading reading = console::readProbeAnswers(bytes);
  std::size_t answered = 0;
  for (const console::CursorReport& report : reading.reports) {
    check(report.row >= 0 && report.row <= kLargestNumber);
    check(report.column >= 0 && report.column <= kLargestNumber);
    // ESC [ digit ; digit R at the least.
    answered += 6;
  }
  check(reading.input.size() + answered <= bytes.size());
  check(isSubsequence(reading.input, bytes));
  if (bytes.find('\x1b') == std::string_view::npos) {
    check(reading.reports.empty() && reading.input == bytes);
  }
  const console::ProbeFindings findings = console::findingsOf(reading.reports);
  check(!findings.repeatWorks || (findings.charset && reading.reports.size() >= 2));
  return 0;
}
