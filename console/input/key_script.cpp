/*
 * Decoded keys queue up in script_ and leave it one per typeNextKey call, so feeding may run far
 * ahead of the typing.
 */
#include "console/input/key_script.h"

#include "console/base/program_exit.h"

namespace console {

KeyScript::KeyScript(KeyDecoder::Charset charset, std::string_view programName)
    : decoder_(charset, KeyDecoder::EscapeMode::kStream),
      endMessage_(std::string(programName) +
                  ": input ended before the run was finished; nothing was saved") {}

void KeyScript::feed(std::string_view bytes) {
  decoder_.feed(bytes, script_);
}

void KeyScript::end() {
  if (!ended_) {
    decoder_.expire(script_);
    ended_ = true;
  }
}

void KeyScript::typeNextKey(std::deque<Key>& keys) {
  // This throws even if end() has not been called, so call it only when ready() is true.
  if (script_.empty()) {
    throw ProgramExit{kFailureExitStatus, endMessage_};
  }
  keys.push_back(script_.front());
  script_.pop_front();
}

}  // namespace console
