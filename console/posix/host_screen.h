// Standard output as the presenter's sink: a terminal of some size, or a file or pipe.
// Output never blocks, so that waiting for the screen to take more is also waiting for
// the signals.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "console/terminal/byte_frame_writer.h"

namespace console {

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
  // Whether the program is ending on a signal it acted on; takes no signal.
  [[nodiscard]] virtual bool endingUnderway() const noexcept = 0;
};

// A screen that is not a terminal is never asked its size.
enum class ScreenKind { kTerminal, kFileOrPipe };

class StandardOutputSink final : public ScreenSink {
 public:
  // programName says who failed when a file or pipe refuses the bytes.
  StandardOutputSink(ScreenKind kind, std::string_view programName, SignalWatch& signals);
  StandardOutputSink(const StandardOutputSink&) = delete;
  StandardOutputSink& operator=(const StandardOutputSink&) = delete;
  ~StandardOutputSink() override;

  [[nodiscard]] std::optional<ScreenSize> size() const override;
  std::size_t write(std::string_view bytes) override;
  void writeLast(std::string_view bytes) noexcept override;

  // Before the program stops: output blocks again, as the shell expects it.
  void blockAgain() noexcept;
  // Once the program continues: output does not block.
  void stopBlocking() noexcept;

 private:
  // Waits until the screen takes more bytes, a signal has come or timeoutMs have passed
  // (-1: no limit); false when a signal has come.
  [[nodiscard]] bool awaitRoomForOutput(int timeoutMs = -1) const;

  // Once an ending signal has come: how many milliseconds of the short chance the last
  // bytes get are left, the first call starting it. Nothing before an ending.
  [[nodiscard]] std::optional<int> graceLeft() noexcept;

  // A write that failed for good ends the program.
  [[noreturn]] void failed(ssize_t written) const;

  ScreenKind kind_;
  std::string_view programName_;
  SignalWatch& signals_;
  int savedOutputFlags_;
  std::optional<std::chrono::steady_clock::time_point> giveUpAt_;
};

}  // namespace console
