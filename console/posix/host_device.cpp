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
#include "console/screen/portable_device.h"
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

RenderOptions renderOptionsOf(const TerminalProfile& profile) {
  RenderOptions options;
  options.colors = profile.colors;
  options.charset = profile.charset;
  options.lines = profile.lines;
  options.backColorErase = profile.backColorErase;
  options.abilities = profile.abilities;
  return options;
}

// SIGTTOU held back from the call of hold() until the object goes: a restore of the
// terminal from the background then neither stops the program nor is refused.
class TerminalStopsHeld {
 public:
  TerminalStopsHeld() = default;
  TerminalStopsHeld(const TerminalStopsHeld&) = delete;
  TerminalStopsHeld& operator=(const TerminalStopsHeld&) = delete;
  ~TerminalStopsHeld() {
    if (held_) {
      sigprocmask(SIG_SETMASK, &before_, nullptr);
    }
  }

  void hold() noexcept {
    sigset_t stops{};
    sigemptyset(&stops);
    sigaddset(&stops, SIGTTOU);
    held_ = sigprocmask(SIG_BLOCK, &stops, &before_) == 0;
  }

 private:
  sigset_t before_{};
  bool held_ = false;
};

// A terminal's keyboard is put in raw mode; a file or pipe is read as it is.
enum class Keyboard { kRaw, kAsItIs };

// What the portable device draws through, set up before it and gone after its last
// bytes: the keyboard's mode first (the output's line ends follow it), standard output
// as the byte writer's sink, and the signals, which the sink watches to the last byte.
class HostScreenParts {
 protected:
  HostScreenParts(std::string_view programName, RenderOptions options, Keyboard keyboard,
                  TerminalModeSwitches modes, SignalWatch& watch)
      : mode_(keyboardMode(keyboard)),
        screen_(isatty(kOutput) == 1 ? ScreenKind::kTerminal : ScreenKind::kFileOrPipe, programName,
                watch),
        frames_(withLineFeedOfOutput(options), screen_, std::move(modes)) {}

  // Read once the keyboard's mode is set: the output may be that terminal or another.
  static RenderOptions withLineFeedOfOutput(RenderOptions options) {
    options.lineFeed = lineFeedOf(kOutput);
    return options;
  }

  TerminalStopsHeld terminalStops_;  // first: held until everything else is restored
  SignalPipe signals_;
  std::vector<SignalEvent> held_;  // signals taken while the last bytes went out, not yet acted on
  std::optional<TerminalMode> mode_;
  StandardOutputSink screen_;
  ByteFrameWriter frames_;

 private:
  static std::optional<TerminalMode> keyboardMode(Keyboard keyboard) {
    if (keyboard == Keyboard::kAsItIs) {
      return std::nullopt;
    }
    return std::optional<TerminalMode>(std::in_place, kInput, OutputLineEnds::kLineFeedOnly);
  }
};

// What both devices share: the screen on standard output, the signals, the clock's
// local time.
class HostDevice : public SignalWatch, private HostScreenParts, public PortableDevice {
 public:
  HostDevice(const HostDevice&) = delete;
  HostDevice& operator=(const HostDevice&) = delete;
  // Restoring the terminal must not stop the program where it ends in the background
  // (a stopped job told to end: TERM, then CONT). The screen's last bytes watch the
  // signals through this object: they go out while it stands.
  ~HostDevice() override {
    terminalStops_.hold();
    leaveScreen();
  }

  void setMouseReporting(MouseReporting reporting) override {
    frames_.setMouseReporting(reporting);
  }

  [[nodiscard]] int signalFd() const override { return signals_.fd(); }
  void actOnSignals() override { handleSignals(); }
  [[nodiscard]] bool endingUnderway() const noexcept override { return ending(); }
  bool endingHasCome() noexcept override {
    if (ending()) {
      return true;
    }
    std::vector<SignalEvent> signals = signals_.take();
    const bool ending = std::any_of(signals.begin(), signals.end(), [](const SignalEvent& event) {
      return event.meaning == SignalMeaning::kEnds;
    });
    held_.insert(held_.end(), signals.begin(), signals.end());
    return ending;
  }

 protected:
  HostDevice(std::string_view programName, RenderOptions options, Keyboard keyboard,
             TerminalModeSwitches modes)
      : HostScreenParts(programName, options, keyboard, std::move(modes), *this),
        PortableDevice(frames_, isatty(kInput) == 1 && isatty(kOutput) == 1 ? Operator::kPresent
                                                                            : Operator::kAbsent) {}

  void checkEnding() override { handleSignals(); }

  [[nodiscard]] std::tm localTime(std::time_t seconds) const override {
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
  }

  // Ending signals end the program (the destructors restore the terminal); a stop
  // leaves the terminal as it was found until the program continues.
  void handleSignals() {
    bool resume = false;
    bool resize = false;
    for (std::vector<SignalEvent> signals = takeSignals(); !signals.empty();
         signals = takeSignals()) {
      for (const SignalEvent& event : signals) {
        switch (event.meaning) {
          case SignalMeaning::kStops:
            suspend();
            resume = true;
            break;
          case SignalMeaning::kContinues:
            resume = true;
            break;
          case SignalMeaning::kResizes:
            resize = true;
            break;
          case SignalMeaning::kEnds:
            end(ProgramExit{signalStatus(event.signal), {}, event.signal});
        }
      }
    }
    if (resume) {
      if (mode_) {
        mode_->reapply();
      }
      screen_.stopBlocking();
      presenter().repaint();
    } else if (resize) {
      presenter().resized();
    }
  }

  void ringBells(int count) { presenter().ringBells(count); }
  void useRenderOptions(RenderOptions options) {
    frames_.useRenderOptions(withLineFeedOfOutput(options));
  }

  void dropKeysBehindNotice(std::deque<Key>& keys, std::size_t first) {
    presenter().dropKeysBehindNotice(keys, first);
  }

 private:
  std::vector<SignalEvent> takeSignals() {
    std::vector<SignalEvent> signals = std::exchange(held_, {});
    const std::vector<SignalEvent> arrived = signals_.take();
    signals.insert(signals.end(), arrived.begin(), arrived.end());
    return signals;
  }

  void suspend() {
    presenter().suspend();
    screen_.blockAgain();
    if (mode_) {
      mode_->restore();
    }
    signals_.stopProcess();
  }
};

// The operator at a terminal: keys as they arrive, an ESC told from the start of a
// sequence by the time the rest takes.
class TerminalDevice final : public HostDevice {
 public:
  // Whether the terminal is probed (console/terminal/charset_probe.h), and for what.
  enum class TerminalProbe { kAsk, kAskWithCharset, kNone };

  // The terminal's modes only where it shows the screen too. The probe's answers are
  // taken before the first frame that needs them, or the first key.
  TerminalDevice(std::string_view programName, const TerminalProfile& profile,
                 std::chrono::milliseconds escapeDelay, TerminalProbe probe)
      : HostDevice(programName, renderOptionsOf(beforeFindings(profile)), Keyboard::kRaw,
                   isatty(kOutput) == 1 ? profile.modes : TerminalModeSwitches{}),
        profile_(beforeFindings(profile)),
        input_(profile.charset, escapeDelay, profile.keys),
        probeSent_(probe != TerminalProbe::kNone &&
                   sendTerminalProbe(kOutput, terminalProbe(probe == TerminalProbe::kAskWithCharset,
                                                            profile.charset))) {
    if (probeSent_) {
      pendingProbe_ = PendingProbe{SteadyClock::now() + kProbeTimeout,
                                   probe == TerminalProbe::kAskWithCharset, profile};
    }
  }
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;
  ~TerminalDevice() override {
    if (probeSent_ && !presented_) {
      eraseTerminalProbe(kOutput);
    }
  }

  void present(const Screen& screen, Cursor cursor) override {
    if (presented_ || !needsNoProbeAnswer(screen)) {
      takeProbeAnswers();
    }
    HostDevice::present(screen, cursor);
    presented_ = true;
  }

  // Until the probe's answers are taken, typed bytes wait where they are: a look for
  // keys before the first frame paints it first.
  void takeArrivedKeys(std::deque<Key>& keys) override {
    if (pendingProbe_) {
      return;
    }
    feedTypedDuringProbe(keys);
    lookAtInput(milliseconds{0}, keys);
    expireIfDue(keys);
  }

  // One wait per call when nothing comes: a wait that ends at the deadline is the last
  // look, so that a waiting menu costs one system call a tick besides its output.
  void waitForKeys(std::deque<Key>& keys, std::optional<Clock::time_point> deadline) override {
    const std::size_t before = keys.size();
    takeProbeAnswers();
    feedTypedDuringProbe(keys);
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
  // The probe asked and not yet answered: until when its answers are waited for, and
  // the profile they complete.
  struct PendingProbe {
    SteadyClock::time_point deadline;
    bool charsetAsked;
    TerminalProfile profile;
  };

  // A terminal of one byte per cell gets code page 437 both ways; REP only where it
  // was shown to work.
  void takeProbeAnswers() {
    if (!pendingProbe_) {
      return;
    }
    const PendingProbe probe = *std::exchange(pendingProbe_, std::nullopt);
    ProbeReading reading = awaitProbeAnswers(kInput, signalFd(), probe.deadline);
    applyCharset(withFindings(probe.profile, findingsOf(reading.reports), probe.charsetAsked));
    typedDuringProbe_ = std::move(reading.input);
  }

  // The one charset decision, for output and input together, with the abilities the
  // probe found beside it.
  void applyCharset(const TerminalProfile& profile) {
    if (profile.charset != profile_.charset || profile.abilities != profile_.abilities) {
      useRenderOptions(renderOptionsOf(profile));
      input_.useCharset(profile.charset);
      profile_ = profile;
    }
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
      end(ProgramExit{kHangUpStatus, {}});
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
      end(ProgramExit{kHangUpStatus, {}});
    }
  }

  void expireIfDue(std::deque<Key>& keys) {
    const std::size_t first = keys.size();
    input_.expireIfDue(SteadyClock::now(), keys);
    ringBells(input_.takeRejectedCount());
    dropKeysBehindNotice(keys, first);
  }

  TerminalProfile profile_;
  TerminalInput input_;
  bool probeSent_;
  std::optional<PendingProbe> pendingProbe_;
  bool presented_ = false;
  std::string typedDuringProbe_;
};

// Keys from a file or pipe, as a script.
class StreamDevice final : public HostDevice {
 public:
  // The script's bytes are read in the charset the output is written in.
  StreamDevice(RenderOptions options, std::string_view programName)
      : HostDevice(programName, options, Keyboard::kAsItIs, {}),
        script_(options.charset, programName) {}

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
  const LocaleSettings locale = readLocaleSettings();
  const TerminalProfile profile = chooseProfile(requests, locale, terminal);
  if (isatty(kInput) == 1) {
    using Probe = TerminalDevice::TerminalProbe;
    Probe probe = Probe::kNone;
    if (isatty(kOutput) == 1 && wantsTerminalProbe(requests, locale, profile, terminal)) {
      probe = wantsCharsetAnswer(requests, locale, profile.charset, terminal)
                  ? Probe::kAskWithCharset
                  : Probe::kAsk;
    }
    return std::make_unique<TerminalDevice>(programName, profile,
                                            escapeDelayFrom(environmentValue("ESCDELAY")), probe);
  }
  // No terminal answers: REP is not sent.
  return std::make_unique<StreamDevice>(renderOptionsOf(beforeFindings(profile)), programName);
}

}  // namespace console
