// Turns the bytes a host terminal sends into DOS keys: characters as their code
// page 437 codes, and cursor, editing and function keys (with Shift, Ctrl and Alt)
// as character 0 plus the PC scan code.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "console/key.h"

namespace console {

class KeyDecoder {
 public:
  // How characters other than ASCII arrive.
  enum class Charset { kUtf8, kCp437 };
  // At a terminal an ESC may be the Esc key or the start of a sequence, told apart by
  // time; from a file or pipe there is no time, so only ESC [ and ESC O start one.
  enum class EscapeMode { kTerminal, kStream };

  KeyDecoder(Charset charset, EscapeMode mode);

  // Decodes the bytes just read, appending every key they complete. Bytes of an
  // unfinished sequence or character are kept for the next call.
  void feed(std::string_view bytes, std::deque<Key>& keys);
  // True while the bytes fed so far end inside a sequence, a lone ESC or a character.
  [[nodiscard]] bool pending() const;
  // No more bytes came within the escape delay (or the input ended): a lone ESC
  // becomes Esc, and an unfinished sequence or character is dropped.
  void expire(std::deque<Key>& keys);
  // How many characters were dropped since the last call because code page 437 has
  // no code for them; the console beeps for each.
  int takeRejectedCount();

 private:
  // implementation-defined state
};

}  // namespace console
