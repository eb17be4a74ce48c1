#include "console/terminal/byte_frame_writer.h"

#include <string>
#include <utility>

namespace console {

namespace {

int columnsOf(std::optional<ScreenSize> size) {
  return size ? size->columns : kColumns;
}

}  // namespace

ByteFrameWriter::ByteFrameWriter(RenderOptions options, ScreenSink& sink,
                                 TerminalModeSwitches modes)
    : sink_(sink), renderer_(options), modes_(std::move(modes)) {}

// The presenter asks whenever the size may have changed: the width is kept for the
// renderer from here.
std::optional<ScreenSize> ByteFrameWriter::size() const {
  const std::optional<ScreenSize> size = sink_.size();
  columns_ = columnsOf(size);
  return size;
}

// A mode that changed goes out even when no cell did (reporting off before the
// failure report).
bool ByteFrameWriter::writeFrame(const Screen& screen, Cursor cursor) {
  renderer_.setTerminalColumns(columns_);
  const std::string bytes = renderer_.frame(screen, cursor == Cursor::kShown);
  // Mostly no mode changes: then the frame goes as it is, not copied behind them.
  if (std::string modes = modes_.update(); !modes.empty()) {
    send(modes + bytes);
  } else {
    send(bytes);
  }
  return !bytes.empty();
}

void ByteFrameWriter::writeNotice(ScreenSize size) {
  send(renderer_.smallTerminalNotice(size.rows, size.columns));
}

void ByteFrameWriter::writeBells(int count) {
  send(std::string(static_cast<std::size_t>(count), '\a'));
}

void ByteFrameWriter::forget() {
  ++forgotten_;
  renderer_.invalidate();
}

void ByteFrameWriter::writeLeave() noexcept {
  sink_.writeLast(modes_.leave() + renderer_.leave());
}

// A signal acted on while the bytes went may have repainted everything, which makes
// the rest of these bytes moot.
void ByteFrameWriter::send(std::string_view bytes) {
  const unsigned forgotten = forgotten_;
  while (!bytes.empty()) {
    bytes.remove_prefix(sink_.write(bytes));
    if (forgotten_ != forgotten) {
      return;
    }
  }
}

}  // namespace console
