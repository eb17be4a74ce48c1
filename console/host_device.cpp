#include "console/host_device.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "console/key_decoder.h"
#include "console/program_exit.h"
#include "console/renderer.h"
#include "console/terminal_mode.h"

namespace console {

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;
// How long a terminal may take to send the rest of a sequence after its ESC.
constexpr milliseconds kEscapeDelay{25};
constexpr int kHangUpStatus = 128 + SIGHUP;
constexpr std::size_t kReadSize = 4096;

// A signal handler can reach nothing but static storage: the write end of the pipe
// through which signals join the device's waits.
volatile std::sig_atomic_t signalPipeInput = -1;

extern "C" void noteSignal(int signal) {
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(signal);
  if (write(signalPipeInput, &byte, 1) < 0) {
    // Only a pipe full of signals not yet acted on refuses the byte.
  }
  errno = savedErrno;
}

constexpr std::array<int, 7> kWatchedSignals = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,
                                                SIGTSTP, SIGCONT, SIGWINCH};

// Turns the watched signals into bytes on a pipe for as long as it lives, so that a
// wait in poll() sees them and the program acts on them outside the handler.
class SignalPipe {
 public:
  SignalPipe() {
    if (pipe2(ends_.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
      throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    signalPipeInput = ends_[1];
    for (std::size_t i = 0; i < kWatchedSignals.size(); ++i) {
      sigaction(kWatchedSignals[i], nullptr, &saved_[i]);
      // A signal ignored by whoever started the program (nohup, a background job)
      // stays ignored.
      if (saved_[i].sa_handler != SIG_IGN) {
        catchSignal(kWatchedSignals[i]);
      }
    }
  }
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;
  ~SignalPipe() {
    for (std::size_t i = 0; i < kWatchedSignals.size(); ++i) {
      sigaction(kWatchedSignals[i], &saved_[i], nullptr);
    }
    signalPipeInput = -1;
    close(ends_[0]);
    close(ends_[1]);
  }

  [[nodiscard]] int fd() const { return ends_[0]; }

  // The signals caught since the last call, in the order they came.
  std::vector<int> take() {
    std::vector<int> signals;
    std::array<unsigned char, 64> bytes{};
    ssize_t count = 0;
    while ((count = read(ends_[0], bytes.data(), bytes.size())) > 0) {
      signals.insert(signals.end(), bytes.begin(), bytes.begin() + count);
    }
    return signals;
  }

  // Stops the process the way the terminal's suspend key would; returns once it
  // continues.
  void stopProcess() {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTSTP, &standard, nullptr);
    raise(SIGTSTP);
    catchSignal(SIGTSTP);
  }

 private:
  static void catchSignal(int signal) {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a signal must end a wait in poll().
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
  }

  std::array<int, 2> ends_{-1, -1};
  std::array<struct sigaction, kWatchedSignals.size()> saved_{};
};

// The screen as the operator sees it on standard output: a terminal of some size, or
// a file or pipe taken to be 80x25.
class HostScreen {
 public:
  HostScreen(RenderOptions options, bool terminal)
      : terminal_(terminal), renderer_(options), size_(readSize()) {}

  void present(const Screen& screen, bool showCursor) {
    last_ = screen;
    lastShowCursor_ = showCursor;
    if (!fits()) {
      if (!noticeShown_) {
        send(renderer_.smallTerminalNotice(size_.rows, size_.columns));
        noticeShown_ = true;
        drawn_ = true;
      }
      return;
    }
    noticeShown_ = false;
    const std::string bytes = renderer_.frame(screen, showCursor);
    if (!bytes.empty()) {
      send(bytes);
      drawn_ = true;
    }
  }

  void ringBells(int count) {
    if (count > 0) {
      send(std::string(static_cast<std::size_t>(count), '\a'));
    }
  }

  // Before the program stops: the terminal as the shell expects it.
  void suspend() {
    if (terminal_ && drawn_) {
      send(renderer_.leave());
    }
  }

  // The terminal may show anything after a stop: everything again, at its size now.
  void repaint() {
    if (terminal_) {
      size_ = readSize();
      redraw();
    }
  }

  void resized() {
    if (!terminal_) {
      return;
    }
    const Size size = readSize();
    if (size.rows != size_.rows || size.columns != size_.columns) {
      size_ = size;
      redraw();
    }
  }

  // The last bytes the program sends; a screen that is gone is no reason to fail.
  void leave() noexcept {
    if (drawn_) {
      sendQuietly(renderer_.leave());
    }
  }

 private:
  struct Size {
    int rows;
    int columns;
  };

  [[nodiscard]] Size readSize() const {
    winsize window{};
    if (!terminal_ || ioctl(kOutput, TIOCGWINSZ, &window) != 0 || window.ws_row == 0 ||
        window.ws_col == 0) {
      return Size{kRows, kColumns};
    }
    return Size{window.ws_row, window.ws_col};
  }

  [[nodiscard]] bool fits() const { return size_.rows >= kRows && size_.columns >= kColumns; }

  void redraw() {
    renderer_.invalidate();
    noticeShown_ = false;
    if (last_) {
      present(*last_, lastShowCursor_);
    }
  }

  // The whole of bytes in one write as far as the terminal takes it; a screen that
  // can no longer be written to is a hang-up.
  void send(std::string_view bytes) {
    if (!sendQuietly(bytes)) {
      throw ProgramExit{kHangUpStatus, {}};
    }
  }

  static bool sendQuietly(std::string_view bytes) noexcept {
    while (!bytes.empty()) {
      const ssize_t written = write(kOutput, bytes.data(), bytes.size());
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
      } else if (written < 0 && errno == EAGAIN) {
        pollfd output{kOutput, POLLOUT, 0};
        poll(&output, 1, -1);
      } else if (written == 0 || errno != EINTR) {
        return false;
      }
    }
    return true;
  }

  bool terminal_;
  Renderer renderer_;
  Size size_;
  std::optional<Screen> last_;
  bool lastShowCursor_ = false;
  bool noticeShown_ = false;
  bool drawn_ = false;
};

// Milliseconds for poll() until a time point, rounded up so that a wait never ends
// before it.
template <typename TimePoint>
int millisecondsUntil(TimePoint until) {
  const auto left = std::chrono::ceil<milliseconds>(until - TimePoint::clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, std::numeric_limits<int>::max()));
}

// What both devices share: the screen on standard output, the signals, the bell, the
// clock.
class HostDevice : public ConsoleDevice {
 public:
  HostDevice(const HostDevice&) = delete;
  HostDevice& operator=(const HostDevice&) = delete;
  ~HostDevice() override { screen_.leave(); }

  void present(const Screen& screen, bool showCursor) override {
    handleSignals();
    screen_.present(screen, showCursor);
  }

  void ringBell() override {
    handleSignals();
    screen_.ringBells(1);
  }

  [[nodiscard]] Clock::time_point now() const override { return Clock::now(); }
  [[nodiscard]] bool interactive() const override { return interactive_; }

 protected:
  HostDevice(RenderOptions options, bool rawKeyboard)
      : interactive_(isatty(kInput) == 1 && isatty(kOutput) == 1),
        screen_(options, isatty(kOutput) == 1) {
    if (rawKeyboard) {
      mode_.emplace(kInput);
    }
  }

  [[nodiscard]] int signalFd() const { return signals_.fd(); }

  // Ending signals end the program (the destructors restore the terminal); a stop
  // leaves the terminal as it was found until the program continues.
  void handleSignals() {
    bool resume = false;
    bool resize = false;
    for (std::vector<int> signals = signals_.take(); !signals.empty(); signals = signals_.take()) {
      for (const int signal : signals) {
        switch (signal) {
          case SIGTSTP:
            suspend();
            resume = true;
            break;
          case SIGCONT:
            resume = true;
            break;
          case SIGWINCH:
            resize = true;
            break;
          default:
            throw ProgramExit{128 + signal, {}};
        }
      }
    }
    if (resume) {
      if (mode_) {
        mode_->reapply();
      }
      screen_.repaint();
    } else if (resize) {
      screen_.resized();
    }
  }

  void ringBells(int count) { screen_.ringBells(count); }

 private:
  void suspend() {
    screen_.suspend();
    if (mode_) {
      mode_->restore();
    }
    signals_.stopProcess();
  }

  bool interactive_;
  SignalPipe signals_;
  std::optional<TerminalMode> mode_;
  HostScreen screen_;
};

// The operator at a terminal: keys as they arrive, an ESC told from the start of a
// sequence by the time the rest takes.
class TerminalDevice final : public HostDevice {
 public:
  TerminalDevice(KeyDecoder::Charset charset, RenderOptions options)
      : HostDevice(options, true), decoder_(charset, KeyDecoder::EscapeMode::kTerminal) {}

  void takeArrivedKeys(std::deque<Key>& keys) override {
    pollInput(0, keys);
    expireEscapeIfDue(keys);
  }

  void waitForKeys(std::deque<Key>& keys, std::optional<Clock::time_point> deadline) override {
    const std::size_t before = keys.size();
    for (;;) {
      expireEscapeIfDue(keys);
      if (keys.size() > before) {
        return;
      }
      const bool late = deadline && Clock::now() >= *deadline;
      pollInput(late ? 0 : timeout(deadline), keys);
      if (late) {
        expireEscapeIfDue(keys);
        return;
      }
    }
  }

 private:
  // Until the deadline or the end of the escape delay, whichever comes first.
  [[nodiscard]] int timeout(std::optional<Clock::time_point> deadline) const {
    int wait = deadline ? millisecondsUntil(*deadline) : -1;
    if (escapeDue_) {
      const int escape = millisecondsUntil(*escapeDue_);
      wait = wait < 0 ? escape : std::min(wait, escape);
    }
    return wait;
  }

  void pollInput(int timeoutMs, std::deque<Key>& keys) {
    std::array<pollfd, 2> fds{{{kInput, POLLIN, 0}, {signalFd(), POLLIN, 0}}};
    if (poll(fds.data(), fds.size(), timeoutMs) < 0) {
      if (errno == EINTR) {
        return;  // the signal is on the pipe for the next poll
      }
      throw ProgramExit{kHangUpStatus, {}};
    }
    if (fds[1].revents != 0) {
      handleSignals();
    }
    if (fds[0].revents != 0) {
      readKeys(fds[0].revents, keys);
    }
  }

  // The end of the terminal (a hang-up or a read error) ends the program like SIGHUP.
  void readKeys(short events, std::deque<Key>& keys) {
    std::array<char, kReadSize> bytes{};
    const ssize_t count = (events & POLLNVAL) != 0 ? -1 : read(kInput, bytes.data(), bytes.size());
    if (count > 0) {
      decoder_.feed(std::string_view(bytes.data(), static_cast<std::size_t>(count)), keys);
      ringBells(decoder_.takeRejectedCount());
      escapeDue_.reset();
      if (decoder_.pending()) {
        escapeDue_ = SteadyClock::now() + kEscapeDelay;
      }
      return;
    }
    const bool nothingYet = count < 0 && (errno == EINTR || errno == EAGAIN) &&
                            (events & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    if (!nothingYet) {
      throw ProgramExit{kHangUpStatus, {}};
    }
  }

  void expireEscapeIfDue(std::deque<Key>& keys) {
    if (escapeDue_ && SteadyClock::now() >= *escapeDue_) {
      escapeDue_.reset();
      decoder_.expire(keys);
      ringBells(decoder_.takeRejectedCount());
    }
  }

  KeyDecoder decoder_;
  std::optional<SteadyClock::time_point> escapeDue_;
};

// Keys from a file or pipe. They are typed only while the program waits, one key per
// wait, so that nothing that discards type-ahead can discard part of the script.
class StreamDevice final : public HostDevice {
 public:
  StreamDevice(KeyDecoder::Charset charset, RenderOptions options, std::string endMessage)
      : HostDevice(options, false),
        decoder_(charset, KeyDecoder::EscapeMode::kStream),
        endMessage_(std::move(endMessage)) {}

  void takeArrivedKeys(std::deque<Key>& /*keys*/) override { handleSignals(); }

  void waitForKeys(std::deque<Key>& keys, std::optional<Clock::time_point> deadline) override {
    handleSignals();
    while (script_.empty()) {
      if (ended_) {
        throw ProgramExit{1, endMessage_};
      }
      if (!pollInput(deadline ? millisecondsUntil(*deadline) : -1)) {
        return;
      }
    }
    keys.push_back(std::move(script_.front()));
    script_.pop_front();
  }

 private:
  // False when the wait ended without input.
  bool pollInput(int timeoutMs) {
    std::array<pollfd, 2> fds{{{kInput, POLLIN, 0}, {signalFd(), POLLIN, 0}}};
    const int ready = poll(fds.data(), fds.size(), timeoutMs);
    if (ready < 0 && errno != EINTR) {
      ended_ = true;  // the input can no longer be waited for
    }
    if (ready <= 0) {
      return ready < 0;
    }
    if (fds[1].revents != 0) {
      handleSignals();
    }
    if (fds[0].revents != 0) {
      readScript();
    }
    return true;
  }

  void readScript() {
    std::array<char, kReadSize> bytes{};
    const ssize_t count = read(kInput, bytes.data(), bytes.size());
    if (count > 0) {
      decoder_.feed(std::string_view(bytes.data(), static_cast<std::size_t>(count)), script_);
    } else if (count == 0 || errno != EINTR) {
      decoder_.expire(script_);
      ended_ = true;
    }
    ringBells(decoder_.takeRejectedCount());
  }

  KeyDecoder decoder_;
  std::string endMessage_;
  std::deque<Key> script_;
  bool ended_ = false;
};

bool codesetIsCp437() {
  const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) {
    return false;
  }
  const std::string codeset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return codeset == "IBM437" || codeset == "CP437";
}

bool environmentSays(const char* name, std::initializer_list<std::string_view> values) {
  const char* value = std::getenv(name);
  return value != nullptr &&
         std::find(values.begin(), values.end(), std::string_view(value)) != values.end();
}

}  // namespace

std::unique_ptr<ConsoleDevice> openHostDevice(std::string_view programName) {
  const bool cp437 = codesetIsCp437();
  const KeyDecoder::Charset charset =
      cp437 ? KeyDecoder::Charset::kCp437 : KeyDecoder::Charset::kUtf8;
  RenderOptions options;
  options.truecolor = environmentSays("COLORTERM", {"truecolor", "24bit"});
  options.cp437Bytes = cp437;
  // GNU screen erases to its default colours unless tmux runs inside it.
  options.backColorErase = std::getenv("STY") == nullptr || std::getenv("TMUX") != nullptr;
  if (isatty(kInput) == 1) {
    return std::make_unique<TerminalDevice>(charset, options);
  }
  return std::make_unique<StreamDevice>(
      charset, options,
      std::string(programName) + ": input ended before the run was finished; nothing was saved");
}

}  // namespace console
