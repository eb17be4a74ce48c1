// Test names made of a command line's arguments, for parameterised suites whose cases
// are command lines: "--charset=cp437" names "__charset_eq_cp437".
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// Letters and digits stay; "=" is "_eq_", every other character "_"; arguments are
// joined by "_and_". No arguments is "none", an empty argument "empty".
template <typename Arguments>
std::string argumentsName(const Arguments& arguments) {
  std::string name;
  for (const auto& argument : arguments) {
    const std::string_view text(argument);
    name += name.empty() ? "" : "_and_";
    name += text.empty() ? "empty" : "";
    for (const char c : text) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      name += plain ? std::string(1, c) : c == '=' ? std::string("_eq_") : std::string("_");
    }
  }
  return name.empty() ? "none" : name;
}

}  // namespace testing_support
