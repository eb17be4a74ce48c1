// How the reports of --check and --edit show text they did not write themselves: the
// values of credit.cnf and the name of the file. A report never acts on a terminal and
// each of its problems stays one line, whatever a crafted file holds.
//
// A control byte (0-31, 127) is shown as \xHH, two lowercase hexadecimal digits.
// Backslashes stay as they are (a directory, a Windows name of the form \\?\Z:\..., read
// as typed) except for a run of them before an x, a control byte or a byte beyond
// ASCII, where each is doubled: so a shown byte is an odd run of backslashes before x,
// and the pairs before it are the backslashes that stood there.
#pragma once

#include <string>
#include <string_view>

#include "console/base/output_modes.h"

namespace editor {

// A value of credit.cnf between double quotes; its code page 437 bytes beyond ASCII are
// kept, for reportText to convert.
[[nodiscard]] std::string quotedValue(std::string_view value);

// A report's text, in code page 437 as the file has it, for a terminal of charset: as
// UTF-8, as it is, in Latin-1 where it has the character, and otherwise (and in ASCII)
// with each byte beyond ASCII as \xHH.
[[nodiscard]] std::string reportText(std::string_view cp437, console::Charset charset);

// A file's name as given (in the system's own encoding) for a terminal of charset: its
// characters as they are, and as \xHH each byte of a control (C0 or C1) and each byte
// that is no character of the charset (in ASCII, every byte beyond it).
[[nodiscard]] std::string shownFileName(std::string_view name, console::Charset charset);

}  // namespace editor
