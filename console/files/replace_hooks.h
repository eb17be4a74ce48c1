// The moment a saved file takes its new text divides every ending of a program in two:
// before it nothing has been saved, from it on the save has happened. A program that
// acts on signals hears of that moment through these calls.
#pragma once

namespace console {

class ReplaceHooks {
 public:
  ReplaceHooks() = default;
  ReplaceHooks(const ReplaceHooks&) = delete;
  ReplaceHooks& operator=(const ReplaceHooks&) = delete;
  virtual ~ReplaceHooks() = default;

  // The last moment at which the save can still be cancelled: an ending that has come
  // ends the program here (ProgramExit), and the old file stays as it was.
  virtual void beforeFileReplaced() {}
  // The file has its new text: whatever ends the program from now on ends it as a
  // finished save does.
  virtual void fileReplaced() {}
};

// For programs that hear of nothing.
ReplaceHooks& noReplaceHooks();

}  // namespace console
