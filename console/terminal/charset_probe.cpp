#include "console/terminal/charset_probe.h"

#include <regex>

namespace console {

namespace {

// Column 1 plus the cells that é took.
constexpr int kUtf8Column = 2;
constexpr int kOneBytePerCellColumn = 3;

bool namesLinuxConsole(const std::optional<std::string>& term) {
  return term && std::string_view(*term).substr(0, 5) == "linux";
}

}  // namespace

bool wantsCharsetProbe(const TerminalRequests& requests, Charset chosen,
                       const TerminalSettings& terminal) {
  return !requests.charset && chosen == Charset::kUtf8 && !namesLinuxConsole(terminal.term);
}

ProbeReading readProbeAnswer(std::string_view bytes) {
  static const std::regex kReport("\x1b\\[([0-9]{1,4});([0-9]{1,4})R");
  const std::string text(bytes);
  std::smatch match;
  if (!std::regex_search(text, match, kReport)) {
    return ProbeReading{std::nullopt, text};
  }
  return ProbeReading{std::stoi(match[2].str()), match.prefix().str() + match.suffix().str()};
}

std::optional<Charset> charsetOfProbeAnswer(int column) {
  switch (column) {
    case kUtf8Column:
      return Charset::kUtf8;
    case kOneBytePerCellColumn:
      return Charset::kCp437;
    default:
      return std::nullopt;
  }
}

}  // namespace console
