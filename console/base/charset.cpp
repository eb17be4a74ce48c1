/*
 * Finds a row of kCharsetRows by charset, by the option's exact name or by a locale's codeset,
 * whose spelling is normalized first. The searches differ in what a miss does: an exception,
 * nullopt or plain ASCII.
 */
#include "console/base/charset.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace console {

namespace {

// "UTF-8", "utf8" and "Utf_8" alike: lower case without '-' and '_'.
std::string normalizedCodeset(std::string_view codeset) {
  std::string out;
  for (const char c : codeset) {
    if (c != '-' && c != '_') {
      // tolower is undefined for a negative char, so bytes beyond ASCII go through unsigned char.
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

}  // namespace

const CharsetRow& charsetRow(Charset charset) {
  const auto* row = std::find_if(kCharsetRows.begin(), kCharsetRows.end(),
                                 [&](const CharsetRow& r) { return r.charset == charset; });
  if (row == kCharsetRows.end()) {
    throw std::logic_error("a charset without its row");
  }
  return *row;
}

std::optional<Charset> charsetNamed(std::string_view name) {
  const auto* row = std::find_if(kCharsetRows.begin(), kCharsetRows.end(),
                                 [&](const CharsetRow& r) { return r.name == name; });
  return row == kCharsetRows.end() ? std::nullopt : std::optional<Charset>(row->charset);
}

Charset charsetOfCodeset(std::string_view codeset) {
  const std::string name = normalizedCodeset(codeset);
  const auto* row =
      std::find_if(kCharsetRows.begin(), kCharsetRows.end(), [&](const CharsetRow& r) {
        // Rows with fewer than three codesets have empty views in the spare places. Without this
        // test an empty codeset, or "-" once normalized, would match the utf8 row.
        return !name.empty() &&
               std::find(r.codesets.begin(), r.codesets.end(), name) != r.codesets.end();
      });
  return row == kCharsetRows.end() ? Charset::kAscii : row->charset;
}

}  // namespace console
