// The decoder with the keys of a real terminfo entry loaded, as the POSIX host reads
// them, and an erase character: the checks of key_decoder_fuzz, and that a control
// sequence, valid or not, is taken whole and types nothing.
//
// Input: the header of decoder_runs.h, then one byte choosing the entry (bits 0-3, an
// index into kTerminals) and the erase character (bits 4-5: none, DEL, BS, Ctrl+W),
// then the bytes the terminal sends.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/input/key_decoder.h"
#include "console/input/terminfo_keys.h"
#include "console/posix/host_environment.h"
#include "tests/fuzz/decoder_runs.h"

namespace {

using console::TerminalKeys;

// The entries the tests use, and those of the keyboards the decoder knows. An entry this
// machine lacks gives no keys, so that an index means the same everywhere.
constexpr std::array<const char*, 16> kTerminals = {
    "xterm",       "xterm-256color", "putty",         "putty-sco", "rxvt-unicode", "rxvt",
    "st-256color", "screen",         "tmux-256color", "linux",     "mlterm",       "konsole",
    "vt100",       "vt220",          "ansi",          "pcansi",
};
constexpr std::array<std::optional<char>, 4> kEraseCharacters = {std::nullopt, '\x7f', '\b',
                                                                 '\x17'};

std::vector<TerminalKeys> loadEntries() {
  std::vector<TerminalKeys> entries;
  for (const char* term : kTerminals) {
    setenv("TERM", term, 1);
    const console::TerminalSettings settings = console::readTerminalSettings();
    entries.push_back(settings.terminfo ? settings.terminfo->keys : TerminalKeys{});
  }
  return entries;
}

// ESC [ (or at a terminal ESC ESC [, or ESC O with at least one byte before the
// final), bytes of 0x20-0x3F, then a final byte: at most one key, and never a
// character. rxvt's '$', which ends its Shift forms after a number, is left out.
void checkSequenceTypesNothing(const console::KeyDecoder& fresh,
                               console::KeyDecoder::EscapeMode mode, std::string_view material) {
  static constexpr std::array<std::string_view, 3> kIntroducers = {"\x1b[", "\x1b\x1b[", "\x1bO"};
  if (material.size() < 2) {
    return;
  }
  const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(material[i]); };
  std::string_view introducer = kIntroducers[byteAt(0) % kIntroducers.size()];
  if (mode == console::KeyDecoder::EscapeMode::kStream && introducer == "\x1b\x1b[") {
    introducer = "\x1b[";  // in a script ESC ESC is the Esc key first
  }
  if (introducer == "\x1bO" && material.size() < 3) {
    return;  // ESC O and a letter: the application keypad's digits type themselves
  }
  std::string sequence(introducer);
  for (std::size_t i = 1; i + 1 < material.size(); ++i) {
    const char c = static_cast<char>(0x20 + byteAt(i) % 0x20);
    sequence += c == '$' ? '#' : c;
  }
  sequence += static_cast<char>(0x40 + byteAt(material.size() - 1) % 0x3F);
  const fuzz::Run run = fuzz::decodeWhole(fresh, sequence);
  fuzz::check(run.keys.size() <= 1);
  fuzz::check(std::all_of(run.keys.begin(), run.keys.end(), [](const console::Key& key) {
    return key.isExtended() || key.isMouse();
  }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<TerminalKeys> entries = loadEntries();
  if (size == 0) {
    return 0;
  }
  fuzz::DecoderInput input =
      fuzz::decoderInputOf(std::string_view(reinterpret_cast<const char*>(data), size));
  if (input.bytes.empty()) {
    return 0;
  }
  const auto choice = static_cast<std::uint8_t>(input.bytes[0]);
  input.bytes.remove_prefix(1);
  const TerminalKeys keys = console::settleSharedSequences(entries[choice % kTerminals.size()],
                                                           kEraseCharacters[(choice >> 4U) % 4U]);
  const console::KeyDecoder fresh(input.charset, input.mode, keys);
  fuzz::checkSplitsAgree(fresh, input);
  checkSequenceTypesNothing(fresh, input.mode, input.bytes);
  return 0;
}
