/*
 * Builds the probe's bytes, decides whether they are wanted and turns what comes back into changes
 * to a terminal profile; the reading and writing are left to the caller. Bytes read are split into
 * cursor reports and typed input, the reports become findings, and the findings settle the
 * profile's charset and REP. The order of the reports carries their meaning: the first tells the
 * charset, the second is only compared with it. Nothing is kept between calls, so a report split
 * over two reads is recognised only when its earlier bytes are passed in again.
 */
#include "console/terminal/charset_probe.h"

#include "console/render/abilities.h"

namespace console {

namespace {

// Column 1 plus the cells that é took.
constexpr int kUtf8Column = 2;
constexpr int kOneBytePerCellColumn = 3;
constexpr std::size_t kMostDigits = 4;
// DEL, 0x7F, lies just above and is not a printable glyph.
constexpr unsigned char kLastAsciiGlyph = 0x7E;

bool namesLinuxConsole(const std::optional<std::string>& term) {
  return term && std::string_view(*term).substr(0, 5) == "linux";
}

bool isDigit(char byte) {
  return byte >= '0' && byte <= '9';
}

// The number of 1 to 4 digits at bytes[at], and the place after it; nullopt otherwise.
std::optional<std::pair<int, std::size_t>> numberAt(std::string_view bytes, std::size_t at) {
  int number = 0;
  std::size_t end = at;
  // Four digits keep the number at 9999 or less, so it cannot overflow; a fifth digit stays where
  // the caller expects ';' or 'R', and the report is refused.
  while (end < bytes.size() && isDigit(bytes[end]) && end - at < kMostDigits) {
    number = number * 10 + (bytes[end] - '0');
    ++end;
  }
  if (end == at) {
    return std::nullopt;
  }
  return std::pair{number, end};
}

// The report starting at bytes[at] and the place after it; nullopt when none starts
// there.
std::optional<std::pair<CursorReport, std::size_t>> reportAt(std::string_view bytes,
                                                             std::size_t at) {
  if (bytes.substr(at, kCsi.size()) != kCsi) {
    return std::nullopt;
  }
  const auto row = numberAt(bytes, at + kCsi.size());
  // The bound is tested before the byte is read, so a report cut short gives nullopt like any
  // other mismatch.
  if (!row || row->second >= bytes.size() || bytes[row->second] != ';') {
    return std::nullopt;
  }
  const auto column = numberAt(bytes, row->second + 1);
  if (!column || column->second >= bytes.size() || bytes[column->second] != 'R') {
    return std::nullopt;
  }
  return std::pair{CursorReport{row->first, column->first}, column->second + 1};
}

std::optional<Charset> charsetOfColumn(int column) {
  switch (column) {
    case kUtf8Column:
      return Charset::kUtf8;
    case kOneBytePerCellColumn:
      return Charset::kCp437;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string terminalProbe(bool charsetAsked, Charset output) {
  const std::string glyph = charsetAsked || output == Charset::kUtf8 ? "\xC3\xA9" : "e";
  // Each carriage return puts the glyph back at column 1, so both answers measure from the same
  // place: a UTF-8 terminal that repeats answers columns 2 and 3, one without REP 2 and 2.
  return "\r" + glyph + "\x1b[6n\r" + glyph + "\x1b[1b\x1b[6n";
}

bool wantsCharsetAnswer(const TerminalRequests& requests, const LocaleSettings& locale,
                        Charset chosen, const TerminalSettings& terminal) {
  return !requests.charset && !namesLinuxConsole(terminal.term) &&
         (chosen == Charset::kUtf8 || localeNamesNoCharset(locale));
}

bool wantsTerminalProbe(const TerminalRequests& requests, const LocaleSettings& locale,
                        const TerminalProfile& profile, const TerminalSettings& terminal) {
  return requests.reader == ScreenReader::kNone &&
         (wantsCharsetAnswer(requests, locale, profile.charset, terminal) ||
          profile.abilities.repeat);
}

ProbeReading readProbeAnswers(std::string_view bytes) {
  ProbeReading reading;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (const auto report = reportAt(bytes, at)) {
      reading.reports.push_back(report->first);
      at = report->second;
    } else {
      // Only one byte moves to the input, so a report can start at the very next one: a, ESC [ 1 ;
      // 2 R, b gives one report and the input ab.
      reading.input += bytes[at];
      ++at;
    }
  }
  return reading;
}

ProbeFindings findingsOf(const std::vector<CursorReport>& reports) {
  ProbeFindings findings;
  if (!reports.empty()) {
    findings.charset = charsetOfColumn(reports[0].column);
  }
  // The size is tested before reports[1] is read, and a first column other than 2 or 3 proves
  // nothing about REP either.
  findings.repeatWorks = reports.size() >= kProbeAnswers && findings.charset &&
                         reports[1].row == reports[0].row &&
                         reports[1].column == reports[0].column + 1;
  return findings;
}

TerminalProfile withFindings(TerminalProfile profile, const ProbeFindings& findings,
                             bool charsetAsked) {
  // An ASCII e also ends at column 2 and so reads as UTF-8; charsetAsked keeps that from replacing
  // the chosen charset.
  if (charsetAsked && findings.charset) {
    profile.charset = *findings.charset;
  }
  profile.abilities.repeat = profile.abilities.repeat && findings.repeatWorks;
  return profile;
}

TerminalProfile beforeFindings(TerminalProfile profile) {
  profile.abilities.repeat = false;
  return profile;
}

bool needsNoProbeAnswer(const Screen& screen) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const unsigned char glyph = screen.cell(row, column).glyph;
      // Zero passes as well as the printable range; unsigned char keeps glyphs from 0x80 up above
      // the limit instead of negative.
      if (glyph != 0 && (glyph < ' ' || glyph > kLastAsciiGlyph)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace console
