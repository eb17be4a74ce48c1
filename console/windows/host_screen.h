// Where the screen goes on Windows: into the console itself when standard output is
// one, otherwise the renderer's bytes into the file or pipe, as on POSIX.
#pragma once

#include <windows.h>

#include <memory>

#include "console/renderer.h"
#include "console/screen.h"

namespace console::windows {

class HostScreen {
 public:
  HostScreen() = default;
  HostScreen(const HostScreen&) = delete;
  HostScreen& operator=(const HostScreen&) = delete;
  virtual ~HostScreen() = default;

  // A screen that can no longer be written to ends the program (ProgramExit).
  virtual void present(const Screen& screen, bool showCursor) = 0;
  virtual void ringBells(int count) = 0;
  // The console window changed its size.
  virtual void resized() {}
  // While the notice of a window too small for the screen shows, the operator sees
  // nothing of the program.
  [[nodiscard]] virtual bool showsSmallWindowNotice() const { return false; }
  // The last thing the program does to the screen: the last frame stays, the
  // console as it was found. Never throws.
  virtual void leave() noexcept = 0;
};

// The console of the handle, or the bytes into a file or pipe.
[[nodiscard]] std::unique_ptr<HostScreen> openHostScreen(HANDLE output, RenderOptions bytes);

}  // namespace console::windows
