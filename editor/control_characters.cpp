/*
 * Finds the first control character in a value that deserves a warning and words the message.
 * isWarnedControl picks the byte, and describe names the key that types it.
 */
#include "editor/control_characters.h"

#include <algorithm>

namespace editor {

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kEndOfFile = 0x1A;
constexpr unsigned char kDelete = 0x7F;

// Bytes from 128 up pass, as do those that have their own treatment: 0, 26 and ESC.
bool isWarnedControl(unsigned char byte) {
  return (byte < ' ' && byte != 0 && byte != kEndOfFile && byte != kEscape) || byte == kDelete;
}

// The key that types it, and its name where it has a well-known one.
std::string describe(unsigned char byte) {
  if (byte == kDelete) {
    return "Delete";
  }
  std::string name = "Ctrl+";
  // Control codes lie 64 below their letters and '@' is 64, so byte 12 gives 76, "L". This holds
  // only below 32, so Delete is handled before it.
  name += static_cast<char>('@' + byte);
  switch (byte) {
    case 7:
      return name + ", bell";
    case 8:
      return name + ", backspace";
    case 9:
      return name + ", tab";
    case 11:
      return name + ", vertical tab";
    case 12:
      return name + ", form feed";
    default:
      return name;
  }
}

}  // namespace

std::optional<std::string> controlCharacterWarning(std::string_view value) {
  const auto found = std::find_if(value.begin(), value.end(), [](char c) {
    return isWarnedControl(static_cast<unsigned char>(c));
  });
  if (found == value.end()) {
    return std::nullopt;
  }
  const auto byte = static_cast<unsigned char>(*found);
  return "control character " + std::to_string(byte) + " (" + describe(byte) + ") in the value";
}

}  // namespace editor
