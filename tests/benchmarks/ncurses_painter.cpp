// The benchmarks' ncurses peer: paints the frames of a file, one after the other on each
// key, so that what ncurses sends for the same cells can be set beside paysetup's bytes.
// Each cell of a frame is four 32-bit numbers: the character, the foreground and the
// background (0-15, or -1 for the terminal's own) and the attributes (1 bold, 2
// underline, 4 blink, 8 reverse video).
#include <curses.h>

#include <array>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

struct Cell {
  std::int32_t glyph;
  std::int32_t foreground;
  std::int32_t background;
  std::int32_t attributes;
};
using Frame = std::vector<Cell>;

std::vector<Frame> readFrames(const char* file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<Frame> frames;
  Frame frame(kRows * kColumns);
  while (in.read(reinterpret_cast<char*>(frame.data()),
                 static_cast<std::streamsize>(frame.size() * sizeof(Cell)))) {
    frames.push_back(frame);
  }
  return frames;
}

attr_t attributesOf(const Cell& cell) {
  attr_t attributes = A_NORMAL;
  attributes |= (cell.attributes & 1) != 0 ? A_BOLD : A_NORMAL;
  attributes |= (cell.attributes & 2) != 0 ? A_UNDERLINE : A_NORMAL;
  attributes |= (cell.attributes & 4) != 0 ? A_BLINK : A_NORMAL;
  attributes |= (cell.attributes & 8) != 0 ? A_REVERSE : A_NORMAL;
  return attributes;
}

class Pairs {
 public:
  short of(const Cell& cell) {
    const std::pair<int, int> colours{cell.foreground, cell.background};
    const auto found = pairs_.find(colours);
    if (found != pairs_.end()) {
      return found->second;
    }
    const auto pair = static_cast<short>(pairs_.size() + 1);
    init_pair(pair, static_cast<short>(cell.foreground), static_cast<short>(cell.background));
    pairs_.emplace(colours, pair);
    return pair;
  }

 private:
  std::map<std::pair<int, int>, short> pairs_;
};

void paint(const Frame& frame, Pairs& pairs) {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const Cell& cell = frame[static_cast<std::size_t>(row * kColumns + column)];
      const std::array<wchar_t, 2> text = {static_cast<wchar_t>(cell.glyph), L'\0'};
      cchar_t character{};
      setcchar(&character, text.data(), attributesOf(cell), pairs.of(cell), nullptr);
      mvadd_wch(row, column, &character);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: ncurses_painter FRAMES\n", stderr);
    return 2;
  }
  const std::vector<Frame> frames = readFrames(argv[1]);
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  curs_set(0);
  start_color();
  use_default_colors();
  Pairs pairs;
  for (const Frame& frame : frames) {
    paint(frame, pairs);
    refresh();
    if (getch() == 'q') {
      break;
    }
  }
  endwin();
  return 0;
}
