// What the operator sees: the renderer's frames, the bell and the notice of a terminal
// too small for the screen, sent to the host's screen through a small sink. The policy
// lives here so that every host shows the same thing; a host supplies only the sink.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>

#include "console/key.h"
#include "console/renderer.h"
#include "console/screen.h"
#include "console/terminal_modes.h"

namespace console {

struct ScreenSize {
  int rows;
  int columns;
};

// The host's screen as the presenter needs it. A host implements it over its own
// output (a descriptor, a console handle); it decides nothing about what is shown.
class ScreenSink {
 public:
  ScreenSink() = default;
  ScreenSink(const ScreenSink&) = delete;
  ScreenSink& operator=(const ScreenSink&) = delete;
  virtual ~ScreenSink() = default;

  // The terminal's size now, or nullopt when the screen is not a terminal (a file or a
  // pipe, taken to be 80x25). A terminal that cannot tell its size is taken to be 80x25.
  // Whether the screen is a terminal does not change while the program runs.
  [[nodiscard]] virtual std::optional<ScreenSize> size() const = 0;
  // Sends bytes from the front of bytes and returns how many went. It returns before
  // all have gone only after acting on signals that came while the screen took nothing
  // (the host's own handling, which may end the program or repaint through the
  // presenter), so that the presenter can drop a frame a repaint made moot. A screen
  // that is gone ends the program (ProgramExit; see console_device.h for the status).
  virtual std::size_t write(std::string_view bytes) = 0;
  // The last bytes the program sends: nothing but an ending signal interrupts them, and
  // a screen that is gone is no reason to fail.
  virtual void writeLast(std::string_view bytes) noexcept = 0;
};

class ScreenPresenter {
 public:
  // Asks the sink once whether the screen is a terminal, and its size. The modes are
  // switched on with the first frame and again after a stop, off on leaving and
  // stopping.
  ScreenPresenter(RenderOptions options, ScreenSink& sink, TerminalModeSwitches modes = {});

  // Shows the screen, or the small-terminal notice (once) while the terminal is smaller
  // than the screen.
  void present(const Screen& screen, bool showCursor);
  void ringBells(int count);
  // Before anything is drawn: the terminal turned out to want other bytes.
  void useRenderOptions(RenderOptions options) { renderer_ = Renderer(options); }
  // Takes effect with the next frame.
  void setMouseReporting(MouseReporting reporting) { modes_.setMouseReporting(reporting); }
  // Before the program stops: the terminal as the shell expects it.
  void suspend() noexcept;
  // The terminal may show anything after a stop: everything again, at its size now.
  void repaint();
  // The terminal may have a new size: everything again when it has.
  void resized();
  // The last bytes the program sends.
  void leave() noexcept;
  // Keys from index first on that arrived while the small-terminal notice showed are
  // dropped with a beep each: nothing may act unseen.
  void dropKeysBehindNotice(std::deque<Key>& keys, std::size_t first);

 private:
  [[nodiscard]] ScreenSize readSize() const;
  [[nodiscard]] bool fits() const { return size_.rows >= kRows && size_.columns >= kColumns; }

  void redraw();
  // The whole of bytes, unless a repaint while they went made the rest moot.
  void send(std::string_view bytes);

  ScreenSink& sink_;
  bool terminal_;
  // Counts the full repaints, so that a frame cut short by one is not sent further.
  unsigned repaints_ = 0;
  Renderer renderer_;
  TerminalModes modes_;
  ScreenSize size_;
  std::optional<Screen> last_;
  bool lastShowCursor_ = false;
  bool noticeShown_ = false;
  bool drawn_ = false;
};

}  // namespace console
