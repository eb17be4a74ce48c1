// Whether a terminal behind a UTF-8 locale shows UTF-8, as BBS software tells: one
// two-byte UTF-8 character written at column 1, then a question for the cursor's
// place (ESC [ 6 n). A UTF-8 terminal's cursor advances one cell; a terminal of one
// byte per cell (PuTTY set to code page 437, a BBS client) advances two, and is served
// code page 437, the BBS norm. No answer leaves the locale's choice. The host writes
// and reads; what the bytes mean is decided here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/base/output_modes.h"
#include "console/terminal/terminal_profile.h"

namespace console {

// é, then the question.
inline constexpr std::string_view kCharsetProbe = "\r\xC3\xA9\x1b[6n";
// The probe's row is blank again before the first frame.
inline constexpr std::string_view kEraseCharsetProbe = "\r\x1b[K";

// Only a terminal whose locale says UTF-8 is asked, and never when the operator named
// the charset or at the Linux console (which shows UTF-8 when the locale says so, and
// may be a serial line that never answers).
[[nodiscard]] bool wantsCharsetProbe(const TerminalRequests& requests, Charset chosen,
                                     const TerminalSettings& terminal);

// The bytes read while waiting for the answer, with the answer (ESC [ row ; column R)
// taken out of them: the rest is typed input, kept for the keyboard.
struct ProbeReading {
  std::optional<int> column;  // nullopt: no answer among the bytes yet
  std::string input;
};
[[nodiscard]] ProbeReading readProbeAnswer(std::string_view bytes);

// The charset the answer shows: nullopt for a column that tells nothing.
[[nodiscard]] std::optional<Charset> charsetOfProbeAnswer(int column);

}  // namespace console
