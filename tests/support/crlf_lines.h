// Texts of lines ended by CR LF, as the line files hold them.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Each line followed by CR LF.
inline std::string crLfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\r\n";
  }
  return text;
}

struct CrLfLines {
  std::vector<std::string> lines;  // without their CR LF
  std::string rest;                // what follows the last CR LF
};

inline CrLfLines splitAtCrLf(const std::string& text) {
  CrLfLines split;
  std::size_t start = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos;
       end = text.find("\r\n", start)) {
    split.lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  split.rest = text.substr(start);
  return split;
}

}  // namespace testing_support
