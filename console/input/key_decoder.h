// Turns the bytes a host terminal sends into DOS keys: characters as their code
// page 437 codes, and cursor, editing and function keys (with Shift, Ctrl and Alt)
// as character 0 plus the PC scan code.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/base/key.h"
#include "console/base/output_modes.h"

namespace console {

// A key whose bytes the terminal's terminfo entry names (kich1 = ESC [ 2 ~); these
// are decoded before the built-in table, the longest first.
struct TerminalKey {
  std::string bytes;
  Key key;
};
using TerminalKeys = std::vector<TerminalKey>;

class KeyDecoder {
 public:
  // How characters other than ASCII arrive: as the charset's row in console/base/charset.h
  // reads them.
  using Charset = console::Charset;
  // At a terminal an ESC may be the Esc key or the start of a sequence, told apart by
  // time; from a file or pipe there is no time, so only ESC [ and ESC O start one.
  enum class EscapeMode { kTerminal, kStream };

  KeyDecoder(Charset charset, EscapeMode mode, TerminalKeys terminalKeys = {});

  // The bytes from now on are read in another charset.
  void useCharset(Charset charset) { charset_ = charset; }

  // Decodes the bytes just read, appending every key they complete. Bytes of an
  // unfinished sequence or character are kept for the next call. A control sequence
  // is taken whole up to its final byte; one that names no key is one key of scan
  // code scan::kUnknown (mouse reports and cursor reports that are no use: nothing).
  void feed(std::string_view bytes, std::deque<Key>& keys);
  // True while the bytes fed so far end inside a sequence, a lone ESC or a character.
  [[nodiscard]] bool pending() const;
  // No more bytes came within the escape delay (or the input ended): a lone ESC
  // becomes Esc (at a terminal ESC ESC, ESC [ and ESC O become Alt+Esc, Alt+[ and
  // Alt+O), and an unfinished sequence or character is dropped.
  void expire(std::deque<Key>& keys);
  // How many characters were dropped since the last call because code page 437 has
  // no code for them (or only a control code), or their UTF-8 was invalid or cut off;
  // the console beeps for each.
  int takeRejectedCount();

 private:
  // Appends the key that the bytes of unit decoded to, if the console is to see it.
  void deliver(std::string_view unit, const std::optional<Key>& key, std::deque<Key>& keys);
  // Swallows the rest of an overlong sequence; returns how many bytes it took.
  std::size_t skipDiscardedSequence(std::string_view bytes);

  Charset charset_;
  EscapeMode mode_;
  TerminalKeys terminalKeys_;
  std::string unfinished_;            // bytes of a key that has not arrived whole
  bool discarding_ = false;           // inside an overlong sequence whose rest is swallowed
  bool afterCarriageReturn_ = false;  // the last byte decoded was CR
  int rejected_ = 0;
};

}  // namespace console
