// Keys from a file or pipe read on a thread of their own. A pipe's handle cannot be
// waited on and a read of it cannot be interrupted, so the thread does the blocking
// read and hands each chunk to the main thread through an event, which the main
// thread waits on beside the ending event: the program sleeps until bytes, its clock
// or an ending, as with console input.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace console::windows {

class StreamReader {
 public:
  explicit StreamReader(HANDLE input);
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;
  // A read still blocked is cancelled; a thread that does not end at once is left
  // to the end of the process, with what it shares kept alive.
  ~StreamReader();

  // Signalled while a chunk or the end of the input waits to be taken.
  [[nodiscard]] HANDLE readyEvent() const;

  struct Chunk {
    std::string bytes;
    bool ended;  // the input ended or could no longer be read, after these bytes
  };
  // What has been read since the last call; the thread reads on only once it is taken.
  [[nodiscard]] Chunk take();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  HANDLE thread_;
};

}  // namespace console::windows
