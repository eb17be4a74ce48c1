// Keys read as a script from a file or pipe rather than typed at a terminal. They are
// typed only while the program waits, one key per wait, so that nothing that discards
// type-ahead can discard part of the script. A script that ends before the run does
// ends the run, with nothing saved.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "console/base/key.h"
#include "console/input/key_decoder.h"

namespace console {

class KeyScript {
 public:
  // programName starts the message with which a script that ends too early ends the
  // program.
  KeyScript(KeyDecoder::Charset charset, std::string_view programName);

  // The bytes just read.
  void feed(std::string_view bytes);
  // The input has ended, or can no longer be read: what is left of it is decoded.
  void end();
  // A wait is over: a key is there to be typed, or the script can only end the run.
  [[nodiscard]] bool ready() const { return !script_.empty() || ended_; }
  // Types the next key; once the input has ended without one, ends the program
  // (ProgramExit, status 1).
  void typeNextKey(std::deque<Key>& keys);
  // Characters dropped since the last call; the console beeps for each.
  int takeRejectedCount() { return decoder_.takeRejectedCount(); }

 private:
  KeyDecoder decoder_;
  std::string endMessage_;
  std::deque<Key> script_;
  bool ended_ = false;
};

}  // namespace console
