// A real program on a pseudo-terminal whose output feeds a terminal emulator (libvterm), so
// end-to-end tests read the screen a user would see, type keys, resize the window and send
// signals.
//
// The program runs the way a job-control shell would start it: a small session leader owns
// the terminal and the program is the foreground process group, so terminal signals and
// stopping with SIGTSTP behave as they do at a real shell prompt.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/emulated_terminal.h"
#include "tests/support/terminal_level.h"

namespace testing_support {

// The bytes a terminal sends for keys, to type into a session.
namespace hostkey {
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEsc = "\x1b";
}  // namespace hostkey

// Colours read back are console colour numbers, kDefaultColour or kOtherColour
// (emulated_terminal.h).
struct CellView {
  char32_t glyph = U' ';
  int foreground = kDefaultColour;
  int background = kDefaultColour;

  bool operator==(const CellView&) const = default;
};
std::ostream& operator<<(std::ostream& out, const CellView& cell);

struct CursorState {
  int row = 1;
  int column = 1;
  bool visible = true;

  bool operator==(const CursorState&) const = default;
};
std::ostream& operator<<(std::ostream& out, const CursorState& cursor);

// Empty when the two agree in c_iflag, c_oflag, c_cflag, c_lflag and c_cc; otherwise one
// line per differing field, for a test's failure message.
std::string termiosDifferences(const termios& expected, const termios& actual);

class TerminalSession {
 public:
  // waitForExit's answer when the program is still running at the timeout.
  static constexpr int kStillRunning = -1;

  struct Options {
    std::vector<std::string> argv;  // program path, then its arguments
    std::filesystem::path workingDirectory;
    int rows = 25;
    int columns = 80;
    // Added to (or replacing) the program's whole environment: TERM=xterm-256color and
    // LANG=C.UTF-8.
    std::vector<std::pair<std::string, std::string>> environment;
    // Standard input from this file instead of the terminal.
    std::optional<std::filesystem::path> standardInputFile;
    // Standard error to a pipe, read by standardError(), instead of the terminal.
    bool captureStandardError = false;
    TerminalEncoding encoding = TerminalEncoding::kUtf8;
    // A terminal that never answers a question (the cursor's place, its attributes).
    bool answersQueries = true;
    // A terminal that says it is more than it is (terminal_level.h).
    TerminalLevel level = TerminalLevel::kFull;
  };

  // Starts the program; throws std::system_error when it cannot be started (a bad
  // working directory, input file or program path).
  explicit TerminalSession(const Options& options);
  ~TerminalSession();  // kills the program if it is still running
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Sends bytes as keys, in one write as far as the terminal takes them.
  void type(std::string_view bytes);

  // Feeds the program's output to the screen until pred() holds or the timeout passes;
  // returns pred()'s last value.
  bool waitUntil(const std::function<bool()>& pred,
                 std::chrono::milliseconds timeout = std::chrono::seconds{5});
  // The text within one row of the screen.
  bool waitForText(std::string_view utf8,
                   std::chrono::milliseconds timeout = std::chrono::seconds{5});
  // Exit status, 128 + signal when a signal ended the program, or kStillRunning. All the
  // output the program wrote is on the screen once it has ended.
  int waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds{5});

  // Rows and columns are 1-based. A row's text has all its cells, blanks as spaces.
  [[nodiscard]] std::string rowText(int row) const;
  [[nodiscard]] std::string screenText() const;  // every row, each ended by '\n'
  [[nodiscard]] CellView cell(int row, int column) const;
  // Whether the cell shows in reverse video: a terminal without colours' highlight.
  [[nodiscard]] bool reverseVideo(int row, int column) const;
  [[nodiscard]] CursorState cursor() const;

  // Sets the window size; the kernel tells the program with SIGWINCH.
  void resize(int rows, int columns);
  void sendSignal(int signal);
  // Closes the terminal from our side, as a window that is closed or a connection that
  // drops: the program sees a hang-up. Its screen is no longer read, nor can keys be
  // typed or the settings read.
  void hangUp();
  // Suspends the terminal's output (tcflow TCOOFF), as a terminal that stopped reading
  // does: from now on every write of the program waits.
  void stopOutput();
  // Feeds bytes to the emulator as though the program had written them, so that a test
  // can spoil what the screen shows and see the program paint it again.
  void feedScreen(std::string_view bytes);

  // As of the last wait, type() or sendSignal(); stopped by SIGTSTP or SIGSTOP until it
  // continues.
  [[nodiscard]] bool running() const;
  [[nodiscard]] bool stopped() const;
  [[nodiscard]] pid_t pid() const;

  // The terminal's settings now, and before the program started (cooked mode: echo,
  // canonical input, signal keys, CR to NL on input, NL to CR LF on output).
  [[nodiscard]] termios terminalSettings() const;
  [[nodiscard]] termios initialSettings() const;

  [[nodiscard]] std::size_t bytesReceived() const;  // all the program's terminal output
  // For timing start-up: when the program was handed to execve, and when the last of its
  // bytes so far were read, before the emulator took them. Both leave out this harness's
  // own work.
  [[nodiscard]] std::chrono::steady_clock::time_point launchedAt() const;
  [[nodiscard]] std::chrono::steady_clock::time_point lastOutputRead() const;
  // The same bytes as they came, for a test of what reached the terminal beyond what
  // the emulator shows (raw code page 437, the SGR forms used).
  [[nodiscard]] std::string received() const;
  [[nodiscard]] std::string standardError() const;  // with captureStandardError
  [[nodiscard]] int bellCount() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// The options that start program with arguments in workingDirectory, on the terminal
// the Options default to.
[[nodiscard]] TerminalSession::Options startIn(const std::filesystem::path& workingDirectory,
                                               std::string program,
                                               std::vector<std::string> arguments = {});

}  // namespace testing_support
