// What the terminal shows, asked in one round trip as BBS software asks it: é written at
// column 1, then a question for the cursor's place (ESC [ 6 n); then é again at column
// 1, one REP of it (ESC [ 1 b) and the question again. A UTF-8 terminal's cursor
// advances one cell for é, one of one byte per cell (PuTTY set to code page 437, a BBS
// client) two, and is served code page 437, the BBS norm; a terminal that repeats the
// glyph advances one more the second time. No answer leaves the locale's choice and
// sends no REP. The host writes and reads; what the bytes mean is decided here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/base/output_modes.h"
#include "console/screen/screen.h"
#include "console/terminal/terminal_profile.h"

namespace console {

// é, the question; é, one REP, the question. Where the charset is not asked and the
// output is not UTF-8, the glyph is an ASCII e: nothing beyond ASCII reaches a terminal
// whose charset the operator named.
[[nodiscard]] std::string terminalProbe(bool charsetAsked, Charset output);
// The answers it waits for.
inline constexpr std::size_t kProbeAnswers = 2;
// The probe's row is blank again where no frame follows it.
inline constexpr std::string_view kEraseTerminalProbe = "\r\x1b[K";

// Whether the charset is asked: behind a UTF-8 locale or one that names no charset,
// never when the operator named the charset or at the Linux console (which shows UTF-8
// when the locale says so, and may be a serial line that never answers).
[[nodiscard]] bool wantsCharsetAnswer(const TerminalRequests& requests,
                                      const LocaleSettings& locale, Charset chosen,
                                      const TerminalSettings& terminal);
// Whether the terminal is probed at all: for its charset, or for a sequence its entry
// offers that it may lack (REP). Never for a screen reader, which would speak the probe's
// glyphs: the locale decides the charset, and REP, unproven, is not sent.
[[nodiscard]] bool wantsTerminalProbe(const TerminalRequests& requests,
                                      const LocaleSettings& locale, const TerminalProfile& profile,
                                      const TerminalSettings& terminal);

// One answer, ESC [ row ; column R, each number of 1 to 4 digits.
struct CursorReport {
  int row;
  int column;
  friend bool operator==(const CursorReport&, const CursorReport&) = default;
};

// The bytes read while waiting for the answers, with the answers taken out of them in
// the order they came: the rest is typed input, kept for the keyboard. An answer cut
// short at the end stays in the input until more bytes complete it.
struct ProbeReading {
  std::vector<CursorReport> reports;
  std::string input;
};
[[nodiscard]] ProbeReading readProbeAnswers(std::string_view bytes);

// What the answers show: the charset (nullopt for answers that tell nothing) and
// whether REP works.
struct ProbeFindings {
  std::optional<Charset> charset;
  bool repeatWorks = false;
};
[[nodiscard]] ProbeFindings findingsOf(const std::vector<CursorReport>& reports);

// The profile as the findings leave it: the charset where it was asked and the answers
// tell it, REP only where it was shown to work.
[[nodiscard]] TerminalProfile withFindings(TerminalProfile profile, const ProbeFindings& findings,
                                           bool charsetAsked);
// Before the answers: no REP yet.
[[nodiscard]] TerminalProfile beforeFindings(TerminalProfile profile);

// Whether a frame shows the same whatever the answers say: printable ASCII only, as the
// start screen.
[[nodiscard]] bool needsNoProbeAnswer(const Screen& screen);

}  // namespace console
