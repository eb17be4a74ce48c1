// The screen as the operator sees it on standard output: a terminal of some size, or
// a file or pipe taken to be 80x25. It sends the renderer's frames, the bell and the
// notice of a terminal too small for the screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console_device.h"
#include "console/renderer.h"
#include "console/screen.h"

namespace console {

class HostScreen {
 public:
  HostScreen(RenderOptions options, bool terminal);

  void present(const Screen& screen, bool showCursor);
  void ringBells(int count);
  // Before the program stops: the terminal as the shell expects it.
  void suspend();
  // The terminal may show anything after a stop: everything again, at its size now.
  void repaint();
  void resized();
  // The last bytes the program sends; a screen that is gone is no reason to fail.
  void leave() noexcept;

 private:
  struct Size {
    int rows;
    int columns;
  };

  [[nodiscard]] Size readSize() const;
  [[nodiscard]] bool fits() const { return size_.rows >= kRows && size_.columns >= kColumns; }
  void redraw();
  void send(std::string_view bytes);
  static bool sendQuietly(std::string_view bytes) noexcept;

  bool terminal_;
  Renderer renderer_;
  Size size_;
  std::optional<Screen> last_;
  bool lastShowCursor_ = false;
  bool noticeShown_ = false;
  bool drawn_ = false;
};

}  // namespace console
