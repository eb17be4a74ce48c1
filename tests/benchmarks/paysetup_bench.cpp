// paysetup measured as a whole program, the way an operator meets it: on a pseudo-terminal
// that plays a 16-colour xterm, beside its peers in the same run (an ncurses program that
// paints the same cells, `dialog --menu` and `whiptail --menu`). Every screen change is
// weighed against the least any program could have sent for it (screen_bound.h: worked
// out from the two screens' cells and the terminfo entry alone, its bytes checked on
// libvterm to paint the same cells); the terminal's mode switches are counted apart.
// Then the system calls and CPU while the menu waits, the instructions of a Down key at
// four session lengths (valgrind), start-up net of a static one-byte program, peak memory
// (with 10 and 100,000 keys, and for the largest --check), and the main screen's paint in
// each character set, colour mode and terminal. Last, where Wine and the Windows build
// are there, the CPU paysetup.exe uses at the menu with keys from a pipe.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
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

#include "console/screen/screen.h"
#include "tests/benchmarks/screen_bound.h"
#include "tests/support/main_screen_labels.h"
#include "tests/support/program_on_path.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/terminal_session.h"

extern char** environ;

namespace {

using testing_support::CursorState;
using testing_support::itemRow;
using testing_support::kItemCount;
using testing_support::labelIn;
using testing_support::TerminalEncoding;
using testing_support::TerminalSession;
using testing_support::hostkey::kDown;
using testing_support::hostkey::kEnter;
using testing_support::hostkey::kEsc;
using SteadyClock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;
using std::chrono::milliseconds;

constexpr int kStartRuns = 51;
constexpr int kMoves = 64;
constexpr std::chrono::seconds kWaitingTime{10};
// The clock shows the time of day in whole seconds: its text changes at the top of each.
// Late enough after a change for the clock's bytes to have arrived.
constexpr milliseconds kAfterClockChange{30};
// Output that still trickles in after a screen looks complete belongs to its frame.
constexpr milliseconds kTrailingOutput{50};
// A program that sends nothing for this long has finished its frame.
constexpr milliseconds kSettleTime{500};
// Within a session: a change is over once nothing came for this long.
constexpr milliseconds kQuietTime{200};
constexpr milliseconds kTimeout{10'000};
constexpr std::chrono::seconds kSystemCallWindow{5};
constexpr std::array<int, 4> kSessionLengths = {10, 100, 1'000, 10'000};
constexpr std::array<int, 2> kMemoryLengths = {10, 100'000};
// Measured before the renderer looked only at changed rows: (13,587,868 - 1,293,060) / 200.
constexpr double kDownKeyInstructionsBefore = 61'474;
// The largest file --check reads, all bare line ends: a problem on every line.
constexpr std::size_t kWorstCheckLines = 64 * 1024;
constexpr long kCheckMemoryTargetKiB = 4 * 1024;
// Every screen change within this of its bound.
constexpr double kBoundTarget = 1.05;
// What a tick adds when the cursor rests on the highlighted label rather than after the
// clock: the cursor saved (2), addressed to the clock (CUP, at most 7) in place of the
// backspace, and restored (2).
constexpr double kWayToTheClockAndBack = 2 + 7 - 1 + 2;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what);
}

std::string programOnPath(const std::string& name) {
  if (const std::optional<std::string> found = testing_support::programOnPath(name)) {
    return *found;
  }
  fail(name + " is not installed (tools/install-dependencies installs it)");
}

std::string fixed(double value, int decimals) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(decimals) << value;
  return out.str();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void pumpFor(TerminalSession& session, SteadyClock::duration length) {
  session.waitUntil([] { return false; }, std::chrono::ceil<milliseconds>(length));
}

// Feeds the output until nothing came for `quiet`.
void settle(TerminalSession& session, milliseconds quiet) {
  const auto deadline = SteadyClock::now() + kTimeout;
  for (;;) {
    const std::size_t bytes = session.bytesReceived();
    pumpFor(session, quiet);
    if (session.bytesReceived() == bytes) {
      return;
    }
    if (SteadyClock::now() > deadline) {
      fail("the program never stopped drawing");
    }
  }
}

// ---------------------------------------------------------------------------------------
// Screen changes against their bounds.

// The terminal a session plays, as the bound sees it.
struct Terminal {
  bench::TerminalTraits traits;
  bool utf8 = true;  // how the emulator reads the bytes
};

Terminal terminalOf(const std::string& term, bench::GlyphBytes glyphs) {
  // libvterm, the emulator of every session, repeats.
  return {bench::traitsOf(term, glyphs, true), glyphs != bench::GlyphBytes::kOneByte};
}

struct ChangeCost {
  std::size_t bytes = 0;
  std::size_t modeBytes = 0;   // mode switches (mouse, cursor, keypad), reported apart
  std::size_t probeBytes = 0;  // the terminal probe before the change, reported apart
  std::size_t bound = 0;
  bool boundPaintsTheSame = true;
  int changes = 0;

  void add(const ChangeCost& other) {
    bytes += other.bytes;
    modeBytes += other.modeBytes;
    probeBytes += other.probeBytes;
    bound += other.bound;
    boundPaintsTheSame = boundPaintsTheSame && other.boundPaintsTheSame;
    changes += other.changes;
  }
  [[nodiscard]] double ratio() const {
    return bound == 0 ? (bytes == modeBytes ? 1.0 : 99.0)
                      : static_cast<double>(bytes - modeBytes) / static_cast<double>(bound);
  }
  [[nodiscard]] bool met() const { return boundPaintsTheSame && ratio() <= kBoundTarget; }
};

// What the session's output from..to did to the screen, against the bound for the same
// change; the bound's own bytes are replayed after the same start to see that they paint
// the same cells.
ChangeCost costOf(const std::string& output, std::size_t from, std::size_t to,
                  const Terminal& terminal) {
  const std::string_view before = std::string_view(output).substr(0, from);
  const bench::TerminalState start = bench::stateAfter(before, terminal.utf8);
  const bench::TerminalState end =
      bench::stateAfter(std::string_view(output).substr(0, to), terminal.utf8);
  const std::string bound = bench::cheapestChange(start, end, terminal.traits);
  const bench::TerminalState replayed =
      bench::stateAfter(std::string(before) + bound, terminal.utf8);
  return {.bytes = to - from,
          .modeBytes = bench::modeSwitchBytes(std::string_view(output).substr(from, to - from)),
          .bound = bound.size(),
          .boundPaintsTheSame = bench::looksTheSame(replayed, end),
          .changes = 1};
}

// The cells of a screen for the ncurses peer (ncurses_painter.cpp).
void appendFrame(std::string& frames, const bench::TerminalState& state) {
  const auto colour = [](const VTermColor& c) -> std::int32_t {
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1;
  };
  for (const VTermScreenCell& cell : state.cells) {
    const std::int32_t fields[4] = {
        cell.chars[0] == 0 ? ' ' : static_cast<std::int32_t>(cell.chars[0]), colour(cell.fg),
        colour(cell.bg),
        (cell.attrs.bold != 0 ? 1 : 0) | (cell.attrs.underline != 0 ? 2 : 0) |
            (cell.attrs.blink != 0 ? 4 : 0) | (cell.attrs.reverse != 0 ? 8 : 0)};
    frames.append(reinterpret_cast<const char*>(fields), sizeof fields);
  }
}

// ---------------------------------------------------------------------------------------
// Processes: peak memory, CPU, start-up.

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

// A program run to its end with its standard input from a file and its output to
// /dev/null, in the directory: its peak resident memory in KiB. GNU time starts it and
// reports it: a child of this large process would count this one's pages from before
// its exec.
long peakKiBOfRun(std::vector<std::string> argv, const std::filesystem::path& input,
                  const std::filesystem::path& directory) {
  const std::filesystem::path report = directory / "peak-memory";
  argv.insert(argv.begin(), {programOnPath("time"), "-f", "%M", "-o", report.string()});
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<char*> arguments;
  for (std::string& argument : argv) {
    arguments.push_back(argument.data());
  }
  arguments.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, arguments.front(), &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) {
    fail("cannot run " + argv.back());
  }
  // The figure is the report's last line: a status other than 0 is told before it.
  std::string text = testing_support::fileContents(report).value_or("");
  while (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  const std::string last = text.substr(text.rfind('\n') + 1);
  if (last.empty() || last.find_first_not_of("0123456789") != std::string::npos) {
    fail("no peak memory for " + argv.back());
  }
  return std::stol(last);
}

// Everything the terminal shows, to recognise a frame when it appears again.
struct Frame {
  std::string text;
  CursorState cursor;
  std::vector<testing_support::CellView> cells;
};

Frame capture(const TerminalSession& session) {
  Frame frame{session.screenText(), session.cursor(), {}};
  for (int row = 1; row <= bench::kBoundRows; ++row) {
    for (int column = 1; column <= bench::kBoundColumns; ++column) {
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
  for (int row = 1; row <= bench::kBoundRows; ++row) {
    for (int column = 1; column <= bench::kBoundColumns; ++column) {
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

// From the program's execve to the read that completed its first frame: the harness's
// forks before it and its emulation after it are not the program's start-up.
double millisecondsToFrame(const TerminalSession::Options& options, const Frame& complete) {
  TerminalSession session(options);
  if (!session.waitUntil([&] { return shows(session, complete); }, kTimeout)) {
    fail(options.argv.front() + " did not show its first frame again");
  }
  return std::chrono::duration<double, std::milli>(session.lastOutputRead() - session.launchedAt())
      .count();
}

void expectExit(TerminalSession& session, const std::string& program) {
  const int status = session.waitForExit(kTimeout);
  if (status != 0) {
    fail(program + " ended with status " + std::to_string(status));
  }
}

// ---------------------------------------------------------------------------------------
// paysetup's session.

TerminalSession::Options xtermOptions(std::vector<std::string> argv,
                                      const std::filesystem::path& directory) {
  TerminalSession::Options options;
  options.argv = std::move(argv);
  options.workingDirectory = directory;
  // Plain xterm and no COLORTERM: the sixteen ANSI colours, no 24-bit colour.
  options.environment = {{"TERM", "xterm"}};
  return options;
}

TerminalSession::Options paysetupOptions(const std::filesystem::path& directory) {
  // xterm's terminfo entry gives 8 colours; the figures are those of 16.
  return xtermOptions({PAYSETUP_PATH, "--colors=16"}, directory);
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
  const auto next =
      std::chrono::floor<std::chrono::seconds>(now) + std::chrono::seconds{1} + kAfterClockChange;
  pumpFor(session, next - now);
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

struct SessionFigures {
  ChangeCost firstFrame;
  ChangeCost mainScreen;
  ChangeCost moves;
  ChangeCost tick;
  ChangeCost openEditor;
  ChangeCost closeEditor;
  ChangeCost optionDialogue;
  WaitingCost waiting{};
  long peakKiB = 0;
  std::string frames;  // the question, the main screen and each move's, for ncurses
};

// A session's measured steps: each change's bytes from the key that starts it.
class Steps {
 public:
  Steps(TerminalSession& session, Terminal terminal)
      : session_(session), terminal_(std::move(terminal)) {}

  // The change that `keys` make, over once `done` holds and nothing more came for a
  // moment (or, without `done`, once nothing came).
  ChangeCost change(std::string_view keys, const std::function<bool()>& done = {}) {
    const std::size_t from = session_.bytesReceived();
    session_.type(keys);
    if (done && !session_.waitUntil(done, kTimeout)) {
      fail("a screen did not come");
    }
    settle(session_, done ? kTrailingOutput : kQuietTime);
    return costOf(session_.received(), from, session_.bytesReceived(), terminal_);
  }
  ChangeCost since(std::size_t from) const {
    return costOf(session_.received(), from, session_.bytesReceived(), terminal_);
  }
  // The first frame with the terminal probe that opens it apart: a question, not
  // painting. The bound starts from what the probe leaves, whose cells the frame must
  // paint over.
  ChangeCost firstFrame() const {
    const std::string& output = session_.received();
    const std::size_t probe = bench::probeBytes(output);
    if (!bench::looksTheSame(
            bench::stateAfter(output, terminal_.utf8),
            bench::stateAfter(std::string_view(output).substr(probe), terminal_.utf8))) {
      fail("the first frame leaves cells of the terminal probe");
    }
    ChangeCost cost = since(probe);
    cost.probeBytes = probe;
    return cost;
  }
  [[nodiscard]] bench::TerminalState state() const {
    return bench::stateAfter(session_.received(), terminal_.utf8);
  }

 private:
  TerminalSession& session_;
  Terminal terminal_;
};

SessionFigures measurePaysetupSession(const TerminalSession::Options& options) {
  SessionFigures figures;
  TerminalSession session(options);
  Steps steps(session, terminalOf("xterm", bench::GlyphBytes::kUtf8));
  settledFrame(session);
  figures.firstFrame = steps.firstFrame();
  steps.change("OK", [&] { return session.rowText(4).find("continue OK") != std::string::npos; });
  appendFrame(figures.frames, steps.state());
  waitForFreshSecond(session);
  figures.mainScreen = steps.change(kEnter, [&] {
    return session.rowText(itemRow(kItemCount)).find("Exit (Quit and Save)") != std::string::npos;
  });
  appendFrame(figures.frames, steps.state());
  // The first Down only highlights item 1: nothing was highlighted before.
  int item = 0;
  for (int move = 0; move <= kMoves; ++move) {
    const int next = item % kItemCount + 1;
    const ChangeCost cost = steps.change(kDown, [&] {
      return labelIn(session, next, console::kLightGrey) &&
             (item == 0 || labelIn(session, item, console::kBlue));
    });
    if (item != 0) {
      figures.moves.add(cost);
      appendFrame(figures.frames, steps.state());
    }
    item = next;
  }
  waitForFreshSecond(session);
  const std::u32string clock = clockText(session);
  const std::size_t beforeTick = session.bytesReceived();
  if (!session.waitUntil([&] { return clockText(session) != clock; }, milliseconds{2'000})) {
    fail("the clock did not tick");
  }
  pumpFor(session, kTrailingOutput);
  figures.tick = steps.since(beforeTick);
  figures.waiting = waitingCost(session);
  // Item 1 is highlighted again: its editor opens, takes a name and closes.
  waitForFreshSecond(session);
  figures.openEditor = steps.change(kEnter);
  steps.change("X");
  figures.closeEditor = steps.change(kEnter);
  for (item = 1; item < 15; ++item) {
    steps.change(kDown);
  }
  waitForFreshSecond(session);
  figures.optionDialogue = steps.change(kEnter);
  figures.peakKiB = peakResidentKiB(session.pid());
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

// ---------------------------------------------------------------------------------------
// The peers.

struct PeerFigures {
  std::size_t firstFrameBytes = 0;
  double bytesPerMove = 0;
  std::size_t mainScreenBytes = 0;  // ncurses only
  long peakKiB = 0;
  Frame first;
};

// dialog's and whiptail's menu of sixteen items, the highlight moved 64 times, down to
// the last item and up again. Their keypad mode makes the arrows ESC O B and ESC O A.
PeerFigures measureMenuPeer(const TerminalSession::Options& options) {
  PeerFigures figures;
  TerminalSession session(options);
  figures.first = settledFrame(session);
  figures.firstFrameBytes = session.bytesReceived();
  const std::size_t before = session.bytesReceived();
  int item = 1;
  int step = 1;
  for (int move = 0; move < kMoves; ++move) {
    if (item + step < 1 || item + step > kItemCount) {
      step = -step;
    }
    item += step;
    session.type(step > 0 ? "\x1bOB" : "\x1bOA");
    settle(session, kTrailingOutput);
  }
  figures.bytesPerMove = static_cast<double>(session.bytesReceived() - before) / kMoves;
  figures.peakKiB = peakResidentKiB(session.pid());
  return figures;
}

std::vector<std::string> menuArguments(const std::string& program) {
  std::vector<std::string> argv = {programOnPath(program), "--menu", "Choose", "24", "60", "16"};
  for (int item = 1; item <= kItemCount; ++item) {
    argv.push_back(std::to_string(item));
    argv.push_back("Setting number " + std::to_string(item));
  }
  return argv;
}

// The ncurses program painting paysetup's own screens: the question, the main screen
// and the 64 moves, one frame a key.
PeerFigures measureNcursesPeer(const std::string& frames, const std::filesystem::path& directory) {
  const std::filesystem::path file = directory / "frames";
  std::ofstream(file, std::ios::binary) << frames;
  TerminalSession::Options options;
  options.argv = {NCURSES_PAINTER_PATH, file.string()};
  options.workingDirectory = directory;
  // The entry of a 16-colour xterm, so that ncurses can paint the bright colours.
  options.environment = {{"TERM", "xterm-16color"}};
  PeerFigures figures;
  TerminalSession session(options);
  figures.first = settledFrame(session);
  figures.firstFrameBytes = session.bytesReceived();
  std::size_t start = session.bytesReceived();
  session.type(" ");
  settle(session, kQuietTime);
  figures.mainScreenBytes = session.bytesReceived() - start;
  start = session.bytesReceived();
  for (int move = 0; move < kMoves; ++move) {
    session.type(" ");
    settle(session, kTrailingOutput);
  }
  figures.bytesPerMove = static_cast<double>(session.bytesReceived() - start) / kMoves;
  figures.peakKiB = peakResidentKiB(session.pid());
  return figures;
}

// ---------------------------------------------------------------------------------------
// Figures of paysetup alone.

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

std::string downKeys(int count) {
  std::string keys = "OK" + std::string(kEnter);
  for (int key = 0; key < count; ++key) {
    keys += kDown;
  }
  return keys + std::string(kEsc);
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

// A Down key at the menu, in a session of `count` of them: the run with the keys less
// the run without them, per key.
double instructionsPerDownKey(const std::filesystem::path& directory, int count) {
  const double without = callgrindInstructions(directory, downKeys(0));
  const double with = callgrindInstructions(directory, downKeys(count));
  return (with - without) / count;
}

long peakKiBWithKeys(const std::filesystem::path& directory, int count) {
  const std::filesystem::path keyFile = directory / "memory-keys";
  std::ofstream(keyFile, std::ios::binary) << downKeys(count);
  setenv("TERM", "xterm", 1);
  return peakKiBOfRun({PAYSETUP_PATH, "--colors=16"}, keyFile, directory);
}

long peakKiBOfWorstCheck(const std::filesystem::path& directory) {
  const std::filesystem::path file = directory / "bare.cnf";
  std::ofstream(file, std::ios::binary) << std::string(kWorstCheckLines, '\n');
  return peakKiBOfRun({PAYSETUP_PATH, "--check=" + file.string()}, "/dev/null", directory);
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

// ---------------------------------------------------------------------------------------
// Tables.

// A Markdown table, so that it can go into the README as it stands.
void printTable(const std::vector<std::vector<std::string>>& lines) {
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

std::string result(bool met) {
  return met ? "met" : "MISSED";
}

std::string perChange(std::size_t total, int changes) {
  return changes <= 1 ? std::to_string(total) : fixed(static_cast<double>(total) / changes, 1);
}

// A screen change's row: paysetup's bytes (its mode switches apart), the bound, the
// ratio, the peers' bytes for it.
std::vector<std::string> changeRow(const std::string& name, const ChangeCost& cost,
                                   const std::string& ncurses, const std::string& dialog,
                                   const std::string& whiptail) {
  std::string bytes = perChange(cost.bytes - cost.modeBytes, cost.changes);
  std::vector<std::string> apart;
  if (cost.modeBytes > 0) {
    apart.push_back("+" + std::to_string(cost.modeBytes) + " modes");
  }
  if (cost.probeBytes > 0) {
    apart.push_back("+" + std::to_string(cost.probeBytes) + " probe");
  }
  for (std::size_t i = 0; i < apart.size(); ++i) {
    bytes += (i == 0 ? " (" : ", ") + apart[i] + (i + 1 == apart.size() ? ")" : "");
  }
  return {name,
          bytes,
          perChange(cost.bound, cost.changes) + (cost.boundPaintsTheSame ? "" : " (NOT the same)"),
          fixed(cost.ratio(), 3),
          ncurses,
          dialog,
          whiptail,
          "<= " + fixed(kBoundTarget, 2),
          result(cost.met())};
}

struct PaintMode {
  std::string charsetName;
  bench::GlyphBytes glyphs;
  std::string colorsName;
};

// The main screen's paint after OK in a mode, against its bound.
ChangeCost paintInMode(const std::filesystem::path& directory, const std::string& term,
                       const PaintMode& mode) {
  TerminalSession::Options options;
  options.argv = {PAYSETUP_PATH, "--charset=" + mode.charsetName, "--colors=" + mode.colorsName};
  options.workingDirectory = directory;
  options.environment = {{"TERM", term}};
  options.encoding = mode.glyphs == bench::GlyphBytes::kOneByte ? TerminalEncoding::kOneBytePerCell
                                                                : TerminalEncoding::kUtf8;
  TerminalSession session(options);
  Steps steps(session, terminalOf(term, mode.glyphs));
  settledFrame(session);
  steps.change("OK");
  waitForFreshSecond(session);
  const ChangeCost cost = steps.change(kEnter, [&] {
    return session.rowText(itemRow(kItemCount)).find("Exit (Quit and Save)") != std::string::npos;
  });
  session.type(kEsc);
  expectExit(session, "paysetup");
  return cost;
}

void printPaintTable(const std::filesystem::path& directory) {
  using bench::GlyphBytes;
  const std::vector<std::pair<std::string, GlyphBytes>> charsets = {
      {"utf8", GlyphBytes::kUtf8},
      {"cp437", GlyphBytes::kOneByte},
      {"latin1", GlyphBytes::kOneByte},
      {"ascii", GlyphBytes::kSevenBit}};
  std::vector<std::pair<std::string, PaintMode>> runs;
  for (const auto& [charsetName, glyphs] : charsets) {
    for (const std::string colors : {"mono", "8", "16", "256", "24bit"}) {
      runs.push_back({"xterm-256color", {charsetName, glyphs, colors}});
    }
  }
  for (const std::string term : {"screen", "linux", "putty", "ansi"}) {
    for (const auto& [charsetName, glyphs] : charsets) {
      runs.push_back({term, {charsetName, glyphs, term == "ansi" ? "8" : "16"}});
    }
  }
  std::vector<std::vector<std::string>> lines = {
      {"Main-screen paint after OK", "TERM", "Bytes", "Mode switches", "Bound", "Ratio",
       "Bound paints the same cells", "Target", "Result"}};
  for (const auto& [term, mode] : runs) {
    const ChangeCost cost = paintInMode(directory, term, mode);
    lines.push_back({mode.charsetName + ", " + mode.colorsName, term,
                     std::to_string(cost.bytes - cost.modeBytes), std::to_string(cost.modeBytes),
                     std::to_string(cost.bound), fixed(cost.ratio(), 3),
                     cost.boundPaintsTheSame ? "yes" : "NO", "<= " + fixed(kBoundTarget, 2),
                     result(cost.met())});
  }
  std::cout << '\n';
  printTable(lines);
}

int runBenchmarks() {
  const testing_support::TemporaryDirectory directory("paysetup-bench");
  const TerminalSession::Options editor = paysetupOptions(directory.path());
  const TerminalSession::Options dialog = xtermOptions(menuArguments("dialog"), directory.path());
  const TerminalSession::Options whiptail =
      xtermOptions(menuArguments("whiptail"), directory.path());
  const TerminalSession::Options floor = xtermOptions({ONE_BYTE_PATH}, directory.path());

  const SessionFigures figures = measurePaysetupSession(editor);
  const std::size_t readerIdle = screenReaderIdleBytes(editor);
  const PeerFigures ncursesPeer = measureNcursesPeer(figures.frames, directory.path());
  const PeerFigures dialogPeer = measureMenuPeer(dialog);
  const PeerFigures whiptailPeer = measureMenuPeer(whiptail);

  Frame editorFirst;
  {
    TerminalSession session(editor);
    editorFirst = settledFrame(session);
  }
  Frame floorFirst;
  {
    TerminalSession session(floor);
    floorFirst = settledFrame(session);
  }
  // A terminal that never answers the probe: the start screen must not wait for it.
  TerminalSession::Options silent = editor;
  silent.answersQueries = false;
  std::vector<double> editorStarts;
  std::vector<double> silentStarts;
  std::vector<double> dialogStarts;
  std::vector<double> whiptailStarts;
  std::vector<double> floorStarts;
  for (int run = 0; run < kStartRuns; ++run) {
    editorStarts.push_back(millisecondsToFrame(editor, editorFirst));
    silentStarts.push_back(millisecondsToFrame(silent, editorFirst));
    dialogStarts.push_back(millisecondsToFrame(dialog, dialogPeer.first));
    whiptailStarts.push_back(millisecondsToFrame(whiptail, whiptailPeer.first));
    floorStarts.push_back(millisecondsToFrame(floor, floorFirst));
  }
  const double floorStart = median(floorStarts);
  const double editorStart = median(editorStarts) - floorStart;
  const double silentStart = median(silentStarts) - floorStart;
  const double dialogStart = median(dialogStarts) - floorStart;
  const double whiptailStart = median(whiptailStarts) - floorStart;

  const double systemCalls = systemCallsPerSecondWhileWaiting(editor, directory.path());
  std::vector<double> perKey;
  for (const int length : kSessionLengths) {
    perKey.push_back(instructionsPerDownKey(directory.path(), length));
  }
  std::vector<long> memory;
  for (const int length : kMemoryLengths) {
    memory.push_back(peakKiBWithKeys(directory.path(), length));
  }
  const long checkMemory = peakKiBOfWorstCheck(directory.path());

  const std::string none = "-";
  const auto bytes = [](std::size_t count) { return std::to_string(count); };
  std::vector<std::vector<std::string>> changes = {
      {"Screen change (TERM=xterm, 16 colours)", "paysetup, bytes", "Bound", "Ratio", "ncurses",
       "dialog --menu", "whiptail --menu", "Target", "Result"},
      changeRow("First frame", figures.firstFrame, bytes(ncursesPeer.firstFrameBytes),
                bytes(dialogPeer.firstFrameBytes), bytes(whiptailPeer.firstFrameBytes)),
      changeRow("Main screen after OK", figures.mainScreen, bytes(ncursesPeer.mainScreenBytes),
                none, none),
      changeRow("Highlight move (per move, " + std::to_string(kMoves) + ")", figures.moves,
                fixed(ncursesPeer.bytesPerMove, 1), fixed(dialogPeer.bytesPerMove, 1),
                fixed(whiptailPeer.bytesPerMove, 1)),
      changeRow("Clock tick", figures.tick, none, none, none),
      changeRow("Opening an editor", figures.openEditor, none, none, none),
      changeRow("Closing an editor", figures.closeEditor, none, none, none),
      changeRow("Opening the option dialogue", figures.optionDialogue, none, none, none),
  };
  printTable(changes);

  std::vector<std::vector<std::string>> others = {
      {"Figure", "paysetup", "ncurses", "dialog --menu", "whiptail --menu", "Target", "Result"},
      {"Bytes per second (a clock tick) while the menu waits, cursor kept on the label (" +
           std::to_string(kWaitingTime.count()) + " s)",
       fixed(figures.waiting.bytesPerSecond, 1), none, none, none,
       "<= 3 + " + fixed(kWayToTheClockAndBack, 0) + " (to the clock and back)",
       result(figures.waiting.bytesPerSecond <= 3 + kWayToTheClockAndBack)},
      {"Bytes while the menu waits with --screen-reader (" + std::to_string(kWaitingTime.count()) +
           " s)",
       std::to_string(readerIdle), none, none, none, "0", result(readerIdle == 0)},
      {"System calls per second while the menu waits (strace, " +
           std::to_string(kSystemCallWindow.count()) + " s)",
       fixed(systemCalls, 1), none, none, none, "<= 3", result(systemCalls <= 3)},
      {"CPU while the menu waits, utime+stime, % of a core",
       fixed(figures.waiting.accountedCpuPercent, 3), none, none, none, "< 0.2",
       result(figures.waiting.accountedCpuPercent < 0.2)},
      {"CPU while the menu waits, scheduler run time, % of a core",
       fixed(figures.waiting.runCpuPercent, 4), none, none, none, "< 0.2",
       result(figures.waiting.runCpuPercent < 0.2)},
  };
  for (std::size_t i = 0; i < kSessionLengths.size(); ++i) {
    others.push_back(
        {"Instructions per Down key (callgrind, " + std::to_string(kSessionLengths[i]) + " keys)",
         fixed(perKey[i], 0), none, none, none,
         "<= 1/3 of " + fixed(kDownKeyInstructionsBefore, 0) + " before (" +
             fixed(kDownKeyInstructionsBefore / 3, 0) + ")",
         result(perKey[i] * 3 <= kDownKeyInstructionsBefore)});
  }
  others.push_back(
      {"From execve to the first complete frame, ms, less a static one-byte program's (" +
           fixed(floorStart, 2) + " ms; median of " + std::to_string(kStartRuns) + ")",
       fixed(editorStart, 2), none, fixed(dialogStart, 2), fixed(whiptailStart, 2),
       "<= 0.2 of dialog's (" + fixed(dialogStart * 0.2, 2) + ")",
       result(editorStart <= dialogStart * 0.2)});
  others.push_back({"The same at a terminal that never answers the probe", fixed(silentStart, 2),
                    none, fixed(dialogStart, 2), fixed(whiptailStart, 2),
                    "<= 0.2 of dialog's (" + fixed(dialogStart * 0.2, 2) + ")",
                    result(silentStart <= dialogStart * 0.2)});
  others.push_back({"Peak resident memory at the menu (VmHWM), KiB",
                    std::to_string(figures.peakKiB), std::to_string(ncursesPeer.peakKiB),
                    std::to_string(dialogPeer.peakKiB), std::to_string(whiptailPeer.peakKiB),
                    "<= 2/3 of dialog's (" + std::to_string(dialogPeer.peakKiB * 2 / 3) + ")",
                    result(figures.peakKiB * 3 <= dialogPeer.peakKiB * 2)});
  for (std::size_t i = 0; i < kMemoryLengths.size(); ++i) {
    others.push_back({"Peak resident memory, " + std::to_string(kMemoryLengths[i]) +
                          " Down keys from a file, KiB",
                      std::to_string(memory[i]), none, none, none,
                      "<= 2/3 of dialog's (" + std::to_string(dialogPeer.peakKiB * 2 / 3) + ")",
                      result(memory[i] * 3 <= dialogPeer.peakKiB * 2)});
  }
  others.push_back({"Peak resident memory, --check of " + std::to_string(kWorstCheckLines) +
                        " bare line ends, KiB",
                    std::to_string(checkMemory), none, none, none,
                    "<= " + std::to_string(kCheckMemoryTargetKiB),
                    result(checkMemory <= kCheckMemoryTargetKiB)});
  std::cout << '\n';
  printTable(others);
  printPaintTable(directory.path());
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
