// The frame writer of a Windows console: the changed runs of cells with
// WriteConsoleOutputW, at the top left of the window the operator sees, the cursor
// through SetConsoleCursorPosition and SetConsoleCursorInfo. What it changes (cursor,
// colours, output mode, code page) is put back when it leaves. Standard output that is
// not a console gets the renderer's bytes, as on POSIX.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/base/exit_status.h"
#include "console/base/program_exit.h"
#include "console/render/renderer.h"
#include "console/terminal/byte_frame_writer.h"
#include "console/windows/console_cells.h"
#include "console/windows/console_window.h"
#include "console/windows/host_screen.h"

namespace console::windows {

namespace {

struct Saved {
  DWORD outputMode = 0;
  UINT codePage = 0;
  WORD attributes = 0;
  CONSOLE_CURSOR_INFO cursor{};
};

BufferWindow bufferWindowOf(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  return BufferWindow{info.dwSize.X,     info.dwSize.Y,       info.srWindow.Left,
                      info.srWindow.Top, info.srWindow.Right, info.srWindow.Bottom};
}

class ConsoleCellWriter final : public WindowsFrameWriter {
 public:
  ConsoleCellWriter(HANDLE output, const CONSOLE_SCREEN_BUFFER_INFO& info)
      : output_(output), view_(bufferWindowOf(info)) {
    GetConsoleMode(output_, &saved_.outputMode);
    saved_.codePage = GetConsoleOutputCP();
    saved_.attributes = info.wAttributes;
    GetConsoleCursorInfo(output_, &saved_.cursor);
  }

  // The window's size, not the buffer's.
  [[nodiscard]] std::optional<ScreenSize> size() const override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output_, &info) == 0) {
      return ScreenSize{kRows, kColumns};
    }
    return windowSizeOf(bufferWindowOf(info));
  }

  [[nodiscard]] std::optional<Position> screenCellAt(BufferPoint cell) const override {
    return windows::screenCellAt(origin_, cell);
  }

  bool writeFrame(const Screen& screen, Cursor cursor) override {
    readView();
    const FramePlacement placement = place_.beforeFrame(view_);
    if (placement.eraseOldCopyAt) {
      eraseScreenAt(*placement.eraseOldCopyAt);
    }
    origin_ = placement.origin;
    if (placement.clearWindow) {
      clearWindow(consoleAttributes(kLightGrey, kBlack));
    }
    if (placement.writeAll) {
      shown_.forget();
    }
    std::vector<CellRun> runs = shown_.changedRuns(screen);
    // The focus row last: a reader that speaks what changed ends on it.
    std::stable_partition(runs.begin(), runs.end(),
                          [&](const CellRun& run) { return run.row != screen.focus().row; });
    for (const CellRun& run : runs) {
      writeRun(screen, run);
    }
    shown_.remember(screen);
    placeCursor(screen, cursor);
    return !runs.empty();
  }

  void writeNotice(ScreenSize size) override {
    readView();
    shown_.forget();
    place_.noticeShown();
    origin_ = screenOriginIn(view_, std::nullopt);
    CONSOLE_CURSOR_INFO hidden = saved_.cursor;
    hidden.bVisible = FALSE;
    SetConsoleCursorInfo(output_, &hidden);
    cursorVisible_ = Cursor::kHidden;
    clearWindow(saved_.attributes);
    DWORD done = 0;
    const std::vector<std::string> lines = smallTerminalNoticeLines(size.rows, size.columns);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::wstring text(lines[i].begin(), lines[i].end());
      const COORD place{static_cast<SHORT>(origin_.column),
                        static_cast<SHORT>(origin_.row + static_cast<int>(i))};
      WriteConsoleOutputCharacterW(output_, text.data(), static_cast<DWORD>(text.size()), place,
                                   &done);
    }
  }

  void writeBells(int count) override {
    for (int i = 0; i < count; ++i) {
      DWORD written = 0;
      WriteConsoleW(output_, L"\a", 1, &written, nullptr);
    }
  }

  // The cells again, in their place: a window that grew while the screen showed whole
  // keeps it where it is.
  void forget() override {
    shown_.forget();
    place_.forget();
  }

  // The last frame stays; the cursor goes to row 25, column 1, below what matters.
  void writeLeave() noexcept override {
    SetConsoleTextAttribute(output_, saved_.attributes);
    SetConsoleCursorInfo(output_, &saved_.cursor);
    SetConsoleCursorPosition(output_, at(kRows, 1));
    SetConsoleMode(output_, saved_.outputMode);
    SetConsoleOutputCP(saved_.codePage);
  }

 private:
  void readView() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output_, &info) != 0) {
      view_ = bufferWindowOf(info);
    }
  }

  [[nodiscard]] COORD at(int row, int column) const {
    return COORD{static_cast<SHORT>(origin_.column + column - 1),
                 static_cast<SHORT>(origin_.row + row - 1)};
  }

  void writeRun(const Screen& screen, const CellRun& run) {
    std::vector<CHAR_INFO> cells;
    for (int column = run.first; column <= run.last; ++column) {
      const ConsoleCell cell = consoleCellOf(screen.cell(run.row, column));
      CHAR_INFO info{};
      info.Char.UnicodeChar = static_cast<WCHAR>(cell.character);
      info.Attributes = cell.attributes;
      cells.push_back(info);
    }
    const COORD from = at(run.row, run.first);
    const COORD to = at(run.row, run.last);
    SMALL_RECT region{from.X, from.Y, to.X, to.Y};
    const COORD size{static_cast<SHORT>(cells.size()), 1};
    if (WriteConsoleOutputW(output_, cells.data(), size, COORD{0, 0}, &region) == 0) {
      throw ProgramExit{kHangUpStatus, {}};
    }
  }

  // Shown or hidden, the cursor rests at the focus: NVDA and Narrator follow it.
  void placeCursor(const Screen& screen, Cursor cursor) {
    const Position place = screen.focus();
    SetConsoleCursorPosition(output_, at(place.row, std::min(place.column, kColumns)));
    if (cursorVisible_ != cursor) {
      CONSOLE_CURSOR_INFO info = saved_.cursor;
      info.bVisible = cursor == Cursor::kShown ? TRUE : FALSE;
      SetConsoleCursorInfo(output_, &info);
      cursorVisible_ = cursor;
    }
  }

  // The screen's old copy, in the console's own colours, as far as the buffer reaches.
  void eraseScreenAt(BufferPoint old) {
    const int rows = std::min(kRows, view_.bufferRows - old.row);
    const int columns = std::min(kColumns, view_.bufferColumns - old.column);
    for (int row = 0; row < rows; ++row) {
      fillRow(COORD{static_cast<SHORT>(old.column), static_cast<SHORT>(old.row + row)}, columns,
              saved_.attributes);
    }
  }

  void fillRow(COORD start, int columns, WORD attributes) {
    DWORD done = 0;
    const auto width = static_cast<DWORD>(std::max(columns, 0));
    FillConsoleOutputCharacterW(output_, L' ', width, start, &done);
    FillConsoleOutputAttribute(output_, attributes, width, start, &done);
  }

  // Row by row: the buffer may be wider than the window.
  void clearWindow(WORD attributes) {
    const ScreenSize window = windowSizeOf(view_);
    for (int row = 0; row < window.rows; ++row) {
      fillRow(COORD{static_cast<SHORT>(origin_.column), static_cast<SHORT>(origin_.row + row)},
              window.columns, attributes);
    }
  }

  HANDLE output_;
  BufferWindow view_;
  BufferPoint origin_{0, 0};
  Saved saved_;
  ScreenPlace place_;
  ShownFrame shown_;
  std::optional<Cursor> cursorVisible_;
};

// Standard output is a file or pipe: the renderer's bytes, as on POSIX.
class FileOrPipeSink final : public ScreenSink {
 public:
  FileOrPipeSink(HANDLE output, std::string_view programName)
      : output_(output), programName_(programName) {}

  [[nodiscard]] std::optional<ScreenSize> size() const override { return std::nullopt; }

  std::size_t write(std::string_view bytes) override {
    DWORD written = 0;
    if (WriteFile(output_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ==
            0 ||
        written == 0) {
      const DWORD error = GetLastError();
      // Windows says so with ERROR_NO_DATA, Wine with ERROR_PIPE_NOT_CONNECTED.
      const bool readerGone =
          error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
      // A file or pipe that refuses the bytes (a full disk) is a failure that is said.
      throw readerGone ? ProgramExit{kBrokenPipeStatus, {}} : standardOutputLost(programName_);
    }
    return written;
  }

  void writeLast(std::string_view bytes) noexcept override {
    while (!bytes.empty()) {
      DWORD written = 0;
      if (WriteFile(output_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ==
              0 ||
          written == 0) {
        return;
      }
      bytes.remove_prefix(written);
    }
  }

 private:
  HANDLE output_;
  std::string_view programName_;
};

// The byte writer over its sink.
class FileOrPipeWriter final : public WindowsFrameWriter {
 public:
  FileOrPipeWriter(HANDLE output, std::string_view programName, RenderOptions options)
      : sink_(output, programName), bytes_(options, sink_) {}

  [[nodiscard]] std::optional<ScreenSize> size() const override { return bytes_.size(); }
  bool writeFrame(const Screen& screen, Cursor cursor) override {
    return bytes_.writeFrame(screen, cursor);
  }
  void writeNotice(ScreenSize size) override { bytes_.writeNotice(size); }
  void writeBells(int count) override { bytes_.writeBells(count); }
  void forget() override { bytes_.forget(); }
  void writeLeave() noexcept override { bytes_.writeLeave(); }
  [[nodiscard]] std::optional<Position> screenCellAt(BufferPoint /*cell*/) const override {
    return std::nullopt;
  }

 private:
  FileOrPipeSink sink_;
  ByteFrameWriter bytes_;
};

}  // namespace

std::unique_ptr<WindowsFrameWriter> openFrameWriter(HANDLE output, std::string_view programName,
                                                    RenderOptions bytes) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output, &info) != 0) {
    return std::make_unique<ConsoleCellWriter>(output, info);
  }
  return std::make_unique<FileOrPipeWriter>(output, programName, bytes);
}

}  // namespace console::windows
