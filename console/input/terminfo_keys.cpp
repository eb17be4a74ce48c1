#include "console/input/terminfo_keys.h"

#include <string>

namespace console {

namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

bool startsLikeAKey(std::string_view bytes) {
  const auto first = static_cast<unsigned char>(bytes.front());
  return first < kFirstPrintable || first == kDelete;
}

}  // namespace

void addTerminfoKey(TerminalKeys& keys, Key key, std::string_view bytes) {
  if (!bytes.empty() && startsLikeAKey(bytes)) {
    keys.push_back(TerminalKey{std::string(bytes), key});
  }
}

}  // namespace console
