// paysetup measured as a whole program, the way an operator meets it: on a pseudo-terminal
// that plays a 16-colour xterm. One run prints two tables: the bytes sent for the main
// screen, for a highlight move and for the clock while the menu waits, the system calls
// and CPU used while it waits, the instructions of a scripted Down key, and the start-up
// time and peak memory beside those of `dialog --msgbox`; then the main screen's paint in
// each character set and colour mode and on the terminals whose entries differ most
// (xterm-256color, screen, linux), against two bounds, each paint checked through
// libvterm to draw exactly the cells of a paint without the entry's abilities. Last,
// where Wine and the Windows build are there, the CPU paysetup.exe uses at the menu with
// keys from a pipe.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/base/cp437.h"
#include "console/base/output_modes.h"
#include "console/posix/host_environment.h"
#include "console/render/mono_look.h"
#include "console/render/renderer.h"
#include "console/screen/screen.h"
#include "console/terminal/terminal_profile.h"
#include "tests/support/editor_scenario.h"
#include "tests/support/main_screen_labels.h"
#include "tests/support/program_on_path.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/terminal_session.h"

namespace {

using testing_support::CellView;
using testing_support::CursorState;
using testing_support::itemRow;
using testing_support::kItemCount;
using testing_support::kLabelColumn;
using testing_support::kLabelWidth;
using testing_support::labelIn;
using testing_support::TerminalEncoding;
using testing_support::TerminalSession;
using testing_support::hostkey::kDown;
using testing_support::hostkey::kEnter;
using testing_support::hostkey::kEsc;
using SteadyClock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;
using std::chrono::milliseconds;

constexpr int kStartRuns = 21;
constexpr int kMoveBatches = 4;
constexpr int kMovesPerBatch = 16;
// A batch that the clock spoiled is measured again, but not for ever.
constexpr int kMoveAttempts = 3 * kMoveBatches;
constexpr std::chrono::seconds kWaitingTime{10};
// What a tick adds when the cursor rests on the highlighted label rather than after the
// clock: the cursor saved (2), addressed to the clock (CUP, at most 7) in place of the
// backspace, and restored (2).
constexpr double kWayToTheClockAndBack = 2 + 7 - 1 + 2;
// The clock shows the time rounded to the nearest second: its text changes at half past.
constexpr milliseconds kClockChange{500};
// Late enough after a change for the clock's bytes to have arrived.
constexpr milliseconds kAfterClockChange{30};
// Output that still trickles in after a screen looks complete belongs to its frame.
constexpr milliseconds kTrailingOutput{50};
// A program that sends nothing for this long has finished its frame.
constexpr milliseconds kSettleTime{500};
constexpr milliseconds kTimeout{10'000};
constexpr std::chrono::seconds kSystemCallWindow{5};
constexpr int kScriptedDownKeys = 200;
// Measured before the renderer looked only at changed rows: (13,587,868 - 1,293,060) / 200.
constexpr double kDownKeyInstructionsBefore = 61'474;

// What the lower bound of a paint charges for each change of colours: the shortest SGR
// that sets one colour in the mode (ESC [ 3 1 m, ESC [ 3 8 ; 5 ; 1 6 m, ESC [ 3 8 ; 2 ;
// 0 ; 0 ; 0 m), less one for the 16-colour form as the figures always have.
constexpr std::size_t colourChangeBytes(console::ColorMode colors) {
  switch (colors) {
    case console::ColorMode::k256:
      return 10;
    case console::ColorMode::k24Bit:
      return 14;
    case console::ColorMode::kMono:
    case console::ColorMode::k8:
    case console::ColorMode::k16:
      break;
  }
  return 4;
}
// Long enough for a whole paint to arrive, short of the clock's next change.
constexpr milliseconds kPaintTime{300};
constexpr std::size_t kRowStartBytes = 2;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what);
}

std::string programOnPath(const std::string& name) {
  if (const std::optional<std::string> found = testing_support::programOnPath(name)) {
    return *found;
  }
  fail(name + " is not installed (tools/install-dependencies installs it)");
}

TerminalSession::Options sessionOptions(std::vector<std::string> argv,
                                        const std::filesystem::path& directory) {
  TerminalSession::Options options;
  options.argv = std::move(argv);
  options.workingDirectory = directory;
  // Plain xterm and no COLORTERM: the sixteen ANSI colours, no 24-bit colour.
  options.environment = {{"TERM", "xterm"}};
  // xterm's terminfo entry gives 8 colours; the figures are those of 16.
  if (options.argv.front() == PAYSETUP_PATH) {
    options.argv.emplace_back("--colors=16");
  }
  return options;
}

void pumpFor(TerminalSession& session, SteadyClock::duration length) {
  session.waitUntil([] { return false; }, std::chrono::ceil<milliseconds>(length));
}

// Everything the terminal shows, to recognise a frame when it appears again.
struct Frame {
  std::vector<CellView> cells;
  CursorState cursor;
};

Frame capture(const TerminalSession& session) {
  Frame frame{{}, session.cursor()};
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      frame.cells.push_back(session.cell(row, column));
    }
  }
  return frame;
}

bool shows(const TerminalSession& session, const Frame& frame) {
  if (!(session.cursor() == frame.cursor)) {
    return false;
  }
  auto expected = frame.cells.begin();
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      if (!(session.cell(row, column) == *expected++)) {
        return false;
      }
    }
  }
  return true;
}

// The frame a program shows once it has drawn everything and waits for the operator.
Frame settledFrame(TerminalSession& session) {
  const auto deadline = SteadyClock::now() + kTimeout;
  for (;;) {
    const std::size_t bytes = session.bytesReceived();
    pumpFor(session, kSettleTime);
    if (bytes > 0 && session.bytesReceived() == bytes) {
      return capture(session);
    }
    if (SteadyClock::now() > deadline) {
      fail("the program never stopped drawing");
    }
  }
}

double millisecondsToFrame(const TerminalSession::Options& options, const Frame& complete) {
  const auto start = SteadyClock::now();
  TerminalSession session(options);
  if (!session.waitUntil([&] { return shows(session, complete); }, kTimeout)) {
    fail(options.argv.front() + " did not show its first frame again");
  }
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string procText(pid_t pid, const char* name) {
  std::optional<std::string> text =
      testing_support::fileContents(std::filesystem::path("/proc") / std::to_string(pid) / name);
  if (!text) {
    fail(std::string("cannot read /proc/<pid>/") + name);
  }
  return std::move(*text);
}

long peakResidentKiB(pid_t pid) {
  std::istringstream status(procText(pid, "status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::stol(line.substr(line.find_first_of("0123456789")));
    }
  }
  fail("no VmHWM in /proc/<pid>/status");
}

struct CpuUse {
  double accountedSeconds;  // utime + stime, in clock ticks
  double runSeconds;        // the scheduler's own count, in nanoseconds
};

CpuUse cpuUse(pid_t pid) {
  const std::string stat = procText(pid, "stat");
  // Fields from the third on follow the command name in parentheses, which may hold spaces.
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
  constexpr std::size_t kUtime = 14 - 3;
  constexpr std::size_t kStime = 15 - 3;
  if (values.size() <= kStime) {
    fail("short /proc/<pid>/stat");
  }
  const double ticks = std::stod(values[kUtime]) + std::stod(values[kStime]);
  double runNanoseconds = 0;
  std::istringstream(procText(pid, "schedstat")) >> runNanoseconds;
  return {ticks / static_cast<double>(sysconf(_SC_CLK_TCK)), runNanoseconds / 1e9};
}

bool isBlank(unsigned char glyph) {
  return glyph == ' ' || glyph == 0;
}

// The fewest bytes any terminal output could paint the screen with from nothing: each
// glyph's bytes (UTF-8, or one in the other character sets), a colour change wherever the
// colours differ from the cell before in reading order (a blank shows only its
// background), and a row start for each row; the blanks that end a row cost nothing.
std::size_t paintLowerBound(const console::Screen& screen,
                            console::Charset charset = console::Charset::kUtf8,
                            console::ColorMode colors = console::ColorMode::k16) {
  std::size_t bytes = 0;
  std::optional<console::Cell> pen;
  for (int row = 1; row <= console::kRows; ++row) {
    int last = console::kColumns;
    while (last >= 1 && isBlank(screen.cell(row, last).glyph)) {
      --last;
    }
    if (last == 0) {
      continue;
    }
    bytes += kRowStartBytes;
    for (int column = 1; column <= last; ++column) {
      const console::Cell& cell = screen.cell(row, column);
      std::string utf8;
      console::appendUtf8(utf8, console::cp437ToUnicode(cell.glyph));
      bytes += charset == console::Charset::kUtf8 ? utf8.size() : 1;
      const bool blank = isBlank(cell.glyph);
      if (!pen || pen->background != cell.background ||
          (!blank && pen->foreground != cell.foreground)) {
        bytes += colourChangeBytes(colors);
        pen = cell;
      }
    }
  }
  return bytes;
}

std::size_t digitsOf(int number) {
  return std::to_string(number).size();
}

// CSI, the count and the final byte.
std::size_t sequenceBytes(int count) {
  return 3 + digitsOf(count);
}

std::size_t colourParameterBytes(int colour, console::ColorMode colors) {
  const testing_support::ConsoleColour& shown =
      testing_support::kConsoleColours[static_cast<std::size_t>(colour)];
  switch (colors) {
    case console::ColorMode::k256:
      return std::string_view("38;5;").size() + digitsOf(shown.paletteIndex);
    case console::ColorMode::k24Bit:
      return std::string_view("38;2;;;").size() + digitsOf(static_cast<int>(shown.rgb >> 16)) +
             digitsOf(static_cast<int>(shown.rgb >> 8 & 0xFF)) +
             digitsOf(static_cast<int>(shown.rgb & 0xFF));
    case console::ColorMode::kMono:
    case console::ColorMode::k8:
    case console::ColorMode::k16:
      break;
  }
  return 2;
}

// The shortest SGR from the colours in force to a cell's: what changes, one parameter
// each (with eight colours a change of brightness is bold or its end besides).
std::size_t colourChangeSequenceBytes(const std::optional<console::Cell>& pen,
                                      const console::Cell& cell, console::ColorMode colors) {
  std::size_t parameters = 0;
  int count = 0;
  if (!pen || (!isBlank(cell.glyph) && pen->foreground != cell.foreground)) {
    parameters += colourParameterBytes(cell.foreground, colors);
    ++count;
    const bool bright = cell.foreground >= 8;
    if (colors == console::ColorMode::k8 && bright != (pen && pen->foreground >= 8)) {
      parameters += bright ? 1 : 2;
      ++count;
    }
  }
  if (!pen || pen->background != cell.background) {
    parameters += colourParameterBytes(cell.background, colors);
    ++count;
  }
  return 3 + parameters + static_cast<std::size_t>(count - 1);
}

// Where an ASCII terminal draws a glyph from the DEC line set, and where from ASCII
// itself (the lower-case letters and the few signs the line set replaces); nullopt:
// either.
std::optional<bool> needsLineSet(unsigned char glyph) {
  if (glyph >= 0xB0 && glyph <= 0xDA) {
    return true;
  }
  if (glyph >= 0x5F && glyph < 0x7F) {
    return false;
  }
  return std::nullopt;
}

// The fewest bytes this terminal could paint the screen with from nothing, with what its
// entry offers: as the per-cell bound (each colour change at the shortest SGR that makes
// it, though), but a run of one glyph costs the least of its
// glyphs, the glyph and a REP (rep), and for blanks an ECH and the move past them (ech
// with bce); a row that the one before filled to its last column starts for nothing
// (am and xenl); an ASCII terminal pays each switch between the line set and ASCII
// (1 byte as SO/SI, else 3).
std::size_t terminalLowerBound(const console::Screen& screen, console::Charset charset,
                               console::ColorMode colors, const console::TerminalProfile& profile) {
  const console::TerminalAbilities& abilities = profile.abilities;
  const bool switchesSets =
      (charset == console::Charset::kAscii || charset == console::Charset::kLatin1) &&
      profile.lines == console::LineDrawing::kDecGraphics;
  std::size_t bytes = 0;
  std::optional<console::Cell> pen;
  std::optional<bool> lineSet;
  console::MonoLook look;  // the terminal's own after the clear
  bool previousRowFull = false;
  for (int row = 1; row <= console::kRows; ++row) {
    int last = console::kColumns;
    while (last >= 1 && isBlank(screen.cell(row, last).glyph)) {
      --last;
    }
    if (last == 0) {
      previousRowFull = false;
      continue;
    }
    bytes += abilities.autoWrap && previousRowFull ? 0 : kRowStartBytes;
    previousRowFull = last == console::kColumns;
    for (int first = 1; first <= last;) {
      const console::Cell& cell = screen.cell(row, first);
      const bool blank = isBlank(cell.glyph);
      int end = first + 1;
      while (end <= last && (blank ? isBlank(screen.cell(row, end).glyph) &&
                                         screen.cell(row, end).background == cell.background
                                   : screen.cell(row, end) == cell)) {
        ++end;
      }
      const int count = end - first;
      std::string utf8;
      console::appendUtf8(utf8, console::cp437ToUnicode(cell.glyph));
      const std::size_t glyph = charset == console::Charset::kUtf8 ? utf8.size() : 1;
      std::size_t run = glyph * static_cast<std::size_t>(count);
      if (abilities.repeat && count > 1) {
        run = std::min(run, glyph + sequenceBytes(count - 1));
      }
      if (blank && profile.backColorErase && abilities.eraseCharacters) {
        run = std::min(run, 2 * sequenceBytes(count));
      }
      bytes += run;
      if (colors == console::ColorMode::kMono) {
        // No colours: what changes is the look (bold, underline, reverse video).
        const console::MonoLook wanted = console::monoLookOf(cell, console::GlyphInversion::kNone);
        if (look != wanted) {
          bytes += 3 + console::monoParameters(look, wanted).size();
          look = wanted;
        }
      } else if (!pen || pen->background != cell.background ||
                 (!blank && pen->foreground != cell.foreground)) {
        bytes += colourChangeSequenceBytes(pen, cell, colors);
        // A blank's SGR leaves the foreground in force.
        pen = console::Cell{cell.glyph, blank && pen ? pen->foreground : cell.foreground,
                            cell.background};
      }
      if (const std::optional<bool> set = needsLineSet(cell.glyph); switchesSets && set) {
        if (lineSet != set) {
          bytes += abilities.shiftedLineSet ? 1 : 3;
          lineSet = set;
        }
      }
      first = end;
    }
  }
  return bytes;
}

bool looksLike(const CellView& shown, const console::Cell& cell) {
  if (isBlank(cell.glyph)) {
    return shown.glyph == U' ' && shown.background == cell.background;
  }
  return shown.glyph == console::cp437ToUnicode(cell.glyph) &&
         shown.foreground == cell.foreground && shown.background == cell.background;
}

// Rows 1-24 as the model has them, whatever time the clock shows.
bool showsMainScreen(const TerminalSession& session, const console::Screen& model) {
  return testing_support::everyWindowCellButTheClock([&](int row, int column) {
    return looksLike(session.cell(row, column), model.cell(row, column));
  });
}

// The main screen as paysetup paints it right after "OK", from the editor run in-process.
console::Screen modelMainScreen() {
  testing_support::EditorScenario scenario;
  scenario.confirmStart().run();
  if (scenario.ended()) {
    fail("the editor ended instead of showing its main screen");
  }
  return scenario.screen();
}

// The start-up question with "OK" typed, as the in-process editor shows it.
console::Screen modelQuestionScreen() {
  testing_support::EditorScenario scenario;
  scenario.type("OK").run();
  return scenario.screen();
}

std::u32string clockText(const TerminalSession& session) {
  std::u32string text;
  for (int column = testing_support::kClockFirstColumn; column <= testing_support::kClockLastColumn;
       ++column) {
    text += session.cell(1, column).glyph;
  }
  return text;
}

// Waits until just after the clock's next change, so that what is measured next has
// nearly a second before the clock sends anything again.
void waitForFreshSecond(TerminalSession& session) {
  const auto now = WallClock::now();
  auto next = std::chrono::floor<std::chrono::seconds>(now) + kClockChange + kAfterClockChange;
  if (next <= now) {
    next += std::chrono::seconds{1};
  }
  pumpFor(session, next - now);
}

std::size_t mainScreenPaintBytes(TerminalSession& session, const console::Screen& model) {
  session.type("OK");
  if (!session.waitForText("to continue OK")) {
    fail("paysetup did not echo the answer");
  }
  waitForFreshSecond(session);
  const std::size_t before = session.bytesReceived();
  session.type(kEnter);
  if (!session.waitUntil([&] { return showsMainScreen(session, model); }, kTimeout)) {
    fail("the main screen did not appear as the in-process editor paints it");
  }
  const std::u32string clock = clockText(session);
  pumpFor(session, kTrailingOutput);
  if (clockText(session) != clock) {
    fail("the clock changed while the main screen was painted");
  }
  return session.bytesReceived() - before;
}

// Moves of two labels each, in batches that start right after a clock change and are
// measured again when the clock's text changed within them, so no clock bytes are counted.
double bytesPerHighlightMove(TerminalSession& session) {
  auto moveTo = [&session](int from, int to) {
    session.type(kDown);
    const bool moved = session.waitUntil([&] {
      return labelIn(session, to, console::kLightGrey) &&
             (from == 0 || labelIn(session, from, console::kBlue));
    });
    if (!moved) {
      fail("the highlight did not move to item " + std::to_string(to));
    }
  };
  // The first Down only highlights item 1: nothing was highlighted before.
  moveTo(0, 1);
  int item = 1;
  std::size_t bytes = 0;
  int batches = 0;
  for (int attempt = 0; attempt < kMoveAttempts && batches < kMoveBatches; ++attempt) {
    waitForFreshSecond(session);
    const std::u32string clock = clockText(session);
    const std::size_t before = session.bytesReceived();
    for (int move = 0; move < kMovesPerBatch; ++move) {
      const int next = item % kItemCount + 1;
      moveTo(item, next);
      item = next;
    }
    pumpFor(session, kTrailingOutput);
    if (clockText(session) == clock) {
      bytes += session.bytesReceived() - before;
      ++batches;
    }
  }
  if (batches < kMoveBatches) {
    fail("the clock changed during every batch of moves");
  }
  return static_cast<double>(bytes) / (kMoveBatches * kMovesPerBatch);
}

struct WaitingCost {
  double bytesPerSecond;
  double accountedCpuPercent;
  double runCpuPercent;
};

WaitingCost waitingCost(TerminalSession& session) {
  waitForFreshSecond(session);
  const CpuUse cpuBefore = cpuUse(session.pid());
  const std::size_t bytesBefore = session.bytesReceived();
  const auto start = SteadyClock::now();
  pumpFor(session, kWaitingTime);
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  const CpuUse cpuAfter = cpuUse(session.pid());
  return {static_cast<double>(session.bytesReceived() - bytesBefore) / seconds,
          100 * (cpuAfter.accountedSeconds - cpuBefore.accountedSeconds) / seconds,
          100 * (cpuAfter.runSeconds - cpuBefore.runSeconds) / seconds};
}

void expectExit(TerminalSession& session, const std::string& program) {
  const int status = session.waitForExit(kTimeout);
  if (status != 0) {
    fail(program + " ended with status " + std::to_string(status));
  }
}

double secondsSinceEpoch() {
  return std::chrono::duration<double>(WallClock::now().time_since_epoch()).count();
}

// The system calls of paysetup waiting at the menu, counted by strace -ttt over a window
// that starts right after a clock change: the clock's write included.
double systemCallsPerSecondWhileWaiting(const TerminalSession::Options& editor,
                                        const std::filesystem::path& directory) {
  const std::filesystem::path trace = directory / "waiting.strace";
  TerminalSession::Options options = editor;
  options.argv.insert(options.argv.begin(),
                      {programOnPath("strace"), "-qq", "-ttt", "-o", trace.string()});
  TerminalSession session(options);
  settledFrame(session);
  session.type("OK");
  if (!session.waitForText("to continue OK")) {
    fail("paysetup under strace did not echo the answer");
  }
  session.type(kEnter);
  if (!session.waitForText("Exit (Quit and Save)")) {
    fail("paysetup under strace did not show its main screen");
  }
  waitForFreshSecond(session);
  const double start = secondsSinceEpoch();
  pumpFor(session, kSystemCallWindow);
  const double stop = secondsSinceEpoch();
  session.type(kEsc);
  expectExit(session, "strace paysetup");
  std::istringstream lines(testing_support::fileContents(trace).value_or(""));
  std::size_t calls = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    double time = 0;
    std::string call;
    // Signals (---) and the end (+++) are no system calls.
    if (fields >> time >> call && call.find('(') != std::string::npos && time >= start &&
        time < stop) {
      ++calls;
    }
  }
  return static_cast<double>(calls) / (stop - start);
}

// The instructions valgrind's callgrind counts for paysetup reading keys from a file,
// which is deterministic: the screen goes to /dev/null, rendered for a 16-colour xterm.
double callgrindInstructions(const std::filesystem::path& directory, const std::string& keys) {
  const std::filesystem::path keyFile = directory / "keys";
  const std::filesystem::path log = directory / "callgrind.log";
  std::ofstream(keyFile, std::ios::binary) << keys;
  const std::string command =
      "cd '" + directory.string() + "' && TERM=xterm '" + programOnPath("valgrind") +
      "' --tool=callgrind --callgrind-out-file=/dev/null '" + PAYSETUP_PATH +
      "' --colors=16 < keys > /dev/null 2> '" + log.string() + "'";
  if (std::system(command.c_str()) != 0) {
    fail("paysetup under callgrind did not end as Esc ends it");
  }
  const std::string text = testing_support::fileContents(log).value_or("");
  const std::size_t at = text.find("Collected : ");
  if (at == std::string::npos) {
    fail("no instruction count in callgrind's report");
  }
  return std::stod(text.substr(at + std::string_view("Collected : ").size()));
}

// A Down key at the menu: the run with the keys less the run without them, per key.
double instructionsPerScriptedDownKey(const std::filesystem::path& directory) {
  std::string downs;
  for (int key = 0; key < kScriptedDownKeys; ++key) {
    downs += kDown;
  }
  const std::string start = "OK" + std::string(kEnter);
  const double without = callgrindInstructions(directory, start + std::string(kEsc));
  const double with = callgrindInstructions(directory, start + downs + std::string(kEsc));
  return (with - without) / kScriptedDownKeys;
}

struct EditorFigures {
  std::size_t paintBytes;
  std::size_t paintBound;
  double moveBytes;
  WaitingCost waiting;
  long peakKiB;
};

EditorFigures measureEditorSession(const TerminalSession::Options& options) {
  const console::Screen model = modelMainScreen();
  TerminalSession session(options);
  settledFrame(session);
  EditorFigures figures{};
  figures.paintBytes = mainScreenPaintBytes(session, model);
  figures.paintBound = paintLowerBound(model);
  figures.moveBytes = bytesPerHighlightMove(session);
  figures.waiting = waitingCost(session);
  figures.peakKiB = peakResidentKiB(session.pid());
  session.type(kEsc);
  expectExit(session, "paysetup");
  return figures;
}

// --screen-reader at the menu, item 1 highlighted: the bytes sent while it waits.
std::size_t screenReaderIdleBytes(TerminalSession::Options options) {
  options.argv.emplace_back("--screen-reader");
  TerminalSession session(options);
  settledFrame(session);
  session.type("OK" + std::string(kEnter));
  if (!session.waitForText("Menu Options Added So Far :")) {
    fail("paysetup --screen-reader did not reach its menu");
  }
  session.type(kDown);
  if (!session.waitUntil([&] { return labelIn(session, 1, console::kLightGrey); })) {
    fail("the highlight did not come to item 1 with --screen-reader");
  }
  pumpFor(session, kTrailingOutput);
  const std::size_t before = session.bytesReceived();
  pumpFor(session, kWaitingTime);
  const std::size_t idle = session.bytesReceived() - before;
  session.type(kEsc);
  expectExit(session, "paysetup");
  return idle;
}

Frame settledFirstFrame(const TerminalSession::Options& options) {
  TerminalSession session(options);
  return settledFrame(session);
}

// The first frame, settled, and the peak memory just before the program is told to end.
struct FirstFrame {
  Frame frame;
  std::string text;
  long peakKiB;
};

FirstFrame firstFrame(const TerminalSession::Options& options, std::string_view endKeys) {
  TerminalSession session(options);
  FirstFrame first{settledFrame(session), session.screenText(), 0};
  first.peakKiB = peakResidentKiB(session.pid());
  session.type(endKeys);
  expectExit(session, options.argv.front());
  return first;
}

std::string fixed(double value, int decimals) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(decimals) << value;
  return out.str();
}

struct Row {
  std::string figure;
  std::string paysetup;
  std::string dialog;
  std::string target;
  bool met;
};

// A Markdown table, so that it can go into the README as it stands.
void printTable(const std::vector<Row>& rows) {
  std::vector<std::vector<std::string>> lines = {
      {"Figure", "paysetup", "dialog", "Target", "Result"}};
  for (const Row& row : rows) {
    lines.push_back({row.figure, row.paysetup, row.dialog, row.target, row.met ? "met" : "MISSED"});
  }
  std::vector<std::size_t> widths(lines.front().size(), 0);
  for (const auto& cells : lines) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      widths[i] = std::max(widths[i], cells[i].size());
    }
  }
  auto print = [&widths](const std::vector<std::string>& cells) {
    std::cout << '|';
    for (std::size_t i = 0; i < cells.size(); ++i) {
      std::cout << ' ' << std::left << std::setw(static_cast<int>(widths[i])) << cells[i] << " |";
    }
    std::cout << '\n';
  };
  print(lines.front());
  std::cout << '|';
  for (const std::size_t width : widths) {
    std::cout << ' ' << std::string(width, '-') << " |";
  }
  std::cout << '\n';
  std::for_each(lines.begin() + 1, lines.end(), print);
}

// The labels' letters in place: plain ASCII that every character set sends alike.
bool labelsInPlace(const TerminalSession& session, const console::Screen& model) {
  for (int item = 1; item <= kItemCount; ++item) {
    for (int column = kLabelColumn; column < kLabelColumn + kLabelWidth; ++column) {
      const unsigned char glyph = model.cell(itemRow(item), column).glyph;
      if (glyph < 0x80 && !isBlank(glyph) && session.cell(itemRow(item), column).glyph != glyph) {
        return false;
      }
    }
  }
  return true;
}

struct PaintMode {
  std::string charsetName;
  console::Charset charset;
  std::string colorsName;
  console::ColorMode colors;
};

struct ModePaint {
  std::size_t bytes;
  std::size_t cellBound;
  std::size_t terminalBound;
  bool sameCells;
};

// What paysetup makes of a terminfo entry, as it reads it at start.
console::TerminalProfile profileOf(const std::string& term, const PaintMode& mode) {
  setenv("TERM", term.c_str(), 1);
  const console::TerminalSettings settings = console::readTerminalSettings();
  return console::chooseProfile(console::TerminalRequests{mode.charset, mode.colors}, {}, settings);
}

console::RenderOptions renderOptionsOf(const console::TerminalProfile& profile) {
  return console::RenderOptions{.colors = profile.colors,
                                .charset = profile.charset,
                                .lines = profile.lines,
                                .backColorErase = profile.backColorErase,
                                .abilities = profile.abilities};
}

std::string cellText(const testing_support::EmulatedTerminal& terminal, int row, int column) {
  const VTermScreenCell cell = terminal.cell(row, column);
  return std::to_string(cell.chars[0] == 0 ? U' ' : cell.chars[0]) +
         testing_support::describe(cell.fg) + testing_support::describe(cell.bg) +
         std::to_string(cell.attrs.bold) + std::to_string(cell.attrs.reverse);
}

// The paint from the start-up question to the main screen, with the entry's abilities and
// without them, in two emulators: true when both show exactly the same cells.
bool drawsTheSameCells(const console::RenderOptions& options, const console::Screen& question,
                       const console::Screen& model) {
  console::RenderOptions plainOptions = options;
  plainOptions.abilities = {};
  const TerminalEncoding decoding =
      options.charset == console::Charset::kUtf8 || options.charset == console::Charset::kAscii
          ? TerminalEncoding::kUtf8
          : TerminalEncoding::kOneBytePerCell;
  console::Renderer optimised(options);
  console::Renderer plain(plainOptions);
  testing_support::EmulatedTerminal optimisedTerminal(console::kRows, console::kColumns, decoding);
  testing_support::EmulatedTerminal plainTerminal(console::kRows, console::kColumns, decoding);
  for (const console::Screen* screen : {&question, &model}) {
    optimisedTerminal.feed(optimised.frame(*screen, false));
    plainTerminal.feed(plain.frame(*screen, false));
  }
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      if (cellText(optimisedTerminal, row, column) != cellText(plainTerminal, row, column)) {
        return false;
      }
    }
  }
  return true;
}

// The bytes from Enter after "OK" for a fixed time, within one second of the clock; the
// emulator reads UTF-8 or single bytes, so completeness is judged by the labels alone.
ModePaint paintInMode(const TerminalSession::Options& base, const std::string& term,
                      const PaintMode& mode, const console::Screen& question,
                      const console::Screen& model) {
  TerminalSession::Options options = base;
  options.argv = {PAYSETUP_PATH, "--charset=" + mode.charsetName, "--colors=" + mode.colorsName};
  options.environment = {{"TERM", term}};
  options.encoding =
      mode.charset == console::Charset::kCp437 || mode.charset == console::Charset::kLatin1
          ? TerminalEncoding::kOneBytePerCell
          : TerminalEncoding::kUtf8;
  TerminalSession session(options);
  settledFrame(session);
  session.type("OK");
  if (!session.waitForText("to continue OK")) {
    fail("paysetup did not echo the answer");
  }
  waitForFreshSecond(session);
  const auto clockChange = std::chrono::floor<std::chrono::seconds>(WallClock::now()) +
                           std::chrono::seconds{1} + kClockChange;
  const std::size_t before = session.bytesReceived();
  session.type(kEnter);
  pumpFor(session, kPaintTime);
  const std::string name = mode.charsetName + ", " + mode.colorsName + ", TERM=" + term;
  if (WallClock::now() >= clockChange) {
    fail("the clock changed while the main screen was painted in " + name);
  }
  if (!labelsInPlace(session, model)) {
    fail("the main screen did not appear in " + name);
  }
  const console::TerminalProfile profile = profileOf(term, mode);
  const ModePaint paint{session.bytesReceived() - before,
                        paintLowerBound(model, mode.charset, mode.colors),
                        terminalLowerBound(model, mode.charset, mode.colors, profile),
                        drawsTheSameCells(renderOptionsOf(profile), question, model)};
  session.type(kEsc);
  expectExit(session, "paysetup");
  return paint;
}

std::string ratio(std::size_t bytes, std::size_t bound) {
  return fixed(static_cast<double>(bytes) / static_cast<double>(bound), 3);
}

// Every mode against its terminal bound: the entry's abilities and the shortest SGRs
// leave only the moves and the colours in force from the question to differ.
constexpr double kModeTarget = 1.05;

void printPaintTable(const TerminalSession::Options& base, const console::Screen& question,
                     const console::Screen& model) {
  using console::Charset;
  using console::ColorMode;
  const std::vector<std::pair<std::string, Charset>> charsets = {{"utf8", Charset::kUtf8},
                                                                 {"cp437", Charset::kCp437},
                                                                 {"latin1", Charset::kLatin1},
                                                                 {"ascii", Charset::kAscii}};
  const std::vector<std::pair<std::string, ColorMode>> colorModes = {{"mono", ColorMode::kMono},
                                                                     {"8", ColorMode::k8},
                                                                     {"16", ColorMode::k16},
                                                                     {"256", ColorMode::k256},
                                                                     {"24bit", ColorMode::k24Bit}};
  std::vector<std::pair<std::string, PaintMode>> runs;
  for (const auto& [charsetName, charset] : charsets) {
    for (const auto& [colorsName, colors] : colorModes) {
      runs.push_back({"xterm-256color", {charsetName, charset, colorsName, colors}});
    }
  }
  for (const std::string term : {"screen", "linux"}) {
    for (const auto& [charsetName, charset] : charsets) {
      runs.push_back({term, {charsetName, charset, "16", ColorMode::k16}});
    }
  }
  std::cout << "\n| Main-screen paint after OK | TERM | Bytes | Per-cell bound | Bytes / per-cell "
               "| Terminal bound | Bytes / terminal | Same cells as without rep, ech, ... | "
               "Target | Result |\n"
            << "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n";
  for (const auto& [term, mode] : runs) {
    const ModePaint paint = paintInMode(base, term, mode, question, model);
    const bool met = paint.sameCells && static_cast<double>(paint.bytes) <=
                                            kModeTarget * static_cast<double>(paint.terminalBound);
    std::cout << "| " << mode.charsetName << ", " << mode.colorsName << " | " << term << " | "
              << paint.bytes << " | " << paint.cellBound << " | "
              << ratio(paint.bytes, paint.cellBound) << " | " << paint.terminalBound << " | "
              << ratio(paint.bytes, paint.terminalBound) << " | "
              << (paint.sameCells ? "yes" : "NO") << " | <= " << fixed(kModeTarget, 2) << " | "
              << (met ? "met" : "MISSED") << " |\n";
  }
}

// paysetup.exe under Wine with its keys from a pipe that stays open: the CPU its process
// uses while the menu waits, or why it was not measured. Wine's own server is not
// counted.
std::string wineWaitingCpu(const std::filesystem::path& directory) {
  if (std::string_view(WINE64_PATH).empty() || !std::filesystem::exists(WINDOWS_PAYSETUP_PATH) ||
      !std::filesystem::exists(WINE_PREFIX_PATH)) {
    return "not measured: no wine64, or no Windows build (ctest -R windows_programs_build)";
  }
  const std::filesystem::path fifo = directory / "keys";
  std::filesystem::remove(fifo);
  if (mkfifo(fifo.c_str(), 0600) != 0) {
    fail("cannot make a named pipe for the keys");
  }
  // Read and write: the program's end opens at once, and the pipe never ends.
  const int keys = open(fifo.c_str(), O_RDWR);
  TerminalSession::Options options;
  options.argv = {WINE64_PATH, WINDOWS_PAYSETUP_PATH};
  options.workingDirectory = directory;
  options.standardInputFile = fifo;
  options.environment = {{"WINEPREFIX", WINE_PREFIX_PATH},
                         {"WINEDEBUG", "-all"},
                         {"WINEDLLOVERRIDES", "mscoree,mshtml="},
                         {"HOME", std::filesystem::path(WINE_PREFIX_PATH).parent_path().string()}};
  TerminalSession session(options);
  const std::string ok = "OK\r";
  if (keys < 0 || write(keys, ok.data(), ok.size()) != static_cast<ssize_t>(ok.size()) ||
      !session.waitForText("Menu Options Added So Far :", milliseconds{60'000})) {
    fail("paysetup.exe did not reach its menu with keys from a pipe");
  }
  pumpFor(session, kSettleTime);
  const CpuUse before = cpuUse(session.pid());
  const auto start = SteadyClock::now();
  pumpFor(session, kWaitingTime);
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  const CpuUse after = cpuUse(session.pid());
  session.type("\x03");
  session.waitForExit(kTimeout);
  close(keys);
  return fixed(100 * (after.accountedSeconds - before.accountedSeconds) / seconds, 3) +
         " (utime+stime), " + fixed(100 * (after.runSeconds - before.runSeconds) / seconds, 4) +
         " (scheduler run time)";
}

int runBenchmarks() {
  const testing_support::TemporaryDirectory directory("paysetup-bench");
  const TerminalSession::Options editor = sessionOptions({PAYSETUP_PATH}, directory.path());
  const TerminalSession::Options dialog =
      sessionOptions({programOnPath("dialog"), "--msgbox", "hello", "10", "40"}, directory.path());

  const EditorFigures figures = measureEditorSession(editor);
  const std::size_t readerIdle = screenReaderIdleBytes(editor);

  const FirstFrame editorFirst = firstFrame(editor, "no\r");
  const FirstFrame dialogFirst = firstFrame(dialog, kEnter);
  // A program that prints one word and ends: what starting any program costs here.
  const TerminalSession::Options floor =
      sessionOptions({programOnPath("echo"), "hello"}, directory.path());
  const Frame floorFirst = settledFirstFrame(floor);
  if (editorFirst.text.find("Type 'OK' , in all caps, to continue") == std::string::npos ||
      dialogFirst.text.find("hello") == std::string::npos) {
    fail("a first frame is not the one expected");
  }
  // A terminal that never answers the probe: the start screen must not wait for it.
  TerminalSession::Options silent = editor;
  silent.answersQueries = false;
  std::vector<double> editorStarts;
  std::vector<double> silentStarts;
  std::vector<double> dialogStarts;
  std::vector<double> floorStarts;
  for (int run = 0; run < kStartRuns; ++run) {
    editorStarts.push_back(millisecondsToFrame(editor, editorFirst.frame));
    silentStarts.push_back(millisecondsToFrame(silent, editorFirst.frame));
    dialogStarts.push_back(millisecondsToFrame(dialog, dialogFirst.frame));
    floorStarts.push_back(millisecondsToFrame(floor, floorFirst));
  }
  const double editorStart = median(editorStarts);
  const double dialogStart = median(dialogStarts);
  const double floorStart = median(floorStarts);
  const double editorOwnStart = editorStart - floorStart;
  const double silentOwnStart = median(silentStarts) - floorStart;
  const double dialogOwnStart = dialogStart - floorStart;
  const long editorPeak = std::max(figures.peakKiB, editorFirst.peakKiB);

  const double paintRatio =
      static_cast<double>(figures.paintBytes) / static_cast<double>(figures.paintBound);
  const console::Screen model = modelMainScreen();
  const console::TerminalProfile xterm =
      profileOf("xterm", {"utf8", console::Charset::kUtf8, "16", console::ColorMode::k16});
  const std::size_t terminalBound =
      terminalLowerBound(model, console::Charset::kUtf8, console::ColorMode::k16, xterm);
  const double terminalRatio =
      static_cast<double>(figures.paintBytes) / static_cast<double>(terminalBound);
  const double systemCalls = systemCallsPerSecondWhileWaiting(editor, directory.path());
  const double downKey = instructionsPerScriptedDownKey(directory.path());
  const std::string none = "-";
  printTable({
      {"Main-screen paint after OK, bytes / lower bound",
       fixed(paintRatio, 3) + " (" + std::to_string(figures.paintBytes) + " / " +
           std::to_string(figures.paintBound) + ")",
       none, "<= 1.15", paintRatio <= 1.15},
      {"Main-screen paint after OK, bytes / terminal bound (xterm's rep, ech, bce, am, xenl)",
       fixed(terminalRatio, 3) + " (" + std::to_string(figures.paintBytes) + " / " +
           std::to_string(terminalBound) + ")",
       none, "<= 1.25", terminalRatio <= 1.25},
      {"Bytes per highlight move (" + std::to_string(kMoveBatches * kMovesPerBatch) +
           " moves, no clock change)",
       fixed(figures.moveBytes, 1), none, "<= 86", figures.moveBytes <= 86},
      {"Bytes per second (a clock tick) while the menu waits, cursor kept on the label (" +
           std::to_string(kWaitingTime.count()) + " s)",
       fixed(figures.waiting.bytesPerSecond, 1), none,
       "<= 3 + " + fixed(kWayToTheClockAndBack, 0) + " (to the clock and back)",
       figures.waiting.bytesPerSecond <= 3 + kWayToTheClockAndBack},
      {"Bytes while the menu waits with --screen-reader (" + std::to_string(kWaitingTime.count()) +
           " s)",
       std::to_string(readerIdle), none, "0", readerIdle == 0},
      {"System calls per second while the menu waits (strace, " +
           std::to_string(kSystemCallWindow.count()) + " s)",
       fixed(systemCalls, 1), none, "<= 3", systemCalls <= 3},
      {"Instructions per scripted Down key (callgrind, " + std::to_string(kScriptedDownKeys) +
           " keys)",
       fixed(downKey, 0), none,
       "<= 1/3 of " + fixed(kDownKeyInstructionsBefore, 0) + " before (" +
           fixed(kDownKeyInstructionsBefore / 3, 0) + ")",
       downKey * 3 <= kDownKeyInstructionsBefore},
      {"CPU while the menu waits, utime+stime, % of a core",
       fixed(figures.waiting.accountedCpuPercent, 3), none, "< 0.2",
       figures.waiting.accountedCpuPercent < 0.2},
      {"CPU while the menu waits, scheduler run time, % of a core",
       fixed(figures.waiting.runCpuPercent, 4), none, "< 0.2", figures.waiting.runCpuPercent < 0.2},
      {"Start to first complete frame, ms (median of " + std::to_string(kStartRuns) + ")",
       fixed(editorStart, 2), fixed(dialogStart, 2),
       "<= 1/3 of dialog's (" + fixed(dialogStart / 3, 2) + ")", editorStart * 3 <= dialogStart},
      {"The same, less starting any program (echo hello: " + fixed(floorStart, 2) + " ms)",
       fixed(editorOwnStart, 2), fixed(dialogOwnStart, 2),
       "<= 1/3 of dialog's (" + fixed(dialogOwnStart / 3, 2) + ")",
       editorOwnStart * 3 <= dialogOwnStart},
      {"The same at a terminal that never answers the probe", fixed(silentOwnStart, 2), none,
       "<= 1/3 of dialog's (" + fixed(dialogOwnStart / 3, 2) + ")",
       silentOwnStart * 3 <= dialogOwnStart},
      {"Peak resident memory (VmHWM), KiB", std::to_string(editorPeak),
       std::to_string(dialogFirst.peakKiB),
       "<= 2/3 of dialog's (" + std::to_string(dialogFirst.peakKiB * 2 / 3) + ")",
       editorPeak * 3 <= dialogFirst.peakKiB * 2},
  });
  printPaintTable(editor, modelQuestionScreen(), model);
  std::cout
      << "\nCPU while the menu waits, paysetup.exe under Wine, keys from a pipe, % of a core: "
      << wineWaitingCpu(directory.path()) << '\n';
  return 0;
}

}  // namespace

int main() {
  try {
    return runBenchmarks();
  } catch (const std::exception& error) {
    std::cerr << "paysetup_bench: " << error.what() << '\n';
    return 1;
  }
}
