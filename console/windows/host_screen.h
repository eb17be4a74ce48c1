// Where the screen goes on Windows: into the console's cells when standard output is
// one, otherwise the renderer's bytes into the file or pipe, as on POSIX. Either is a
// frame writer under the portable presenter.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string_view>

#include "console/render/renderer.h"
#include "console/screen/frame_writer.h"
#include "console/screen/screen.h"
#include "console/windows/console_window.h"

namespace console::windows {

// A frame writer that tells where a buffer cell, as the mouse reports one, lies on the
// screen.
class WindowsFrameWriter : public FrameWriter {
 public:
  // nullopt outside the screen, or when the screen is not the console's.
  [[nodiscard]] virtual std::optional<Position> screenCellAt(BufferPoint cell) const = 0;
};

// The console's cells through the handle, or the bytes into a file or pipe; programName
// says who failed when a file or pipe refuses them.
[[nodiscard]] std::unique_ptr<WindowsFrameWriter> openFrameWriter(HANDLE output,
                                                                  std::string_view programName,
                                                                  RenderOptions bytes);

}  // namespace console::windows
