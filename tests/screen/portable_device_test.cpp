// The ending policy every host's device keeps through the portable device: before a
// save's replace an ending ends the program as it came; from the replace on, whatever
// ends it (a signal heard, a screen gone) ends it with status 0.
#include "console/screen/portable_device.h"

#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <optional>
#include <string>

#include "console/base/exit_status.h"
#include "console/base/program_exit.h"
#include "console/screen/frame_writer.h"
#include "console/screen/screen.h"

namespace {

using console::Clock;
using console::Cursor;
using console::Key;
using console::ProgramExit;
using console::Screen;
using console::ScreenSize;

constexpr int kTermSignal = 15;

// A screen that has gone once told so: its reader closed the pipe.
class GoneScreen final : public console::FrameWriter {
 public:
  [[nodiscard]] std::optional<ScreenSize> size() const override { return ScreenSize{25, 80}; }
  bool writeFrame(const Screen& /*screen*/, Cursor /*cursor*/) override {
    throwIfGone();
    return true;
  }
  void writeNotice(ScreenSize /*size*/) override { throwIfGone(); }
  void writeBells(int /*count*/) override { throwIfGone(); }
  void forget() override {}
  void writeLeave() noexcept override { ++leaves; }

  bool gone = false;
  int leaves = 0;

 private:
  void throwIfGone() const {
    if (gone) {
      throw ProgramExit{console::kBrokenPipeStatus, {}};
    }
  }
};

// A host that has heard of SIGTERM once told so.
class TestDevice final : public console::PortableDevice {
 public:
  explicit TestDevice(GoneScreen& screen) : PortableDevice(screen, Operator::kPresent) {}

  void takeArrivedKeys(std::deque<Key>& /*keys*/) override {}
  void waitForKeys(std::deque<Key>& /*keys*/,
                   std::optional<Clock::time_point> /*deadline*/) override {}

  bool terminated = false;

 private:
  void checkEnding() override {
    if (terminated) {
      end(ProgramExit{console::signalStatus(kTermSignal), {}, kTermSignal});
    }
  }
  [[nodiscard]] std::tm localTime(std::time_t /*seconds*/) const override { return std::tm{}; }
};

enum class Moment { kBeforeTheReplace, kAfterTheReplace };
enum class Ending { kSignalHeard, kScreenGone };

struct Case {
  const char* name;
  Moment moment;
  Ending ending;
  int status;
  int signal;  // raised again at the end of main; 0 for none
};

const Case kCases[] = {
    {"SignalBeforeTheReplace", Moment::kBeforeTheReplace, Ending::kSignalHeard, 128 + kTermSignal,
     kTermSignal},
    {"ScreenGoneBeforeTheReplace", Moment::kBeforeTheReplace, Ending::kScreenGone,
     console::kBrokenPipeStatus, 0},
    {"SignalAfterTheReplace", Moment::kAfterTheReplace, Ending::kSignalHeard, 0, 0},
    {"ScreenGoneAfterTheReplace", Moment::kAfterTheReplace, Ending::kScreenGone, 0, 0},
};

class EndingPolicy : public ::testing::TestWithParam<Case> {};

TEST_P(EndingPolicy, EndsAsTheSaveRuleSays) {
  const Case& test = GetParam();
  GoneScreen screen;
  {
    TestDevice device(screen);
    const Screen cells;
    device.present(cells, Cursor{});
    device.beforeFileReplaced();
    if (test.moment == Moment::kAfterTheReplace) {
      device.fileReplaced();
    }
    device.terminated = test.ending == Ending::kSignalHeard;
    screen.gone = test.ending == Ending::kScreenGone;
    try {
      device.present(cells, Cursor{});
      ADD_FAILURE() << "the program goes on";
    } catch (const ProgramExit& ending) {
      EXPECT_EQ(ending.status, test.status);
      EXPECT_EQ(ending.signal, test.signal);
    }
  }
  EXPECT_EQ(screen.leaves, 1) << "the screen is left once, on every ending";
}

INSTANTIATE_TEST_SUITE_P(PortableDevice, EndingPolicy, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
