// The frame writer of a terminal, file or pipe: the renderer's bytes into a sink over
// the host's output.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/render/renderer.h"
#include "console/screen/frame_writer.h"
#include "console/terminal/terminal_modes.h"

namespace console {

// The host's output as bytes. A host implements it over its own descriptor or handle;
// it decides nothing about what is shown.
class ScreenSink {
 public:
  ScreenSink() = default;
  ScreenSink(const ScreenSink&) = delete;
  ScreenSink& operator=(const ScreenSink&) = delete;
  virtual ~ScreenSink() = default;

  // As FrameWriter::size: a terminal's size, nullopt for a file or pipe.
  [[nodiscard]] virtual std::optional<ScreenSize> size() const = 0;
  // Sends bytes from the front of bytes and returns how many went. It returns before
  // all have gone only after acting on signals that came while the screen took nothing
  // (the host's own handling, which may end the program or repaint through the
  // presenter), so that the writer can drop a frame a repaint made moot. A screen that
  // is gone ends the program (ProgramExit; see console_device.h for the status). After
  // an ending signal, what the screen does not take within a short while is dropped and
  // counted as gone.
  virtual std::size_t write(std::string_view bytes) = 0;
  // The last bytes the program sends: nothing but an ending signal interrupts them, and
  // a screen that is gone is no reason to fail. After an ending signal they get only a
  // short while.
  virtual void writeLast(std::string_view bytes) noexcept = 0;
};

// The terminal's modes (console/terminal/terminal_modes.h) are switched on with the frames and
// off with the last bytes before a stop and at the end.
class ByteFrameWriter final : public FrameWriter {
 public:
  ByteFrameWriter(RenderOptions options, ScreenSink& sink, TerminalModeSwitches modes = {});

  [[nodiscard]] std::optional<ScreenSize> size() const override;
  bool writeFrame(const Screen& screen, Cursor cursor) override;
  void writeNotice(ScreenSize size) override;
  void writeBells(int count) override;
  void forget() override;
  void writeLeave() noexcept override;

  // The terminal turned out to want other bytes (Renderer::useOptions).
  void useRenderOptions(RenderOptions options) { renderer_.useOptions(options); }
  // Takes effect with the next frame.
  void setMouseReporting(MouseReporting reporting) { modes_.setMouseReporting(reporting); }

 private:
  // The whole of bytes, unless the screen was forgotten while they went.
  void send(std::string_view bytes);

  ScreenSink& sink_;
  Renderer renderer_;
  // The width the terminal had when last asked.
  mutable int columns_ = kColumns;
  TerminalModes modes_;
  // Counts what forgets the screen, so that bytes cut short by a repaint are not sent
  // further.
  unsigned forgotten_ = 0;
};

}  // namespace console
