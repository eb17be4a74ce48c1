// The screen as the operator sees it on standard output: a terminal of some size, or
// a file or pipe taken to be 80x25. It sends the renderer's frames, the bell and the
// notice of a terminal too small for the screen.
#pragma once

#include <csignal>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_device.h"
#include "console/renderer.h"
#include "console/screen.h"

namespace console {

// A screen that can no longer be written to ends the program like a hang-up
// (kHangUpStatus); one whose reader has gone (a pipe closed) ends it as SIGPIPE would.
inline constexpr int kBrokenPipeStatus = 128 + SIGPIPE;

// What output waits on besides the screen: the signals, so that a screen that takes
// nothing (a terminal that stopped reading, a full pipe) never holds back an ending.
class SignalWatch {
 public:
  SignalWatch() = default;
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  virtual ~SignalWatch() = default;

  // Readable when a signal has come.
  [[nodiscard]] virtual int signalFd() const = 0;
  // Acts on the signals that have come; an ending one ends the program (ProgramExit).
  virtual void actOnSignals() = 0;
  // For the last bytes, which nothing may interrupt: true once an ending signal has
  // come. The signals are kept to be acted on later.
  virtual bool endingHasCome() noexcept = 0;
};

class HostScreen {
 public:
  HostScreen(RenderOptions options, bool terminal, SignalWatch& signals);
  HostScreen(const HostScreen&) = delete;
  HostScreen& operator=(const HostScreen&) = delete;
  ~HostScreen();

  void present(const Screen& screen, bool showCursor);
  void ringBells(int count);
  // Before the program stops: the terminal as the shell expects it.
  void suspend() noexcept;
  // The terminal may show anything after a stop: everything again, at its size now.
  void repaint();
  void resized();
  // The last bytes the program sends; a screen that is gone is no reason to fail.
  void leave() noexcept;
  // While the notice of a terminal too small for the screen shows, the operator sees
  // nothing that a key would act on.
  [[nodiscard]] bool showsSmallTerminalNotice() const { return noticeShown_; }

 private:
  struct Size {
    int rows;
    int columns;
  };

  [[nodiscard]] Size readSize() const;
  [[nodiscard]] bool fits() const { return size_.rows >= kRows && size_.columns >= kColumns; }
  enum class Sent { kAll, kCutShort };

  void redraw();
  void send(std::string_view bytes);
  // Bytes that no signal may interrupt: dropped once an ending signal has come or the
  // screen is gone.
  void sendLastBytes(std::string_view bytes) noexcept;
  // Waits until the screen takes more bytes or a signal has come; false when a signal
  // has come.
  [[nodiscard]] bool awaitRoomForOutput() const;

  bool terminal_;
  SignalWatch& signals_;
  int savedOutputFlags_;
  // Counts the full repaints, so that a frame cut short by one is not sent further.
  unsigned repaints_ = 0;
  Renderer renderer_;
  Size size_;
  std::optional<Screen> last_;
  bool lastShowCursor_ = false;
  bool noticeShown_ = false;
  bool drawn_ = false;
};

}  // namespace console
