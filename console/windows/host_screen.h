// Where the screen goes on Windows: into the console's cells when standard output is
// one, otherwise the renderer's bytes into the file or pipe, as on POSIX. Either is a
// frame writer under the portable presenter.
#pragma once

#include <windows.h>

#include <memory>

#include "console/frame_writer.h"
#include "console/renderer.h"

namespace console::windows {

// The console's cells through the handle, or the bytes into a file or pipe.
[[nodiscard]] std::unique_ptr<FrameWriter> openFrameWriter(HANDLE output, RenderOptions bytes);

}  // namespace console::windows
