// The screen written straight into the console: the changed runs of cells with
// WriteConsoleOutputW, at the top left of the window the program started in, the
// cursor through SetConsoleCursorPosition and SetConsoleCursorInfo. What it changes
// (cursor, colours, output mode, code page) is put back when it leaves.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/console_device.h"
#include "console/program_exit.h"
#include "console/renderer.h"
#include "console/screen_presenter.h"
#include "console/windows/console_cells.h"
#include "console/windows/host_screen.h"

namespace console::windows {

namespace {

// The constructor fills this before anything on the console is changed, and leave() writes it
// back. The cursor entry is also the template for later cursor changes: they copy it and alter
// only bVisible, so the cursor keeps the size it was found with.
struct Saved {
  DWORD outputMode = 0;
  UINT codePage = 0;
  WORD attributes = 0;
  CONSOLE_CURSOR_INFO cursor{};
};

// Draws only what differs from shown_. Where cleared_ is set back to false, shown_ is forgotten
// too: blanking the window wipes the cells that shown_ would still count as present, so the two
// must go together. origin_ is fixed at construction, while window_ follows each change of size.
class ConsoleScreen final : public HostScreen {
 public:
  ConsoleScreen(HANDLE output, const CONSOLE_SCREEN_BUFFER_INFO& info)
      : output_(output), origin_(originFor(info)), window_(windowSize(info)) {
    GetConsoleMode(output_, &saved_.outputMode);
    saved_.codePage = GetConsoleOutputCP();
    saved_.attributes = info.wAttributes;
    GetConsoleCursorInfo(output_, &saved_.cursor);
  }

  void present(const Screen& screen, bool showCursor) override {
    // Kept before the size check, so that a frame that ends in the notice can still be drawn by
    // resized() once the window has grown. When resized() calls, screen is *last_ itself and this
    // is a self-assignment.
    last_ = screen;
    lastShowCursor_ = showCursor;
    if (!fits()) {
      showNotice();
      return;
    }
    noticeShown_ = false;
    if (!cleared_) {
      // The whole window, as a terminal is cleared: nothing of what was there before
      // shows beside the screen.
      clearWindow(consoleAttributes(kLightGrey, kBlack));
      cleared_ = true;
    }
    // The runs come after the clearing, which would otherwise blank them. writeRun throws when a
    // write fails, so remember() is reached only once all the runs are on the console.
    for (const CellRun& run : shown_.changedRuns(screen)) {
      writeRun(screen, run);
    }
    shown_.remember(screen);
    placeCursor(screen, showCursor);
  }

  void ringBells(int count) override {
    for (int i = 0; i < count; ++i) {
      DWORD written = 0;
      WriteConsoleW(output_, L"\a", 1, &written, nullptr);
    }
  }

  void resized() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output_, &info) == 0) {
      return;
    }
    const COORD size = windowSize(info);
    // Only a change of size counts; a window that merely scrolled keeps its frame.
    if (size.X == window_.X && size.Y == window_.Y) {
      return;
    }
    window_ = size;
    shown_.forget();
    cleared_ = false;
    // The notice's lines are made from the window's size, so a window that is still too small
    // needs them written again; with the flag left set, showNotice() would return at once.
    noticeShown_ = false;
    // Before the first frame there is nothing to draw again.
    if (last_) {
      present(*last_, lastShowCursor_);
    }
  }

  [[nodiscard]] bool showsSmallWindowNotice() const override { return noticeShown_; }

  // The last frame stays; the cursor goes to row 25, column 1, below what matters.
  void leave() noexcept override {
    SetConsoleTextAttribute(output_, saved_.attributes);
    SetConsoleCursorInfo(output_, &saved_.cursor);
    // Without a frame the cursor was never moved, so it stays where the program found it.
    if (last_) {
      SetConsoleCursorPosition(output_, at(kRows, 1));
    }
    SetConsoleMode(output_, saved_.outputMode);
    SetConsoleOutputCP(saved_.codePage);
  }

 private:
  // The window's top left, moved up where the buffer has fewer rows below it.
  static COORD originFor(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    // With a buffer of 30 rows the lowest start is 30 - 25 = 5: a window top of 10 becomes 5, and
    // the screen takes rows 5 to 29. A buffer of fewer than 25 rows would give a negative start,
    // hence the 0.
    const SHORT lowest = std::max<SHORT>(0, static_cast<SHORT>(info.dwSize.Y - kRows));
    return COORD{info.srWindow.Left, std::min(info.srWindow.Top, lowest)};
  }

  static COORD windowSize(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    // The edges of srWindow are inclusive, hence the + 1: left 0 and right 79 make 80 columns.
    return COORD{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                 static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
  }

  [[nodiscard]] bool fits() const { return window_.X >= kColumns && window_.Y >= kRows; }

  // From the screen's 1-based cells to the buffer's 0-based ones: with the origin at column 0, row
  // 100, screen row 25, column 1 is buffer column 0, row 124.
  [[nodiscard]] COORD at(int row, int column) const {
    return COORD{static_cast<SHORT>(origin_.X + column - 1),
                 static_cast<SHORT>(origin_.Y + row - 1)};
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
    // Both corners are inclusive, so a run from column 3 to 5 fills a region three cells wide,
    // matching the 3 by 1 block of cells. The region is not const because the call writes back the
    // part it really filled.
    SMALL_RECT region{from.X, from.Y, to.X, to.Y};
    const COORD size{static_cast<SHORT>(cells.size()), 1};
    if (WriteConsoleOutputW(output_, cells.data(), size, COORD{0, 0}, &region) == 0) {
      throw ProgramExit{kHangUpStatus, {}};
    }
  }

  void placeCursor(const Screen& screen, bool showCursor) {
    if (showCursor) {
      const Position cursor = screen.cursor();
      // A cursor column beyond the last, such as 81, is held at column 80 so that it does not
      // leave the screen.
      SetConsoleCursorPosition(output_, at(cursor.row, std::min(cursor.column, kColumns)));
    }
    // An empty cursorVisible_ equals neither true nor false, so the first frame always sets the
    // visibility; after that the call is made only on a change.
    if (cursorVisible_ != showCursor) {
      CONSOLE_CURSOR_INFO info = saved_.cursor;
      info.bVisible = showCursor ? TRUE : FALSE;
      SetConsoleCursorInfo(output_, &info);
      cursorVisible_ = showCursor;
    }
  }

  // In a window too small for the screen, the notice in its place until it is
  // enlarged; then the whole screen again.
  void showNotice() {
    if (noticeShown_) {
      return;
    }
    noticeShown_ = true;
    shown_.forget();
    cleared_ = false;
    CONSOLE_CURSOR_INFO hidden = saved_.cursor;
    hidden.bVisible = FALSE;
    SetConsoleCursorInfo(output_, &hidden);
    cursorVisible_ = false;
    // The notice is written as characters only, which leaves the attributes alone, so it appears
    // in the colours set here, those the console had at the start.
    clearWindow(saved_.attributes);
    DWORD done = 0;
    const std::vector<std::string> lines = smallTerminalNoticeLines(window_.Y, window_.X);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Each byte becomes one wide character, which is right for ASCII text only.
      const std::wstring text(lines[i].begin(), lines[i].end());
      const COORD place{origin_.X, static_cast<SHORT>(origin_.Y + static_cast<SHORT>(i))};
      WriteConsoleOutputCharacterW(output_, text.data(), static_cast<DWORD>(text.size()), place,
                                   &done);
    }
  }

  // Row by row: the buffer may be wider than the window.
  void clearWindow(WORD attributes) {
    for (SHORT row = 0; row < window_.Y; ++row) {
      const COORD start{origin_.X, static_cast<SHORT>(origin_.Y + row)};
      DWORD done = 0;
      FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(window_.X), start, &done);
      FillConsoleOutputAttribute(output_, attributes, static_cast<DWORD>(window_.X), start, &done);
    }
  }

  HANDLE output_;
  COORD origin_;
  COORD window_;
  Saved saved_;
  ShownFrame shown_;
  bool cleared_ = false;
  std::optional<Screen> last_;
  bool lastShowCursor_ = false;
  std::optional<bool> cursorVisible_;
  bool noticeShown_ = false;
};

// Standard output is a file or pipe: the presenter's bytes, as on POSIX.
class ByteSink final : public ScreenSink {
 public:
  explicit ByteSink(HANDLE output) : output_(output) {}

  [[nodiscard]] std::optional<ScreenSize> size() const override { return std::nullopt; }

  // May write less than it was given and returns the number of bytes taken, so the rest is up to
  // the caller. Zero bytes written counts as a failure, so bytes must not be empty.
  std::size_t write(std::string_view bytes) override {
    DWORD written = 0;
    if (WriteFile(output_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ==
            0 ||
        written == 0) {
      const DWORD error = GetLastError();
      // Windows says so with ERROR_NO_DATA, Wine with ERROR_PIPE_NOT_CONNECTED.
      const bool readerGone =
          error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
      throw ProgramExit{readerGone ? kBrokenPipeStatus : kHangUpStatus, {}};
    }
    return written;
  }

  // Being noexcept, it gives up quietly on a failure where write() throws. After a partial write
  // it goes on with the remaining bytes.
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
};

class ByteScreen final : public HostScreen {
 public:
  ByteScreen(HANDLE output, RenderOptions options) : sink_(output), presenter_(options, sink_) {}

  void present(const Screen& screen, bool showCursor) override {
    presenter_.present(screen, showCursor);
  }
  void ringBells(int count) override { presenter_.ringBells(count); }
  void leave() noexcept override { presenter_.leave(); }

 private:
  // Declared before presenter_, which is constructed with it and so must be built after it and
  // destroyed before it.
  ByteSink sink_;
  ScreenPresenter presenter_;
};

}  // namespace

// The query doubles as the test for a console: it fails on a file or pipe, and then the render
// options are used. For a console they play no part, and the info just read gives the screen its
// origin and size.
std::unique_ptr<HostScreen> openHostScreen(HANDLE output, RenderOptions bytes) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output, &info) != 0) {
    return std::make_unique<ConsoleScreen>(output, info);
  }
  return std::make_unique<ByteScreen>(output, bytes);
}

}  // namespace console::windows
