/*
 * Runs a program on a pseudo-terminal and keeps an emulated screen of what it prints. The
 * constructor opens the terminal and forks a session leader, which starts the program and reports
 * its pid and each wait status through a pipe. No thread reads in the background: calls such as
 * waitUntil(), type() and resize() run pump(), which collects output, standard error and events,
 * so the getters show the state as of the last such call. Terminal bytes go through the filter
 * into the emulator, whose replies can go back as input. Destruction kills a program still running
 * and reaps the leader.
 */
#include "tests/support/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "console/base/cp437.h"
#include "tests/support/target_emulator.h"

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long type() waits for the terminal to take keys that the program does not read.
constexpr milliseconds kTypingTimeout{5000};

// Has to follow the failed call directly, since a later call may change errno.
[[noreturn]] void throwErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Owns one descriptor, with -1 for none. A move leaves -1 behind, so each descriptor is closed
// once.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    // Closes the old descriptor first; the swap then hands the resulting -1 to other.
    reset();
    std::swap(fd_, other.fd_);
    return *this;
  }

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool open() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) {
      ::close(fd_);
      // The number may soon belong to another file, so a second reset() must not close it again.
      fd_ = -1;
    }
  }

 private:
  int fd_ = -1;
};

// A default Pipe has both ends at -1, which startProcesses() relies on when standard error is not
// captured.
struct Pipe {
  FileDescriptor readEnd, writeEnd;
};

// The moment the program is handed to execve, written by the child that runs it into a
// page the session shares: start-up is timed from there, so that forking this (large)
// process and its session leader stays out of the figure.
class LaunchClock {
 public:
  // MAP_SHARED keeps this one page common to parent and children across fork. In ordinary memory
  // the child's store would land in its own copy.
  LaunchClock()
      : shared_(::mmap(nullptr, sizeof(Ticks), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                       -1, 0)) {
    if (shared_ == MAP_FAILED) {
      throwErrno("mmap");
    }
    // Until a child marks the launch, marked() returns the clock's epoch.
    ticks()->store(0);
  }
  ~LaunchClock() { ::munmap(shared_, sizeof(Ticks)); }
  LaunchClock(const LaunchClock&) = delete;
  LaunchClock& operator=(const LaunchClock&) = delete;

  void markNow() { ticks()->store(Clock::now().time_since_epoch().count()); }
  [[nodiscard]] Clock::time_point marked() const {
    return Clock::time_point(Clock::duration(ticks()->load()));
  }

 private:
  using Ticks = std::atomic<Clock::rep>;
  // Lock-free also matters between processes: a lock kept in private memory would not be shared
  // with the child.
  static_assert(Ticks::is_always_lock_free, "a child writes it between fork and exec");
  [[nodiscard]] Ticks* ticks() const { return static_cast<Ticks*>(shared_); }

  void* shared_;
};

Pipe makePipe() {
  std::array<int, 2> ends{};
  // Close-on-exec is what makes the failure pipe end when execve succeeds, the sign
  // startProcesses() waits for.
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
    throwErrno("pipe2");
  }
  Pipe result;
  result.readEnd = FileDescriptor(ends[0]);
  result.writeEnd = FileDescriptor(ends[1]);
  return result;
}

void setNonBlocking(int fd) {
  // F_SETFL replaces the status flags, so the present ones are read first and kept.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    throwErrno("fcntl O_NONBLOCK");
  }
}

// Appends what a non-blocking pipe holds now; closes our end once every writer has closed
// theirs.
void drainPipe(FileDescriptor& pipe, std::string& into) {
  std::array<char, 4096> buffer{};
  // A pipe that was never opened or has already ended skips the loop, so callers need not check.
  while (pipe.open()) {
    const ssize_t got = ::read(pipe.get(), buffer.data(), buffer.size());
    if (got > 0) {
      into.append(buffer.data(), static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && errno == EAGAIN) {
      // Empty for now, but a writer remains, so the pipe stays open for the next call.
      return;
    } else {
      pipe.reset();
    }
  }
}

// What went wrong in the forked processes before the program was running.
enum class StartStage : int { kSession, kWorkingDirectory, kStandardInput, kExecute };
// Sent as raw bytes between copies of the same process image, so both sides agree on its layout.
// The reader takes only a record of full size.
struct StartFailure {
  StartStage stage;
  int error;
};

// Everything the forked processes need, prepared before the fork: after it they may only
// make async-signal-safe calls.
struct LaunchPlan {
  // The pointers lead into strings owned by startProcesses(), which stay valid in the children
  // because fork copies them.
  std::vector<char*> argv;
  std::vector<char*> emulatedArgv;  // the target emulator, then argv; empty without one
  std::vector<char*> environment;
  const char* workingDirectory;
  const char* standardInputFile;  // null: the terminal
  // Bare numbers: startProcesses() keeps ownership, and the children close their own copies.
  int slave;
  int events;
  int failures;
  int standardError;  // -1: the terminal
  LaunchClock* launch;
};

// Goes on after a partial write or EINTR and gives up silently on any other error, so a caller
// cannot tell whether all was written.
void writeAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

// errno is copied before the write can change it. _exit() skips the exit handlers and buffered
// output inherited from the test process, which exit() would run and flush a second time.
[[noreturn]] void failStart(const LaunchPlan& plan, StartStage stage) {
  const StartFailure failure{stage, errno};
  writeAll(plan.failures, &failure, sizeof failure);
  ::_exit(127);
}

// Sorts the descriptors to keep and closes the gaps between them. For {5, 9, 7, -1} it skips -1,
// closes 3 to 4, 6 and 8, then everything from 10 up. Descriptors 0 to 2 are left alone.
void closeAllExcept(std::array<int, 4> keep) {
  std::sort(keep.begin(), keep.end());
  unsigned first = 3;
  for (const int fd : keep) {
    // Skips -1, the standard descriptors and duplicates, which all lie below first by now.
    if (fd >= static_cast<int>(first)) {
      // When fd equals first there is no gap, and the range would end before it begins.
      if (fd > static_cast<int>(first)) {
        ::close_range(first, static_cast<unsigned>(fd) - 1, 0);
      }
      first = static_cast<unsigned>(fd) + 1;
    }
  }
  ::close_range(first, ~0U, 0);
}

// Ignored signals and the signal mask survive execve, so without this the program would start with
// the leader's ignored SIGHUP and whatever the test process blocks. The calls for SIGKILL and
// SIGSTOP fail, which does no harm.
void restoreDefaultSignals() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    ::sigaction(signal, &standard, nullptr);
  }
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Takes the terminal for the program's own process group, as a shell gives it to a job.
void becomeForegroundJob(int terminal) {
  // After setpgid() this process is in a background group, where tcsetpgrp() raises SIGTTOU and
  // would stop it. Ignoring the signal lets the call go through.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGTTOU, &ignore, nullptr);
  ::setpgid(0, 0);
  ::tcsetpgrp(terminal, ::getpid());
}

// Runs in the vfork child. Memory is shared with the waiting leader, but the descriptor table is
// not, so the closes and dup2 calls here leave the leader's descriptors alone. The failure pipe
// stays open until execve closes it or failStart() has used it.
[[noreturn]] void runProgram(const LaunchPlan& plan) {
  ::close(plan.events);
  // Has to come before the signals are reset, which also undoes the ignoring of SIGTTOU set in
  // here.
  becomeForegroundJob(plan.slave);
  restoreDefaultSignals();
  // A program that ends on a signal that dumps core leaves no core in the test's folder.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  // Comes before the open and the execve, so a relative input file or program path is taken from
  // the working directory.
  if (::chdir(plan.workingDirectory) != 0) {
    failStart(plan, StartStage::kWorkingDirectory);
  }
  int input = plan.slave;
  if (plan.standardInputFile != nullptr) {
    input = ::open(plan.standardInputFile, O_RDONLY);
    if (input < 0) {
      failStart(plan, StartStage::kStandardInput);
    }
  }
  // The copies that dup2 makes do not inherit close-on-exec, so the program keeps them although
  // the slave was opened with that flag.
  const int error = plan.standardError >= 0 ? plan.standardError : plan.slave;
  ::dup2(input, STDIN_FILENO);
  ::dup2(plan.slave, STDOUT_FILENO);
  ::dup2(error, STDERR_FILENO);
  // Two of these may be the same number; the second close then just fails, as nothing is opened in
  // between.
  for (const int fd : {input, plan.slave, error}) {
    if (fd > STDERR_FILENO) {
      ::close(fd);
    }
  }
  // The last step before execve, so that the preparations above stay out of the start-up time.
  plan.launch->markNow();
  ::execve(plan.argv[0], plan.argv.data(), plan.environment.data());
  // execve returns only on failure. ENOEXEC means the kernel does not know the file's format, as
  // with a program built for another processor, and the target emulator is tried with the same
  // arguments.
  if (errno == ENOEXEC && !plan.emulatedArgv.empty()) {
    ::execve(plan.emulatedArgv[0], plan.emulatedArgv.data(), plan.environment.data());
  }
  failStart(plan, StartStage::kExecute);
}

// The session leader, the role a shell plays: it owns the terminal, starts the program as
// its job and reports the program's pid, then every stop, continue and the end.
[[noreturn]] void runSessionLeader(const LaunchPlan& plan) {
  // The leader never calls execve, so close-on-exec does not help it. A copy of the master kept
  // here would hold the terminal open after hangUp() closes the session's.
  closeAllExcept({plan.slave, plan.events, plan.failures, plan.standardError});
  // TIOCSCTTY needs a session leader without a controlling terminal, which setsid() makes of this
  // process.
  if (::setsid() < 0 || ::ioctl(plan.slave, TIOCSCTTY, 0) != 0) {
    failStart(plan, StartStage::kSession);
  }
  // A hang-up signals the session leader only; it stays to report how the program, which
  // must notice the hang-up itself, ends.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGHUP, &ignore, nullptr);
  // vfork: the child shares this process's memory until it execs, so the program's
  // execve does not have to tear down a copy of a large test process first, a cost that
  // would vary with the test and swamp any timing of the program's own start.
  // runProgram makes only async-signal-safe calls and never returns.
  const pid_t program = ::vfork();
  if (program < 0) {
    failStart(plan, StartStage::kSession);
  }
  if (program == 0) {
    runProgram(plan);
  }
  ::close(plan.failures);
  // vfork lets the leader go on only once the child has called execve or _exit, so a failure
  // record is already in its pipe by now. The leader has just closed its own copy of that pipe, or
  // the reader would never see it end.
  writeAll(plan.events, &program, sizeof program);
  for (;;) {
    int status = 0;
    // The two flags make waitpid return for stops and continues as well as for the end. The raw
    // status goes out, and readProgramEvents() decodes it.
    if (::waitpid(program, &status, WUNTRACED | WCONTINUED) < 0) {
      if (errno == EINTR) {
        continue;
      }
      ::_exit(1);
    }
    writeAll(plan.events, &status, sizeof status);
    // Exiting also closes the leader's copies of the slave and the event pipe; the session needs
    // both gone to see the end of output and of events.
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      ::_exit(0);
    }
  }
}

// Gives only the context; std::system_error adds the text of the error number.
std::string describeFailure(const StartFailure& failure, const TerminalSession::Options& options) {
  switch (failure.stage) {
    case StartStage::kSession:
      return "cannot start a session on the terminal";
    case StartStage::kWorkingDirectory:
      return "cannot enter " + options.workingDirectory.string();
    case StartStage::kStandardInput:
      return "cannot open " + options.standardInputFile.value_or("").string();
    case StartStage::kExecute:
      return "cannot execute " + options.argv.front();
  }
  return "cannot start the program";
}

// Begins with two defaults and not with the test process's own environment, so results do not vary
// with the caller's shell. An option of the same name replaces a default, and the map keeps each
// name once.
std::vector<std::string> environmentFor(const TerminalSession::Options& options) {
  std::map<std::string, std::string> variables = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  for (const auto& [name, value] : options.environment) {
    variables[name] = value;
  }
  std::vector<std::string> entries;
  entries.reserve(variables.size());
  for (const auto& [name, value] : variables) {
    entries.push_back(name);
    entries.back().append("=").append(value);
  }
  return entries;
}

// Ends the list with the null pointer that execve needs. The strings must not be changed, moved or
// destroyed while the pointers are in use.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Expected 0x5 and actual 0x1 report bits 0x4. std::dec at the end puts the stream back, so the
// c_cc values that follow print in decimal.
void describeFlags(std::ostream& out, const char* field, tcflag_t expected, tcflag_t actual) {
  if (expected != actual) {
    out << std::hex << field << ": expected 0x" << expected << ", actual 0x" << actual
        << " (bits 0x" << (expected ^ actual) << " differ)\n"
        << std::dec;
  }
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const CellView& cell) {
  std::string glyph;
  console::appendUtf8(glyph, cell.glyph);
  // A stream of its own keeps the hexadecimal, upper-case and fill settings out of the caller's.
  // The letter A prints as U+0041.
  std::ostringstream code;
  code << std::hex << std::uppercase << std::setw(4) << std::setfill('0')
       << static_cast<std::uint32_t>(cell.glyph);
  return out << "'" << glyph << "' (U+" << code.str() << ") " << cell.foreground << " on "
             << cell.background;
}

std::ostream& operator<<(std::ostream& out, const CursorState& cursor) {
  return out << "row " << cursor.row << ", column " << cursor.column
             << (cursor.visible ? ", visible" : ", hidden");
}

// Equal settings give an empty string, so a test can compare with "" and see the differences when
// it fails.
std::string termiosDifferences(const termios& expected, const termios& actual) {
  std::ostringstream out;
  describeFlags(out, "c_iflag", expected.c_iflag, actual.c_iflag);
  describeFlags(out, "c_oflag", expected.c_oflag, actual.c_oflag);
  describeFlags(out, "c_cflag", expected.c_cflag, actual.c_cflag);
  describeFlags(out, "c_lflag", expected.c_lflag, actual.c_lflag);
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (expected.c_cc[i] != actual.c_cc[i]) {
      // The casts print the control characters as numbers; as they are they would come out as raw
      // bytes.
      out << "c_cc[" << i << "]: expected " << static_cast<int>(expected.c_cc[i]) << ", actual "
          << static_cast<int>(actual.c_cc[i]) << "\n";
    }
  }
  return out.str();
}

class TerminalSession::Impl {
 public:
  explicit Impl(const Options& options);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void type(std::string_view bytes);
  bool waitUntil(const std::function<bool()>& pred, milliseconds timeout);
  int waitForExit(milliseconds timeout);
  void resize(int rows, int columns);
  void sendSignal(int signal);
  void hangUp();
  void stopOutput();
  void feedScreen(std::string_view bytes);

  [[nodiscard]] int rows() const;
  [[nodiscard]] int columns() const;
  [[nodiscard]] std::string rowText(int row) const;
  [[nodiscard]] CellView cell(int row, int column) const;
  [[nodiscard]] bool reverseVideo(int row, int column) const;
  [[nodiscard]] CursorState cursor() const;
  [[nodiscard]] termios terminalSettings() const;

  // Goes by the events read so far: a program that has just ended counts as running until the next
  // pump() or readProgramEvents().
  [[nodiscard]] bool running() const { return !exitStatus_; }
  [[nodiscard]] bool stopped() const { return stopped_; }
  [[nodiscard]] pid_t pid() const { return programPid_; }
  [[nodiscard]] const termios& initialSettings() const { return initialSettings_; }
  [[nodiscard]] std::size_t bytesReceived() const { return bytesReceived_; }
  [[nodiscard]] Clock::time_point launchedAt() const { return launch_.marked(); }
  [[nodiscard]] Clock::time_point lastOutputRead() const { return lastOutputRead_; }
  [[nodiscard]] const std::string& received() const { return received_; }
  [[nodiscard]] const std::string& standardError() const { return standardError_; }
  [[nodiscard]] int bellCount() const { return terminal_.bellCount(); }

 private:
  void onTerminalReply(std::string_view bytes);

  void openTerminal(const Options& options);
  void startProcesses(const Options& options);
  void pump(milliseconds timeout);
  void readTerminal();
  void readProgramEvents();
  void releaseTerminalAfterExit();
  void endProgram();
  void checkPosition(int row, int column) const;

  EmulatedTerminal terminal_;
  // Carries a cut sequence and the followed cursor from one read to the next, so all program
  // output passes through this one filter.
  SequenceFilter filter_;
  FileDescriptor master_;
  FileDescriptor slave_;  // ours, so that the terminal outlives the program's last write
  FileDescriptor events_;
  // Stays closed unless the options ask for standard error to be captured.
  FileDescriptor standardErrorPipe_;
  // Set at the end of input or by hangUp(); from then on the master is neither polled nor read.
  bool terminalEnded_ = false;
  // Above 0 while the leader has yet to be reaped, and -1 again afterwards, so it is not waited
  // for twice.
  pid_t leaderPid_ = -1;
  // Stays -1 until the leader reports it. kill() with -1 would signal every process it may reach,
  // hence the check in endProgram().
  pid_t programPid_ = -1;
  termios initialSettings_{};
  // Empty until the program's end has been read; a death by signal is stored as 128 plus the
  // signal.
  std::optional<int> exitStatus_;
  bool stopped_ = false;
  std::size_t bytesReceived_ = 0;
  Clock::time_point lastOutputRead_;
  LaunchClock launch_;
  std::string received_;
  std::string standardError_;
  // Bytes of events read but not decoded yet, which may end in the middle of a status.
  std::string pendingEvents_;
};

TerminalSession::Impl::Impl(const Options& options)
    : terminal_(options.rows, options.columns, options.encoding),
      filter_(options.level, options.rows, options.columns) {
  if (options.argv.empty()) {
    throw std::invalid_argument("TerminalSession needs a program to run");
  }
  if (options.answersQueries) {
    // The callback holds this, which stays valid because Impl can be neither copied nor moved.
    // Without the option the program's queries get no answer.
    terminal_.onReply([this](std::string_view bytes) { onTerminalReply(bytes); });
  }
  openTerminal(options);
  // A constructor that throws never reaches the destructor, so a leader already forked is reaped
  // here.
  try {
    startProcesses(options);
  } catch (...) {
    endProgram();
    throw;
  }
}

TerminalSession::Impl::~Impl() {
  endProgram();
}

// Reads the events first, so that a program already known to have ended is not killed by a pid
// that may be in use again. The leader needs no signal: it sees the program end, reports that and
// exits, which ends the wait. A second call finds leaderPid_ at -1 and does nothing.
void TerminalSession::Impl::endProgram() {
  if (leaderPid_ > 0) {
    if (events_.open()) {
      readProgramEvents();
    }
    if (!exitStatus_ && programPid_ > 0) {
      ::kill(programPid_, SIGKILL);
    }
    while (::waitpid(leaderPid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    leaderPid_ = -1;
  }
}

// Answers to the program's queries (cursor position, device attributes) go back as input,
// as a real terminal sends them.
void TerminalSession::Impl::onTerminalReply(std::string_view bytes) {
  if (running() && master_.open()) {
    writeAll(master_.get(), bytes.data(), bytes.size());
  }
}

void TerminalSession::Impl::openTerminal(const Options& options) {
  // O_NOCTTY here and on the slave keeps the terminal from becoming the test process's own. The
  // slave can be opened only after grantpt() and unlockpt().
  master_ = FileDescriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master_.open() || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) {
    throwErrno("posix_openpt");
  }
  std::array<char, 128> name{};
  if (::ptsname_r(master_.get(), name.data(), name.size()) != 0) {
    throwErrno("ptsname_r");
  }
  slave_ = FileDescriptor(::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave_.open()) {
    throwErrno(std::string("open ") + name.data());
  }
  const winsize size{static_cast<unsigned short>(options.rows),
                     static_cast<unsigned short>(options.columns), 0, 0};
  termios cooked{};
  if (::ioctl(master_.get(), TIOCSWINSZ, &size) != 0 || ::tcgetattr(slave_.get(), &cooked) != 0) {
    throwErrno("terminal set-up");
  }
  // Forces line editing, echo, signal keys and newline translation, so each session starts from
  // the same usual modes whatever the system's defaults are.
  cooked.c_iflag |= ICRNL;
  cooked.c_oflag |= OPOST | ONLCR;
  cooked.c_lflag |= ECHO | ICANON | ISIG;
  // Reads the settings back, because tcsetattr() succeeds even if it made only some of the
  // changes; later comparisons need what the terminal really holds.
  if (::tcsetattr(slave_.get(), TCSANOW, &cooked) != 0 ||
      ::tcgetattr(slave_.get(), &initialSettings_) != 0) {
    throwErrno("terminal set-up");
  }
  // readTerminal() reads until EAGAIN, and on a blocking master it would hang once the output ran
  // out.
  setNonBlocking(master_.get());
}

// Builds every string and pointer list before the fork, then waits until the program is running or
// has failed to start. The local strings must outlive the fork, since the plan holds only pointers
// into them.
void TerminalSession::Impl::startProcesses(const Options& options) {
  std::vector<std::string> argv = options.argv;
  std::vector<std::string> emulatedArgv;
  if (!kTargetEmulator.empty()) {
    emulatedArgv.emplace_back(kTargetEmulator);
    emulatedArgv.insert(emulatedArgv.end(), argv.begin(), argv.end());
  }
  std::vector<std::string> environment = environmentFor(options);
  const std::string workingDirectory =
      options.workingDirectory.empty() ? "." : options.workingDirectory.string();
  const std::string inputFile = options.standardInputFile.value_or("").string();
  Pipe events = makePipe();
  Pipe failures = makePipe();
  // Left closed, its write end yields -1, which the plan takes to mean the terminal.
  Pipe errors;
  if (options.captureStandardError) {
    errors = makePipe();
  }
  const LaunchPlan plan{pointersTo(argv),
                        emulatedArgv.empty() ? std::vector<char*>{} : pointersTo(emulatedArgv),
                        pointersTo(environment),
                        workingDirectory.c_str(),
                        options.standardInputFile ? inputFile.c_str() : nullptr,
                        slave_.get(),
                        events.writeEnd.get(),
                        failures.writeEnd.get(),
                        errors.writeEnd.get(),
                        &launch_};

  leaderPid_ = ::fork();
  if (leaderPid_ < 0) {
    throwErrno("fork");
  }
  if (leaderPid_ == 0) {
    runSessionLeader(plan);
  }
  // Our write ends have to go before the read below; with our own copy still open, the failure
  // pipe would never end.
  events.writeEnd.reset();
  failures.writeEnd.reset();
  errors.writeEnd.reset();
  events_ = std::move(events.readEnd);
  standardErrorPipe_ = std::move(errors.readEnd);

  // The failure pipe closes without a word once the program is running.
  StartFailure failure{};
  ssize_t got = 0;
  // Blocks until a record arrives or the last writer is gone: the leader closes its copy after
  // vfork, the program's goes at execve.
  while ((got = ::read(failures.readEnd.get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  if (got == sizeof failure) {
    throw std::system_error(failure.error, std::generic_category(),
                            describeFailure(failure, options));
  }
  // The pid is the first thing on the event pipe, ahead of any status, so it is taken off before
  // readProgramEvents() reads statuses from there.
  while ((got = ::read(events_.get(), &programPid_, sizeof programPid_)) < 0 && errno == EINTR) {
  }
  if (got != sizeof programPid_) {
    throw std::runtime_error("the session leader ended before starting the program");
  }
  // Only now, because the reads above have to wait for their data and those in drainPipe() must
  // not.
  setNonBlocking(events_.get());
  if (standardErrorPipe_.open()) {
    setNonBlocking(standardErrorPipe_.get());
  }
}

// Waits until something can be read or the time is up, then reads all sources without asking which
// one was ready. An interrupted poll goes on the same way, since none of the reads blocks.
void TerminalSession::Impl::pump(milliseconds timeout) {
  std::array<pollfd, 3> watched{};
  std::size_t count = 0;
  const auto watch = [&](const FileDescriptor& fd) {
    if (fd.open()) {
      watched.at(count++) = pollfd{fd.get(), POLLIN, 0};
    }
  };
  // A terminal that has ended would make poll return at once each time, and the wait would turn
  // into a busy loop.
  if (!terminalEnded_) {
    watch(master_);
  }
  watch(standardErrorPipe_);
  watch(events_);
  // A negative timeout would make poll wait without limit, so it is raised to 0.
  const int timeoutMs = static_cast<int>(std::max<milliseconds::rep>(timeout.count(), 0));
  if (::poll(watched.data(), count, timeoutMs) < 0 && errno != EINTR) {
    throwErrno("poll");
  }
  readTerminal();
  drainPipe(standardErrorPipe_, standardError_);
  readProgramEvents();
  // The terminal was read before our end is let go here, so its end shows in a later pump().
  // Repeated calls do no harm.
  if (exitStatus_) {
    releaseTerminalAfterExit();
  }
}

void TerminalSession::Impl::readTerminal() {
  std::array<char, 4096> buffer{};
  while (!terminalEnded_) {
    const ssize_t got = ::read(master_.get(), buffer.data(), buffer.size());
    if (got > 0) {
      // Taken before the bytes are parsed, so the emulator's work does not count in timings.
      lastOutputRead_ = Clock::now();
      bytesReceived_ += static_cast<std::size_t>(got);
      received_.append(buffer.data(), static_cast<std::size_t>(got));
      // received_ and the byte count hold the raw output; only the emulator gets the filtered
      // form. Feeding it can call onTerminalReply(), which writes to the master from within this
      // loop.
      terminal_.feed(filter_.pass(std::string_view{buffer.data(), static_cast<std::size_t>(got)}));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && errno == EAGAIN) {
      return;
    } else if (got == 0 || errno == EIO) {
      terminalEnded_ = true;  // every writer has closed the terminal and all is read
    } else {
      throwErrno("read from the terminal");
    }
  }
}

void TerminalSession::Impl::readProgramEvents() {
  drainPipe(events_, pendingEvents_);
  int status = 0;
  // Takes whole statuses only; a remainder waits in pendingEvents_ for the next read.
  while (pendingEvents_.size() >= sizeof status) {
    std::copy_n(pendingEvents_.data(), sizeof status, reinterpret_cast<char*>(&status));
    pendingEvents_.erase(0, sizeof status);
    if (WIFSTOPPED(status)) {
      stopped_ = true;
    } else if (WIFCONTINUED(status)) {
      stopped_ = false;
    } else {
      stopped_ = false;
      // An exit with 3 gives 3, and a death by SIGKILL, signal 9, gives 137.
      exitStatus_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }
  }
}

// Once the program has ended, letting go of our end of the terminal makes the master report
// end of input after the last byte the program wrote, so no output is missed.
void TerminalSession::Impl::releaseTerminalAfterExit() {
  slave_.reset();
  // A closed event pipe means the leader is exiting or gone, so the wait is short. While the pipe
  // is still open, reaping is left to a later pump() or to endProgram().
  if (leaderPid_ > 0 && !events_.open()) {
    while (::waitpid(leaderPid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    leaderPid_ = -1;
  }
}

void TerminalSession::Impl::type(std::string_view bytes) {
  // One deadline for the whole text, not for each piece that gets written.
  const auto deadline = Clock::now() + kTypingTimeout;
  while (!bytes.empty()) {
    const ssize_t written = ::write(master_.get(), bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    // EAGAIN means the terminal's input is full and EINTR that a signal came; both are tried again
    // after a pump().
    if (written < 0 && errno != EAGAIN && errno != EINTR) {
      throwErrno("write to the terminal");
    }
    if (Clock::now() >= deadline) {
      throw std::runtime_error("the program does not read the keys typed");
    }
    // While the terminal's input is full, keep reading output so the program can go on.
    pump(milliseconds{10});
  }
}

// Pumps once before the first test, so that even a timeout of 0 sees what has already arrived.
bool TerminalSession::Impl::waitUntil(const std::function<bool()>& pred, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  pump(milliseconds{0});
  while (!pred()) {
    // Rounds down to whole milliseconds, so less than one left counts as none.
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left <= milliseconds{0}) {
      return pred();
    }
    // Asks for all the time left, since pump() returns as soon as output or an event arrives. A
    // condition that depends on neither is tested again only then or at the deadline.
    pump(std::max(left, milliseconds{1}));
  }
  return true;
}

int TerminalSession::Impl::waitForExit(milliseconds timeout) {
  // Waits for the end of the terminal too, so that the last output is on the screen. If only the
  // program's end came in time, its status is still returned.
  waitUntil([this] { return exitStatus_ && terminalEnded_; }, timeout);
  return exitStatus_.value_or(kStillRunning);
}

void TerminalSession::Impl::resize(int rows, int columns) {
  // Output written for the old size is drawn before the size changes. The ioctl then makes the
  // kernel send SIGWINCH to the foreground job.
  pump(milliseconds{0});
  const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  if (::ioctl(master_.get(), TIOCSWINSZ, &size) != 0) {
    throwErrno("TIOCSWINSZ");
  }
  terminal_.resize(rows, columns);
}

void TerminalSession::Impl::sendSignal(int signal) {
  // The leader reaps the program when it ends, so its pid may be in use again; an end already
  // reported throws instead of signalling it.
  readProgramEvents();
  if (exitStatus_) {
    throw std::logic_error("the program has already ended");
  }
  if (::kill(programPid_, signal) != 0) {
    throwErrno("kill");
  }
}

void TerminalSession::Impl::hangUp() {
  // What is still unread would be lost with the master. Our slave stays open, so
  // terminalSettings() still has an answer while the program runs.
  pump(milliseconds{0});
  master_.reset();
  // Lets waitForExit() finish on the program's end alone, as no end of input can be read any more.
  terminalEnded_ = true;
}

// What the program sent so far is read first, so that the screen shows it.
void TerminalSession::Impl::stopOutput() {
  pump(milliseconds{0});
  // Suspends output as Ctrl-S does. It needs our slave, so it throws once the program's end has
  // released that.
  if (::tcflow(slave_.get(), TCOOFF) != 0) {
    throwErrno("tcflow");
  }
}

// Goes straight to the emulator, past the filter, and appears in neither received() nor
// bytesReceived().
void TerminalSession::Impl::feedScreen(std::string_view bytes) {
  pump(milliseconds{0});
  terminal_.feed(bytes);
}

int TerminalSession::Impl::rows() const {
  return terminal_.rows();
}

int TerminalSession::Impl::columns() const {
  return terminal_.columns();
}

void TerminalSession::Impl::checkPosition(int row, int column) const {
  if (row < 1 || row > rows() || column < 1 || column > columns()) {
    throw std::out_of_range("no cell at row " + std::to_string(row) + ", column " +
                            std::to_string(column));
  }
}

// Asks for the attribute itself, since cell() has already swapped the colours and a reversed cell
// looks there like a plain one in those colours.
bool TerminalSession::Impl::reverseVideo(int row, int column) const {
  checkPosition(row, column);
  return terminal_.cell(row, column).attrs.reverse != 0;
}

CellView TerminalSession::Impl::cell(int row, int column) const {
  checkPosition(row, column);
  const VTermScreenCell cell = terminal_.cell(row, column);
  CellView view{terminal_.glyph(row, column), consoleColour(cell.fg), consoleColour(cell.bg)};
  // An eight-colour terminal shows a bold glyph in the bright form of its colour.
  const bool boldBase = VTERM_COLOR_IS_INDEXED(&cell.fg) && cell.fg.indexed.idx < 8;
  if (cell.attrs.bold != 0 && boldBase) {
    view.foreground += 8;
  }
  // Comes after the bold step, so the brightness goes with the glyph's colour: bold 7 on 0 becomes
  // 15 on 0, then 0 on 15.
  if (cell.attrs.reverse != 0) {
    std::swap(view.foreground, view.background);
  }
  return view;
}

// Adds one glyph for each column and trims nothing at the end of the row.
std::string TerminalSession::Impl::rowText(int row) const {
  checkPosition(row, 1);
  std::string text;
  for (int column = 1; column <= columns(); ++column) {
    console::appendUtf8(text, cell(row, column).glyph);
  }
  return text;
}

CursorState TerminalSession::Impl::cursor() const {
  const console::Position position = terminal_.cursor();
  return {position.row, position.column, terminal_.cursorVisible()};
}

// While our end is open it answers; afterwards the master reports the same settings.
termios TerminalSession::Impl::terminalSettings() const {
  termios settings{};
  // After both a hang-up and the program's end neither descriptor is open, and the call throws.
  const int fd = slave_.open() ? slave_.get() : master_.get();
  if (::tcgetattr(fd, &settings) != 0) {
    throwErrno("tcgetattr");
  }
  return settings;
}

TerminalSession::TerminalSession(const Options& options) : impl_(std::make_unique<Impl>(options)) {}

// Defined here, where Impl is complete, as std::unique_ptr needs to delete it.
TerminalSession::~TerminalSession() = default;

void TerminalSession::type(std::string_view bytes) {
  impl_->type(bytes);
}

bool TerminalSession::waitUntil(const std::function<bool()>& pred, milliseconds timeout) {
  return impl_->waitUntil(pred, timeout);
}

// Looks at each row by itself after every pump, so text that wraps onto the next row is not found.
bool TerminalSession::waitForText(std::string_view utf8, milliseconds timeout) {
  return impl_->waitUntil(
      [&] {
        for (int row = 1; row <= impl_->rows(); ++row) {
          if (impl_->rowText(row).find(utf8) != std::string::npos) {
            return true;
          }
        }
        return false;
      },
      timeout);
}

int TerminalSession::waitForExit(milliseconds timeout) {
  return impl_->waitForExit(timeout);
}

std::string TerminalSession::rowText(int row) const {
  return impl_->rowText(row);
}

// Ends every row with a newline, the last included, and reads no new output first.
std::string TerminalSession::screenText() const {
  std::string text;
  for (int row = 1; row <= impl_->rows(); ++row) {
    text += impl_->rowText(row) + "\n";
  }
  return text;
}

CellView TerminalSession::cell(int row, int column) const {
  return impl_->cell(row, column);
}
bool TerminalSession::reverseVideo(int row, int column) const {
  return impl_->reverseVideo(row, column);
}
CursorState TerminalSession::cursor() const {
  return impl_->cursor();
}
void TerminalSession::resize(int rows, int columns) {
  impl_->resize(rows, columns);
}
void TerminalSession::sendSignal(int signal) {
  impl_->sendSignal(signal);
}
void TerminalSession::hangUp() {
  impl_->hangUp();
}
void TerminalSession::stopOutput() {
  impl_->stopOutput();
}
void TerminalSession::feedScreen(std::string_view bytes) {
  impl_->feedScreen(bytes);
}
bool TerminalSession::running() const {
  return impl_->running();
}
bool TerminalSession::stopped() const {
  return impl_->stopped();
}
pid_t TerminalSession::pid() const {
  return impl_->pid();
}
termios TerminalSession::terminalSettings() const {
  return impl_->terminalSettings();
}
termios TerminalSession::initialSettings() const {
  return impl_->initialSettings();
}
// Returns a copy, which later output does not change.
std::string TerminalSession::received() const {
  return impl_->received();
}

std::size_t TerminalSession::bytesReceived() const {
  return impl_->bytesReceived();
}
// Uses the same clock as lastOutputRead(), so the two can be subtracted to time the program's
// start.
Clock::time_point TerminalSession::launchedAt() const {
  return impl_->launchedAt();
}
Clock::time_point TerminalSession::lastOutputRead() const {
  return impl_->lastOutputRead();
}
std::string TerminalSession::standardError() const {
  return impl_->standardError();
}
int TerminalSession::bellCount() const {
  return impl_->bellCount();
}

// The program goes first because execve takes its path from argv[0]. Options not set here keep
// their defaults, and a caller may change them before starting the session.
TerminalSession::Options startIn(const std::filesystem::path& workingDirectory, std::string program,
                                 std::vector<std::string> arguments) {
  TerminalSession::Options options;
  options.argv.push_back(std::move(program));
  options.argv.insert(options.argv.end(), std::make_move_iterator(arguments.begin()),
                      std::make_move_iterator(arguments.end()));
  options.workingDirectory = workingDirectory;
  return options;
}

}  // namespace testing_support
