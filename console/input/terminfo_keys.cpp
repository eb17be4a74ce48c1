/*
 * Builds the list of terminfo key sequences in two steps: addTerminfoKey gathers them one by one,
 * then settleSharedSequences, which compares each key with the whole list, settles clashes with
 * Backspace.
 */
#include "console/input/terminfo_keys.h"

#include <algorithm>
#include <string>

namespace console {

namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

// The bytes must not be empty, since front() needs one; addTerminfoKey tests that first.
bool startsLikeAKey(std::string_view bytes) {
  const auto first = static_cast<unsigned char>(bytes.front());
  return first < kFirstPrintable || first == kDelete;
}

bool isBackspace(const TerminalKey& key) {
  return key.key == characterKey(code::kBackspace);
}

// The same bytes as another key's, one of the two Backspace.
bool sharesWithBackspace(const TerminalKey& key, const TerminalKeys& keys) {
  return std::any_of(keys.begin(), keys.end(), [&](const TerminalKey& other) {
    return other.bytes == key.bytes && other.key != key.key &&
           (isBackspace(other) || isBackspace(key));
  });
}

}  // namespace

void addTerminfoKey(TerminalKeys& keys, Key key, std::string_view bytes) {
  if (!bytes.empty() && startsLikeAKey(bytes)) {
    keys.push_back(TerminalKey{std::string(bytes), key});
  }
}

TerminalKeys settleSharedSequences(const TerminalKeys& keys, std::optional<char> eraseCharacter) {
  TerminalKeys settled;
  for (const TerminalKey& key : keys) {
    // If kbs and kdch1 are both DEL, an erase character of DEL keeps Backspace, and one of 0x08
    // keeps Delete. A sequence of several bytes never equals the erase character.
    const bool erases = !eraseCharacter || key.bytes == std::string(1, *eraseCharacter);
    if (!sharesWithBackspace(key, keys) || isBackspace(key) == erases) {
      settled.push_back(key);
    }
  }
  return settled;
}

}  // namespace console
