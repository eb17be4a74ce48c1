#include "console/program/host_device.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/base/program_exit.h"
#include "console/base/time_of_day.h"
#include "console/input/escape_delay.h"
#include "console/input/key_decoder.h"
#include "console/input/key_script.h"
#include "console/input/terminal_input.h"
#include "console/posix/descriptor_wait.h"
#include "console/posix/host_environment.h"
#include "console/posix/host_screen.h"
#include "console/posix/probe_terminal.h"
#include "console/posix/signal_pipe.h"
#include "console/posix/terminal_mode.h"
#include "console/render/renderer.h"
#include "console/screen/screen_presenter.h"
#include "console/terminal/byte_frame_writer.h"
#include "console/terminal/charset_probe.h"
#include "console/terminal/terminal_profile.h"

namespace console {

// The portable statuses name the endings by these signals' numbers.
static_assert(kHangUpStatus == signalStatus(SIGHUP) && kInterruptStatus == signalStatus(SIGINT) &&
              kBrokenPipeStatus == signalStatus(SIGPIPE));

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;
constexpr std::size_t kReadSize = 4096;

// The time until a time point, rounded up so that a wait never ends before it.
template <typename TimePoint>
milliseconds millisecondsUntil(TimePoint until) {
  return std::max(std::chrono::ceil<milliseconds>(until - TimePoint::clock::now()),
                  milliseconds{0});
}

// No deadline: as long as it takes.
template <typename TimePoint>
std::optional<milliseconds> timeUntil(std::optional<TimePoint> until) {
  return until ? std::optional<milliseconds>(millisecondsUntil(*until)) : std::nullopt;
}

// What both devices share: the screen on standard output, the signals, the bell, the
// clock.
class HostDevice : public ConsoleDevice, public SignalWatch {
 public:
  HostDevice(const HostDevice&) = delete;
  HostDevice& operator=(const HostDevice&) = delete;
  ~HostDevice() override { presenter_.leave(); }

  void present(const Screen& screen, Cursor cursor) override {
    handleSignals();
    presenter_.present(screen, cursor);
  }

  void ringBell() override {
    handleSignals();
    presenter_.ringBells(1);
  }

  // An ending that came while the file was written cancels the save; one that comes
  // once the file has its new text ends the program as the save would have.
  void beforeFileReplaced() override { handleSignals(); }
  void fileReplaced() override { endingStatus_ = EndingStatus::kSaved; }

  [[nodiscard]] Clock::time_point now() const override { return Clock::now(); }

  // The clock asks for the same second many times: the time zone is consulted once.
  [[nodiscard]] std::chrono::seconds localTimeOfDay(Clock::time_point t) const override {
    const std::time_t seconds = Clock::to_time_t(t);
    if (!lastLocalTime_ || lastLocalTime_->first != seconds) {
      std::tm local{};
      localtime_r(&seconds, &local);
      lastLocalTime_.emplace(seconds, timeOfDay(local));
    }
    return lastLocalTime_->second;
  }
  [[nodiscard]] bool interactive() const override { return interactive_; }
  void setMouseReporting(MouseReporting reporting) override {
    frames_.setMouseReporting(reporting);
  }

  [[nodiscard]] int signalFd() const override { return signals_.fd(); }
  void actOnSignals() override { handleSignals(); }
  [[nodiscard]] bool endingUnderway() const noexcept override { return ending_; }
  bool endingHasCome() noexcept override {
    if (ending_) {
      return true;
    }
    std::vector<int> signals = signals_.take();
    const bool ending = std::any_of(signals.begin(), signals.end(), isEnding);
    held_.insert(held_.end(), signals.begin(), signals.end());
    return ending;
  }

 protected:
  // A terminal's keyboard is put in raw mode; a file or pipe is read as it is.
  enum class Keyboard { kRaw, kAsItIs };

  HostDevice(RenderOptions options, Keyboard keyboard, TerminalModeSwitches modes)
      : interactive_(isatty(kInput) == 1 && isatty(kOutput) == 1),
        mode_(keyboardMode(keyboard)),
        screen_(isatty(kOutput) == 1 ? ScreenKind::kTerminal : ScreenKind::kFileOrPipe, *this),
        frames_(withLineFeedOfOutput(options), screen_, std::move(modes)),
        presenter_(frames_) {}

  // Ending signals end the program (the destructors restore the terminal); a stop
  // leaves the terminal as it was found until the program continues.
  void handleSignals() {
    bool resume = false;
    bool resize = false;
    for (std::vector<int> signals = takeSignals(); !signals.empty(); signals = takeSignals()) {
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
            end(signal);
        }
      }
    }
    if (resume) {
      if (mode_) {
        mode_->reapply();
      }
      screen_.stopBlocking();
      presenter_.repaint();
    } else if (resize) {
      presenter_.resized();
    }
  }

  void ringBells(int count) { presenter_.ringBells(count); }
  void useRenderOptions(RenderOptions options) {
    frames_.useRenderOptions(withLineFeedOfOutput(options));
  }

  void dropKeysBehindNotice(std::deque<Key>& keys, std::size_t first) {
    presenter_.dropKeysBehindNotice(keys, first);
  }

 private:
  // Whether an ending signal means that nothing was saved.
  enum class EndingStatus { kSignal, kSaved };

  static std::optional<TerminalMode> keyboardMode(Keyboard keyboard) {
    if (keyboard == Keyboard::kAsItIs) {
      return std::nullopt;
    }
    return std::optional<TerminalMode>(std::in_place, kInput, OutputLineEnds::kLineFeedOnly);
  }

  // Read once the keyboard's mode is set: the output may be that terminal or another.
  static RenderOptions withLineFeedOfOutput(RenderOptions options) {
    options.lineFeed = lineFeedOf(kOutput);
    return options;
  }

  static bool isEnding(int signal) {
    return signal != SIGTSTP && signal != SIGCONT && signal != SIGWINCH;
  }

  std::vector<int> takeSignals() {
    std::vector<int> signals = std::exchange(held_, {});
    const std::vector<int> arrived = signals_.take();
    signals.insert(signals.end(), arrived.begin(), arrived.end());
    return signals;
  }

  [[noreturn]] void end(int signal) {
    ending_ = true;
    throw ProgramExit{endingStatus_ == EndingStatus::kSaved ? kSuccessStatus : signalStatus(signal),
                      {}};
  }

  void suspend() {
    presenter_.suspend();
    screen_.blockAgain();
    if (mode_) {
      mode_->restore();
    }
    signals_.stopProcess();
  }

  bool interactive_;
  mutable std::optional<std::pair<std::time_t, std::chrono::seconds>> lastLocalTime_;
  SignalPipe signals_;
  std::vector<int> held_;  // signals taken while the last bytes went out, not yet acted on
  bool ending_ = false;
  EndingStatus endingStatus_ = EndingStatus::kSignal;
  std::optional<TerminalMode> mode_;
  StandardOutputSink screen_;
  ByteFrameWriter frames_;
  ScreenPresenter presenter_;
};

// The operator at a terminal: keys as they arrive, an ESC told from the start of a
// sequence by the time the rest takes.
class TerminalDevice final : public HostDevice {
 public:
  // Whether the terminal is asked which charset it shows (console/terminal/charset_probe.h).
  enum class CharsetProbe { kAsk, kTrustTheLocale };

  // The terminal's modes only where it shows the screen too.
  TerminalDevice(const TerminalProfile& profile, RenderOptions options,
                 std::chrono::milliseconds escapeDelay, CharsetProbe probe)
      : HostDevice(options, Keyboard::kRaw,
                   isatty(kOutput) == 1 ? profile.modes : TerminalModeSwitches{}),
        input_(profile.charset, escapeDelay, profile.keys) {
    if (probe == CharsetProbe::kAsk) {
      askCharset(profile, options, escapeDelay);
    }
  }

  void takeArrivedKeys(std::deque<Key>& keys) override {
    feedTypedDuringProbe(keys);
    lookAtInput(milliseconds{0}, keys);
    expireIfDue(keys);
  }

  // One wait per call when nothing comes: a wait that ends at the deadline is the last
  // look, so that a waiting menu costs one system call a tick besides its output.
  void waitForKeys(std::deque<Key>& keys, std::optional<Clock::time_point> deadline) override {
    feedTypedDuringProbe(keys);
    const std::size_t before = keys.size();
    bool looked = false;
    for (;;) {
      expireIfDue(keys);
      if (keys.size() > before) {
        return;
      }
      const bool late = deadline && Clock::now() >= *deadline;
      if (late && looked) {
        return;
      }
      lookAtInput(late ? milliseconds{0} : timeout(deadline), keys);
      looked = true;
    }
  }

 private:
  // A terminal of one byte per cell gets code page 437 both ways.
  void askCharset(const TerminalProfile& profile, RenderOptions options,
                  std::chrono::milliseconds escapeDelay) {
    ProbeOutcome outcome = probeTerminalCharset(kInput, kOutput, signalFd());
    if (outcome.charset && *outcome.charset != profile.charset) {
      options.charset = *outcome.charset;
      useRenderOptions(options);
      input_ = TerminalInput(*outcome.charset, escapeDelay, profile.keys);
    }
    typedDuringProbe_ = std::move(outcome.typed);
  }

  void feedTypedDuringProbe(std::deque<Key>& keys) {
    if (!typedDuringProbe_.empty()) {
      feedBytes(std::exchange(typedDuringProbe_, {}), keys);
    }
  }

  void feedBytes(std::string_view bytes, std::deque<Key>& keys) {
    const std::size_t first = keys.size();
    input_.feed(bytes, SteadyClock::now(), keys);
    ringBells(input_.takeRejectedCount());
    dropKeysBehindNotice(keys, first);
  }

  // Until the deadline or the end of the escape delay, whichever comes first.
  [[nodiscard]] std::optional<milliseconds> timeout(
      std::optional<Clock::time_point> deadline) const {
    std::optional<milliseconds> wait = timeUntil(deadline);
    if (const auto escapeDue = input_.deadline()) {
      const milliseconds escape = millisecondsUntil(*escapeDue);
      wait = wait ? std::min(*wait, escape) : escape;
    }
    return wait;
  }

  void lookAtInput(std::optional<milliseconds> timeout, std::deque<Key>& keys) {
    const WaitOutcome outcome =
        waitForDescriptor(kInput, Readiness::kReadable, signalFd(), timeout);
    if (outcome.interrupted) {
      return;  // the signal is on the pipe for the next wait
    }
    if (outcome.failed) {
      throw ProgramExit{kHangUpStatus, {}};
    }
    if (outcome.signalCame) {
      handleSignals();
    }
    if (outcome.ready) {
      readKeys(keys);
    }
  }

  // The end of the terminal (a hang-up: the end of its input, or a read error) ends the
  // program like SIGHUP.
  void readKeys(std::deque<Key>& keys) {
    std::array<char, kReadSize> bytes{};
    const ssize_t count = read(kInput, bytes.data(), bytes.size());
    if (count > 0) {
      feedBytes(std::string_view(bytes.data(), static_cast<std::size_t>(count)), keys);
      return;
    }
    const bool nothingYet = count < 0 && (errno == EINTR || errno == EAGAIN);
    if (!nothingYet) {
      throw ProgramExit{kHangUpStatus, {}};
    }
  }

  void expireIfDue(std::deque<Key>& keys) {
    const std::size_t first = keys.size();
    input_.expireIfDue(SteadyClock::now(), keys);
    ringBells(input_.takeRejectedCount());
    dropKeysBehindNotice(keys, first);
  }

  TerminalInput input_;
  std::string typedDuringProbe_;
};

// Keys from a file or pipe, as a script.
class StreamDevice final : public HostDevice {
 public:
  StreamDevice(KeyDecoder::Charset charset, RenderOptions options, std::string_view programName)
      : HostDevice(options, Keyboard::kAsItIs, {}), script_(charset, programName) {}

  void takeArrivedKeys(std::deque<Key>& /*keys*/) override { handleSignals(); }

  void waitForKeys(std::deque<Key>& keys, std::optional<Clock::time_point> deadline) override {
    handleSignals();
    while (!script_.ready()) {
      if (!lookAtInput(timeUntil(deadline))) {
        return;
      }
    }
    script_.typeNextKey(keys);
  }

 private:
  // False when the wait ended without input.
  bool lookAtInput(std::optional<milliseconds> timeout) {
    const WaitOutcome outcome =
        waitForDescriptor(kInput, Readiness::kReadable, signalFd(), timeout);
    if (outcome.failed) {
      script_.end();  // the input can no longer be waited for
      return true;
    }
    if (outcome.interrupted) {
      return true;
    }
    if (outcome.signalCame) {
      handleSignals();
    }
    if (outcome.ready) {
      readScript();
    }
    return outcome.ready || outcome.signalCame;
  }

  void readScript() {
    std::array<char, kReadSize> bytes{};
    const ssize_t count = read(kInput, bytes.data(), bytes.size());
    if (count > 0) {
      script_.feed(std::string_view(bytes.data(), static_cast<std::size_t>(count)));
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      script_.end();
    }
    ringBells(script_.takeRejectedCount());
  }

  KeyScript script_;
};

RenderOptions renderOptionsOf(const TerminalProfile& profile) {
  RenderOptions options;
  options.colors = profile.colors;
  options.charset = profile.charset;
  options.lines = profile.lines;
  options.backColorErase = profile.backColorErase;
  options.abilities = profile.abilities;
  return options;
}

std::optional<std::string_view> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::unique_ptr<ConsoleDevice> openHostDevice(std::string_view programName,
                                              const TerminalRequests& requests) {
  const TerminalSettings terminal = readTerminalSettings();
  // Before anything reaches the terminal: it is left exactly as it was.
  if (isatty(kOutput) == 1 && cannotAddressCursor(terminal)) {
    throw ProgramExit{kFailureExitStatus,
                      std::string(programName) +
                          ": the terminal TERM=" + terminal.term.value_or("") +
                          " cannot place the cursor; a full-screen terminal is needed"};
  }
  const TerminalProfile profile = chooseProfile(requests, readLocaleSettings(), terminal);
  const RenderOptions options = renderOptionsOf(profile);
  if (isatty(kInput) == 1) {
    const bool probe =
        isatty(kOutput) == 1 && wantsCharsetProbe(requests, profile.charset, terminal);
    return std::make_unique<TerminalDevice>(
        profile, options, escapeDelayFrom(environmentValue("ESCDELAY")),
        probe ? TerminalDevice::CharsetProbe::kAsk : TerminalDevice::CharsetProbe::kTrustTheLocale);
  }
  return std::make_unique<StreamDevice>(profile.charset, options, programName);
}

}  // namespace console
