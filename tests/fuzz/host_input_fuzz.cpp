// The POSIX host's input path in one process, as a terminal drives it: the charset
// probe's exchange over a pipe (the bytes that arrive while it waits, its answer among
// them or not), then the bytes typed during the probe and the rest in reads at times the
// input chooses, through the escape delay and the decoder with a terminal's terminfo
// keys and its mouse reports, with signals raised between the reads and seen by the
// host's one wait on the signal pipe.
//
// Checked: the probe's exchange reads what came whole, as the reader of its answers
// reads all the bytes at once, and takes out only answers; a wait for the rest of a key
// never lasts past the escape delay after the last bytes, and once the delay has passed
// nothing is pending; reads that come within the delay give the keys and beeps of the
// same bytes in one read, in the charset the answers show; every signal raised wakes
// the wait and is taken once.
//
// Input: a header byte (bits 0-1 the locale's charset: utf8, cp437, latin1, ascii; bits
// 2-3 the terminfo keys: none, xterm's, st's, PuTTY's SCO keys), the number of bytes
// the probe reads, those bytes, then steps of one byte each: 00xxxxxx a read of the
// next xxxxxx + 1 bytes, 01xxxxxx xxxxxx * 4 ms passing, 1xxxxxxx a signal raised (of
// kSignals).
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/base/key.h"
#include "console/base/output_modes.h"
#include "console/input/key_decoder.h"
#include "console/input/terminal_input.h"
#include "console/posix/descriptor_wait.h"
#include "console/posix/host_environment.h"
#include "console/posix/probe_terminal.h"
#include "console/posix/signal_pipe.h"
#include "console/terminal/charset_probe.h"

namespace {

using console::Key;
using console::TerminalInput;
using std::chrono::milliseconds;

constexpr milliseconds kEscapeDelay{100};
constexpr milliseconds kTimeStep{4};
constexpr std::uint8_t kKindBits = 0xC0;
constexpr std::uint8_t kTimePasses = 0x40;
constexpr std::uint8_t kSignalBit = 0x80;
constexpr std::uint8_t kCountBits = 0x3F;

// Signals a running program takes through the pipe, ending ones among them: raised by
// the target itself, they only write their byte. SIGALRM is left to libFuzzer's timer.
constexpr std::array kSignals = {SIGWINCH, SIGCONT, SIGTSTP, SIGTERM, SIGHUP,
                                 SIGINT,   SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2};

constexpr std::array kCharsets = {console::Charset::kUtf8, console::Charset::kCp437,
                                  console::Charset::kLatin1, console::Charset::kAscii};

// A broken rule ends the run once the signal pipe has given libFuzzer its handlers back,
// so that the abort leaves its input behind.
struct BrokenRule {
  const char* rule;
};

void check(bool condition, const char* rule) {
  if (!condition) {
    throw BrokenRule{rule};
  }
}

// The terminfo keys of these entries, read as the host reads them (none for an entry
// this machine lacks). PuTTY's SCO F1 is CSI M, the start of an X10 mouse report.
constexpr std::array<const char*, 3> kTerminals = {"xterm-256color", "st-256color", "putty-sco"};

console::TerminalKeys terminfoKeys(std::uint8_t header) {
  static const std::vector<console::TerminalKeys> entries = [] {
    std::vector<console::TerminalKeys> read{{}};
    for (const char* term : kTerminals) {
      setenv("TERM", term, 1);
      const console::TerminalSettings settings = console::readTerminalSettings();
      read.push_back(settings.terminfo ? settings.terminfo->keys : console::TerminalKeys{});
    }
    return read;
  }();
  return entries[(header >> 2U) % entries.size()];
}

// A pipe whose ends close with it.
struct Pipe {
  Pipe() { check(pipe(ends.data()) == 0, "no pipe"); }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    for (const int end : ends) {
      if (end >= 0) {
        close(end);
      }
    }
  }
  void closeWriteEnd() {
    close(ends[1]);
    ends[1] = -1;
  }
  std::array<int, 2> ends{-1, -1};
};

// The probe's exchange with a terminal that sends these bytes and then nothing more.
console::ProbeReading probeOver(std::string_view sent, int signalFd) {
  const int screen = open("/dev/null", O_WRONLY | O_CLOEXEC);
  check(screen >= 0, "no /dev/null");
  const bool asked =
      console::sendTerminalProbe(screen, console::terminalProbe(true, console::Charset::kUtf8));
  close(screen);
  check(asked, "the probe did not go out");
  Pipe terminal;
  check(write(terminal.ends[1], sent.data(), sent.size()) == static_cast<ssize_t>(sent.size()),
        "the probe's bytes did not fit the pipe");
  terminal.closeWriteEnd();
  return console::awaitProbeAnswers(terminal.ends[0], signalFd,
                                    std::chrono::steady_clock::now() + console::kProbeTimeout);
}

// The exchange read what the terminal sent, whole, and took out only its answers: as
// the reader of answers finds them in all the bytes at once.
void checkProbe(std::string_view sent, const console::ProbeReading& reading) {
  const console::ProbeReading whole = console::readProbeAnswers(sent);
  check(reading.reports == whole.reports && reading.input == whole.input,
        "the exchange read otherwise than all the bytes at once");
  if (reading.reports.empty()) {
    check(reading.input == sent, "typed bytes lost without an answer");
  }
  const std::size_t removed = sent.size() - reading.input.size();
  constexpr std::size_t kShortestAnswer = std::string_view("\x1b[1;1R").size();
  constexpr std::size_t kLongestAnswer = std::string_view("\x1b[9999;9999R").size();
  check(removed >= kShortestAnswer * reading.reports.size() &&
            removed <= kLongestAnswer * reading.reports.size(),
        "the answers taken out are not the answers' bytes");
}

struct Run {
  std::deque<Key> keys;
  int rejected = 0;
};

// All the bytes in one read, then the delay.
Run inOneRead(const console::TerminalKeys& keys, console::Charset charset, std::string_view bytes) {
  TerminalInput input(charset, kEscapeDelay, keys);
  const TerminalInput::TimePoint start{};
  Run run;
  input.feed(bytes, start, run.keys);
  input.expireIfDue(start + kEscapeDelay, run.keys);
  run.rejected = input.takeRejectedCount();
  return run;
}

// A raised signal wakes the host's wait on the keyboard (a pipe with nothing in it) and
// is then taken, once. One ignored when the pipe was made stays ignored.
void raiseAndTake(int signal, console::SignalPipe& signals, int keyboard) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  if (action.sa_handler == SIG_IGN) {
    return;
  }
  raise(signal);
  const console::WaitOutcome outcome = console::waitForDescriptor(
      keyboard, console::Readiness::kReadable, signals.fd(), milliseconds{0});
  check(outcome.signalCame && !outcome.ready, "the wait did not see the signal");
  const std::vector<console::SignalEvent> taken = signals.take();
  check(taken.size() == 1 && taken.front().signal == signal, "the signal was not taken once");
  check(signals.take().empty(), "a signal taken twice");
}

void runInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t header = data[0];
  const console::Charset charset = kCharsets[header & 3U];
  const console::TerminalKeys keys = terminfoKeys(header);
  const std::size_t probeLength = std::min<std::size_t>(data[1], size - 2);
  const std::string_view probeBytes(reinterpret_cast<const char*>(data) + 2, probeLength);
  std::string_view steps(reinterpret_cast<const char*>(data) + 2 + probeLength,
                         size - 2 - probeLength);

  console::SignalPipe signals;
  Pipe keyboard;
  const console::ProbeReading probe = probeOver(probeBytes, signals.fd());
  checkProbe(probeBytes, probe);

  // The charset the answers show, where they show one, as the host then reads keys.
  TerminalInput input(charset, kEscapeDelay, keys);
  const console::Charset shown = console::findingsOf(probe.reports).charset.value_or(charset);
  input.useCharset(shown);
  TerminalInput::TimePoint now{};
  Run run;
  std::string fed = probe.input;
  input.feed(probe.input, now, run.keys);
  bool delayPassed = false;
  while (!steps.empty()) {
    const auto step = static_cast<std::uint8_t>(steps.front());
    steps.remove_prefix(1);
    if ((step & kSignalBit) != 0) {
      raiseAndTake(kSignals[(step & ~kSignalBit) % kSignals.size()], signals, keyboard.ends[0]);
    } else if ((step & kKindBits) == kTimePasses) {
      now += kTimeStep * (step & kCountBits);
      delayPassed = delayPassed || (input.deadline() && now >= *input.deadline());
      input.expireIfDue(now, run.keys);
      check(!input.deadline() || *input.deadline() > now, "pending past the escape delay");
    } else {
      const std::string_view bytes = steps.substr(0, (step & kCountBits) + 1U);
      steps.remove_prefix(bytes.size());
      fed += bytes;
      input.feed(bytes, now, run.keys);
      check(!input.deadline() || *input.deadline() <= now + kEscapeDelay,
            "a wait longer than the escape delay");
    }
  }
  now += kEscapeDelay;
  input.expireIfDue(now, run.keys);
  check(!input.deadline(), "pending once the delay has passed");
  run.rejected = input.takeRejectedCount();
  if (!delayPassed) {
    const Run whole = inOneRead(keys, shown, fed);
    check(run.keys == whole.keys && run.rejected == whole.rejected,
          "reads within the delay decode otherwise than one read");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  try {
    runInput(data, size);
  } catch (const BrokenRule& broken) {
    std::cerr << broken.rule << '\n';
    std::abort();
  }
  return 0;
}
