// A host's screen as the presenter writes to it: the bytes of a terminal, file or pipe
// (byte_frame_writer.h), or the cells of a Windows console. A writer writes what it is
// given, each frame as the changes from the last one it wrote; what is shown, and
// when, is the presenter's.
#pragma once

#include <optional>

#include "console/screen/screen.h"

namespace console {

struct ScreenSize {
  int rows;
  int columns;
  friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

class FrameWriter {
 public:
  FrameWriter() = default;
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;
  virtual ~FrameWriter() = default;

  // The size of what the operator sees now, or nullopt when the screen is not one (a
  // file or a pipe, taken to be 80x25). A screen that cannot tell its size is taken to
  // be 80x25. Whether the screen is one does not change while the program runs.
  [[nodiscard]] virtual std::optional<ScreenSize> size() const = 0;
  // The screen, as the changes from the last frame written; false when nothing changed.
  // A screen that is gone ends the program (ProgramExit; see console_device.h for the
  // status).
  virtual bool writeFrame(const Screen& screen, Cursor cursor) = 0;
  // The notice of a screen too small, fitted into size, in place of everything.
  virtual void writeNotice(ScreenSize size) = 0;
  virtual void writeBells(int count) = 0;
  // The screen may show anything now: the next frame writes all of it.
  virtual void forget() = 0;
  // The screen as the shell expects it below the last frame; before a stop and at the
  // end. Never throws, and a screen that is gone is no reason to fail.
  virtual void writeLeave() noexcept = 0;
};

}  // namespace console
