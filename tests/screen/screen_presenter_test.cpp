// What the presenter sends to a host's screen: frames, bells, the small-terminal notice
// and the repaints, over a sink that records the bytes.
#include "console/screen/screen_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/base/key.h"
#include "console/render/renderer.h"
#include "console/screen/screen.h"
#include "console/terminal/byte_frame_writer.h"

namespace {

using console::ByteFrameWriter;
using console::characterKey;
using console::Cursor;
using console::Key;
using console::Renderer;
using console::RenderOptions;
using console::Screen;
using console::ScreenPresenter;
using console::ScreenSink;
using console::ScreenSize;

// Feeds screens, size changes, repaints and stops to a ScreenPresenter and compares the bytes that
// reach the sink with those a separate Renderer produces for the same screens. The presenter draws
// through a ByteFrameWriter, which writes to a RecordingScreen, so the three are built in the
// opposite order: sink, writer, presenter. Ordinary output and the last bytes are recorded apart.
// Tests call takeSent() between steps to discard earlier output, so a later comparison sees just
// what the step under test sent.
constexpr ScreenSize kFull{25, 80};
// One row short of 25, which is enough to bring up the notice instead of the frame.
constexpr ScreenSize kSmall{24, 80};

// A screen that takes everything at once, unless a test interrupts the next write after
// a few bytes with what a host's signal handling would do.
class RecordingScreen final : public ScreenSink {
 public:
  // std::nullopt plays a file or pipe, which has no terminal size.
  explicit RecordingScreen(std::optional<ScreenSize> terminalSize) : terminalSize_(terminalSize) {}

  [[nodiscard]] std::optional<ScreenSize> size() const override {
    ++sizeQueries_;
    return terminalSize_;
  }

  // Returns how many bytes were taken, which may be fewer than offered; the caller has to carry on
  // from there. With no interruption pending it takes them all.
  std::size_t write(std::string_view bytes) override {
    if (!interruption_) {
      sent_ += bytes;
      return bytes.size();
    }
    const std::size_t taken = std::min(interruptAfter_, bytes.size());
    sent_ += bytes.substr(0, taken);
    // The handler is moved out and cleared before it runs, so a write made from inside it goes
    // through whole instead of being interrupted again. The bytes taken are recorded first, which
    // keeps them ahead of whatever the handler sends.
    std::exchange(interruption_, {})();
    return taken;
  }

  void writeLast(std::string_view bytes) noexcept override { last_ += bytes; }

  void resize(ScreenSize size) { terminalSize_ = size; }
  // Holds for one write. An "after" larger than that write takes all of it and still runs the
  // handler.
  void interruptNextWrite(std::size_t after, std::function<void()> signalHandling) {
    interruptAfter_ = after;
    interruption_ = std::move(signalHandling);
  }
  // The bytes written since the last call.
  std::string takeSent() { return std::exchange(sent_, {}); }
  // Unlike takeSent(), this doesn't clear the record, so the bytes of a stop and a later leave add
  // up within a test.
  [[nodiscard]] const std::string& lastBytes() const { return last_; }
  [[nodiscard]] int sizeQueries() const { return sizeQueries_; }

 private:
  std::optional<ScreenSize> terminalSize_;
  // Mutable because size() is const but still has to count its calls.
  mutable int sizeQueries_ = 0;
  std::string sent_;
  std::string last_;
  std::size_t interruptAfter_ = 0;
  std::function<void()> interruption_;
};

// Text starts at row 3, column 5. The cast keeps bytes above 127 from turning negative where char
// is signed.
Screen screenWith(std::string_view text) {
  Screen screen;
  screen.locate(3, 5);
  for (const char c : text) {
    screen.put(static_cast<unsigned char>(c));
  }
  return screen;
}

// A new Renderer has no earlier frame to compare with, so it yields the complete frame. The false
// goes with the Cursor::kHidden that the tests present with.
std::string wholeFrame(const Screen& screen) {
  Renderer renderer{RenderOptions{}};
  return renderer.frame(screen, false);
}

TEST(ScreenPresenter, TooSmallATerminalShowsTheNoticeOnceAndRepaintsWhenBigAgain) {
  RecordingScreen sink{kSmall};
  ByteFrameWriter writer{RenderOptions{}, sink};
  ScreenPresenter presenter{writer};

  presenter.present(screenWith("first"), Cursor::kHidden);
  // This sends nothing while the notice stands, but the presenter must remember it: the repaint at
  // full size shows "second", not "first".
  presenter.present(screenWith("second"), Cursor::kHidden);
  presenter.resized();
  EXPECT_EQ(sink.takeSent(), Renderer{RenderOptions{}}.smallTerminalNotice(24, 80))
      << "one notice, however often the screen changes or the size is asked again";

  sink.resize(kFull);
  presenter.resized();
  EXPECT_EQ(sink.takeSent(), wholeFrame(screenWith("second")));

  // Enough rows but one column short, so width alone brings the notice back too.
  sink.resize(ScreenSize{25, 79});
  presenter.resized();
  EXPECT_EQ(sink.takeSent(), Renderer{RenderOptions{}}.smallTerminalNotice(25, 79))
      << "smaller again: the notice again";
}

TEST(ScreenPresenter, ASizeThatDidNotChangeSendsNothing) {
  RecordingScreen sink{kFull};
  ByteFrameWriter writer{RenderOptions{}, sink};
  ScreenPresenter presenter{writer};
  presenter.present(screenWith("text"), Cursor::kHidden);
  sink.takeSent();

  presenter.resized();
  EXPECT_EQ(sink.takeSent(), "");
  presenter.repaint();
  EXPECT_EQ(sink.takeSent(), wholeFrame(screenWith("text"))) << "a repaint is unconditional";
}

TEST(ScreenPresenter, AFileOrPipeIsEightyByTwentyFiveAndNeverAskedAgain) {
  RecordingScreen sink{std::nullopt};
  ByteFrameWriter writer{RenderOptions{}, sink};
  ScreenPresenter presenter{writer};
  presenter.present(screenWith("text"), Cursor::kHidden);
  EXPECT_EQ(sink.takeSent(), wholeFrame(screenWith("text")));

  presenter.resized();
  presenter.repaint();
  presenter.suspend();
  EXPECT_EQ(sink.takeSent(), "");
  EXPECT_EQ(sink.lastBytes(), "") << "a stop leaves a file as it is";
  // One query covers the first present and the three calls after it: having no size is remembered.
  EXPECT_EQ(sink.sizeQueries(), 1);

  // Leaving, unlike a stop, does write the closing bytes to a file or pipe.
  presenter.leave();
  EXPECT_EQ(sink.lastBytes(), Renderer{RenderOptions{}}.leave());
}

TEST(ScreenPresenter, ARepaintWhileAFrameGoesOutCancelsTheRestOfIt) {
  RecordingScreen sink{kFull};
  ByteFrameWriter writer{RenderOptions{}, sink};
  ScreenPresenter presenter{writer};
  presenter.present(screenWith("before"), Cursor::kHidden);
  sink.takeSent();

  // This renderer goes through the same two screens as the presenter's, so its second frame holds
  // just the change from "before" to "after".
  Renderer expected{RenderOptions{}};
  const std::string before = expected.frame(screenWith("before"), false);
  ASSERT_FALSE(before.empty());
  const std::string change = expected.frame(screenWith("after"), false);
  // The change must be longer than 3 bytes, or the interruption would come after its end and
  // nothing would be left to cancel.
  ASSERT_GT(change.size(), 3U);

  sink.interruptNextWrite(3, [&presenter] { presenter.repaint(); });
  presenter.present(screenWith("after"), Cursor::kHidden);
  // Three bytes of the change are already out and can't be recalled; the rest is dropped for a
  // whole frame. That frame shows "after", so the new screen must be stored before its bytes go
  // out.
  EXPECT_EQ(sink.takeSent(), change.substr(0, 3) + wholeFrame(screenWith("after")));
}

TEST(ScreenPresenter, SignalsThatRepaintNothingLetTheFrameGoOn) {
  RecordingScreen sink{kFull};
  ByteFrameWriter writer{RenderOptions{}, sink};
  ScreenPresenter presenter{writer};
  // The sink takes 3 bytes and the handler does nothing. The writer must resume at byte 3:
  // starting over would repeat bytes, and stopping would lose the rest.
  sink.interruptNextWrite(3, [] {});
  presenter.present(screenWith("text"), Cursor::kHidden);
  EXPECT_EQ(sink.takeSent(), wholeFrame(screenWith("text")));
}

TEST(ScreenPresenter, KeysThatArriveWhileTheNoticeShowsAreDroppedWithABeepEach) {
  RecordingScreen sink{kSmall};
  ByteFrameWriter writer{RenderOptions{}, sink};
  ScreenPresenter presenter{writer};
  presenter.present(screenWith("text"), Cursor::kHidden);
  sink.takeSent();

  std::deque<Key> keys{characterKey('a'), characterKey('b'), characterKey('c')};
  // The 1 is how many keys were queued before the latest arrivals: "a" stays, "b" and "c" go with
  // one beep apiece.
  presenter.dropKeysBehindNotice(keys, 1);
  EXPECT_EQ(keys, std::deque<Key>{characterKey('a')}) << "keys that came before stay";
  EXPECT_EQ(sink.takeSent(), "\a\a");

  sink.resize(kFull);
  presenter.resized();
  sink.takeSent();
  keys.push_back(characterKey('d'));
  presenter.dropKeysBehindNotice(keys, 1);
  EXPECT_EQ(keys.size(), 2U) << "the screen shows again: keys act";
  EXPECT_EQ(sink.takeSent(), "");
}

TEST(ScreenPresenter, BellsAndTheLastBytes) {
  RecordingScreen sink{kFull};
  ByteFrameWriter writer{RenderOptions{}, sink};
  ScreenPresenter presenter{writer};
  presenter.leave();
  EXPECT_EQ(sink.lastBytes(), "") << "nothing drawn, nothing to restore";

  presenter.ringBells(0);
  presenter.ringBells(3);
  EXPECT_EQ(sink.takeSent(), "\a\a\a");

  presenter.present(screenWith("text"), Cursor::kHidden);
  presenter.suspend();
  // The equality also shows that the earlier leave(), made before anything was drawn, didn't use
  // up the closing bytes.
  EXPECT_EQ(sink.lastBytes(), Renderer{RenderOptions{}}.leave());
}

// The four switch strings share the start "\x1b[?1", so the tests below look for that prefix to
// find out whether one of them was sent.
constexpr std::string_view kKeypadOn = "\x1b[?1h\x1b=";
constexpr std::string_view kKeypadOff = "\x1b[?1l\x1b>";
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";

// The keypad strings come from this file but the mouse strings from sgrMouseReports(), so kMouseOn
// and kMouseOff must match what that function returns.
console::TerminalModeSwitches keypadAndMouse() {
  return {.keypad = {.on = std::string(kKeypadOn), .off = std::string(kKeypadOff)},
          .mouse = console::sgrMouseReports()};
}

// substr stops at the end of the text, so a text shorter than the prefix compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

TEST(ByteFrameWriterModes, KeypadAndMouseHoldWhileTheProgramDrawsAndEndOnLeavingAndStopping) {
  RecordingScreen sink(kFull);
  ByteFrameWriter writer{RenderOptions{}, sink, keypadAndMouse()};
  ScreenPresenter presenter{writer};
  presenter.present(screenWith("a"), Cursor::kHidden);
  EXPECT_TRUE(startsWith(sink.takeSent(), kKeypadOn)) << "before the first frame";
  writer.setMouseReporting(console::MouseReporting::kOn);
  presenter.present(screenWith("b"), Cursor::kHidden);
  EXPECT_TRUE(startsWith(sink.takeSent(), kMouseOn));
  presenter.present(screenWith("c"), Cursor::kHidden);
  EXPECT_EQ(sink.takeSent().find("\x1b[?1"), std::string::npos) << "each switch once";

  presenter.suspend();
  // Modes are switched off in the reverse of the order they went on: mouse first, then keypad.
  EXPECT_TRUE(startsWith(sink.lastBytes(), std::string(kMouseOff) + std::string(kKeypadOff)));
  presenter.repaint();
  EXPECT_TRUE(startsWith(sink.takeSent(), std::string(kKeypadOn) + std::string(kMouseOn)))
      << "again after the stop";

  writer.setMouseReporting(console::MouseReporting::kOff);
  presenter.present(screenWith("e"), Cursor::kHidden);
  EXPECT_TRUE(startsWith(sink.takeSent(), kMouseOff)) << "before the failure report";
  writer.setMouseReporting(console::MouseReporting::kOn);
  // The same "e" again leaves no cell to redraw, so the mode switch is the whole output.
  presenter.present(screenWith("e"), Cursor::kHidden);
  EXPECT_EQ(sink.takeSent(), kMouseOn) << "a mode goes out even when no cell changed";
  presenter.leave();
  EXPECT_NE(sink.lastBytes().rfind(std::string(kKeypadOff) + "\x1b[m"), std::string::npos);
  // kKeypadOff holds one ">" and kMouseOff none, so counting that character counts the keypad
  // switches: one from suspend(), one from leave().
  EXPECT_EQ(std::count(sink.lastBytes().begin(), sink.lastBytes().end(), '>'), 2)
      << "keypad off at the stop and at the end, nothing more";
}

TEST(ByteFrameWriterModes, AnEmptySwitchIsAModeTheTerminalNeverGets) {
  RecordingScreen sink(kFull);
  // Without the third argument the switches are empty, so turning mouse reporting on has nothing
  // to send.
  ByteFrameWriter writer{RenderOptions{}, sink};
  ScreenPresenter presenter{writer};
  writer.setMouseReporting(console::MouseReporting::kOn);
  presenter.present(screenWith("a"), Cursor::kHidden);
  EXPECT_EQ(sink.takeSent().find("\x1b[?1"), std::string::npos);
  presenter.leave();
  EXPECT_EQ(sink.lastBytes().find("\x1b[?1"), std::string::npos);
}

}  // namespace
