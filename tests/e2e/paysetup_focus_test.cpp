// Where the real paysetup leaves the terminal's cursor: on what the operator is working
// on, so that a screen reader or magnifier that follows the cursor reads it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/main_screen.h"
#include "tests/support/door_directory.h"
#include "tests/support/main_screen_labels.h"
#include "tests/support/terminal_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CursorState;
using testing_support::itemRow;
using testing_support::kCountLine;
using testing_support::kItemCount;
using testing_support::kLabelColumn;
using testing_support::kLabelWidth;
using testing_support::TerminalSession;
using testing_support::hostkey::kDown;
using testing_support::hostkey::kEnter;
using testing_support::hostkey::kUp;

constexpr std::string_view kBackspace = "\x7f";
constexpr std::string_view kKeyPrompt = "Press any key to return to system";
// Where item 1's field starts.
constexpr int kFieldColumn = 38;

std::string times(std::string_view key, int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) {
    keys += key;
  }
  return keys;
}

// Cells holding plain ASCII; anything else shows as '?'.
std::string asciiCells(const TerminalSession& session, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    const char32_t glyph = session.cell(row, column).glyph;
    text += glyph < 0x80 ? static_cast<char>(glyph) : '?';
  }
  return text;
}

std::string clockText(const TerminalSession& session) {
  return asciiCells(session, 1, testing_support::kClockFirstColumn,
                    testing_support::kClockLastColumn);
}

// What a reader that follows the cursor reads in the label box: from the cursor to the
// box's right edge, without the spaces after the label.
std::string textUnderCursor(const TerminalSession& session) {
  const CursorState cursor = session.cursor();
  const std::string text =
      asciiCells(session, cursor.row, cursor.column, kLabelColumn + kLabelWidth - 1);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string label(int item) {
  const std::string& padded = editor::kMenuLabels[static_cast<std::size_t>(item)];
  return padded.substr(0, padded.find_last_not_of(' ') + 1);
}

struct FocusCase {
  const char* name;
  bool directoryInPlaceOfFile = false;  // makes the save fail
  // Keys at the main menu, each group typed once the screen has taken the one before.
  std::vector<std::string> keys;
  // Waited for after the keys, beside the cursor's place.
  std::function<bool(const TerminalSession&)> settled;
  int row;
  int column;
  bool shownWithoutReader = false;
};

bool highlighted(const TerminalSession& session, int item) {
  return testing_support::labelIn(session, item, console::kLightGrey);
}

// The clock of a screen reader's run stands still: two seconds stand for two ticks.
std::vector<FocusCase> focusCases(bool screenReader) {
  auto on = [](int item) {
    return [item](const TerminalSession& s) { return highlighted(s, item); };
  };
  auto shows = [](std::string text) {
    return [text = std::move(text)](const TerminalSession& s) {
      return s.screenText().find(text) != std::string::npos;
    };
  };
  auto field = [](std::string text) {
    return [text = std::move(text)](const TerminalSession& s) {
      const int last = kFieldColumn + static_cast<int>(text.size());
      return asciiCells(s, itemRow(1), kFieldColumn, last) == text + "?";
    };
  };
  auto untouched = [](const TerminalSession& s) {
    return s.rowText(22).find(kCountLine) != std::string::npos;
  };
  return {
      {"before anything is highlighted: the key hint", false, {}, untouched, 1, 2},
      {"Down to item 1", false, {std::string(kDown)}, on(1), itemRow(1), kLabelColumn},
      {"Down to item 2", false, {times(kDown, 2)}, on(2), itemRow(2), kLabelColumn},
      {"Up from 3 to 2",
       false,
       {times(kDown, 3), std::string(kUp)},
       on(2),
       itemRow(2),
       kLabelColumn},
      {"Up wraps from 1 to 16",
       false,
       {std::string(kDown), std::string(kUp)},
       on(16),
       itemRow(16),
       kLabelColumn},
      {"Down wraps from 16 to 1",
       false,
       {std::string(kUp), std::string(kDown)},
       on(1),
       itemRow(1),
       kLabelColumn},
      {"item 5 across two clock ticks",
       false,
       {times(kDown, 5)},
       [on, screenReader, first = std::string(), seen = 0,
        start = std::chrono::steady_clock::now()](const TerminalSession& s) mutable {
         const std::string now = clockText(s);
         if (now != first) {
           first = now;
           ++seen;
         }
         const bool ticked = screenReader ? std::chrono::steady_clock::now() - start >
                                                std::chrono::milliseconds{2200}
                                          : seen >= 3;
         return on(5)(s) && ticked;
       },
       itemRow(5),
       kLabelColumn},
      {"a field after typing",
       false,
       {std::string(kDown) + std::string(kEnter), "Bob"},
       field("Bob"),
       itemRow(1),
       kFieldColumn + 3},
      {"a field after Backspace",
       false,
       {std::string(kDown) + std::string(kEnter), "Bob", std::string(kBackspace)},
       field("Bo"),
       itemRow(1),
       kFieldColumn + 2},
      {"the option dialogue after its prompt",
       false,
       {std::string(kUp) + std::string(kUp) + std::string(kEnter)},
       shows("Menu Option #:  1"),
       5,
       4,
       true},
      {"the failure report at its key prompt",
       true,
       {std::string(kUp) + std::string(kEnter)},
       shows(std::string(kKeyPrompt)),
       24,
       static_cast<int>(kKeyPrompt.size()) + 1},
  };
}

class PaysetupFocus : public ::testing::TestWithParam<std::vector<std::string>> {
 protected:
  [[nodiscard]] TerminalSession::Options paysetup() const {
    return testing_support::startIn(door_.path(), PAYSETUP_PATH, GetParam());
  }

  [[nodiscard]] bool screenReader() const { return !GetParam().empty(); }

  void reachMainMenu(TerminalSession& session) const {
    ASSERT_TRUE(testing_support::confirmStart(session)) << session.screenText();
    ASSERT_TRUE(session.waitUntil([&] {
      return session.rowText(22).find(kCountLine) != std::string::npos;
    })) << session.screenText();
  }

  testing_support::DoorDirectory door_{"paysetup-focus"};
};

TEST_P(PaysetupFocus, CursorRestsWhereTheFocusIs) {
  for (FocusCase c : focusCases(screenReader())) {
    SCOPED_TRACE(c.name);
    fs::remove_all(door_.configFile());
    if (c.directoryInPlaceOfFile) {
      fs::create_directory(door_.configFile());
    }
    TerminalSession session(paysetup());
    reachMainMenu(session);
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      // Each group after the screen has shown the last one's effect.
      session.type(c.keys[i]);
      if (i + 1 < c.keys.size()) {
        session.waitUntil([] { return false; }, std::chrono::milliseconds{200});
      }
    }
    const CursorState expected{c.row, c.column, screenReader() || c.shownWithoutReader};
    EXPECT_TRUE(session.waitUntil([&] {
      return c.settled(session) && session.cursor() == expected;
    })) << "cursor "
        << session.cursor() << ", expected " << expected << "\n"
        << session.screenText();
  }
}

// After each key the label under the cursor is the highlighted item's, all the way
// round in both directions.
TEST_P(PaysetupFocus, CursorFollowingReaderReadsTheHighlightedLabel) {
  TerminalSession session(paysetup());
  reachMainMenu(session);
  int item = 0;
  for (const std::string_view key : {kDown, kUp}) {
    for (int press = 0; press < kItemCount + 1; ++press) {
      session.type(key);
      item = key == kDown ? item % kItemCount + 1 : (item + kItemCount - 2) % kItemCount + 1;
      ASSERT_TRUE(session.waitUntil([&] {
        return highlighted(session, item) && textUnderCursor(session) == label(item);
      })) << "item "
          << item << ": the reader reads \"" << textUnderCursor(session) << "\"\n"
          << session.screenText();
    }
  }
}

// A bytes' count of the program's output, unchanged for a while: what it wrote while
// waiting for a key.
std::size_t bytesWhileWaiting(TerminalSession& session) {
  const std::size_t before = session.bytesReceived();
  session.waitUntil([] { return false; }, std::chrono::milliseconds{2500});
  return session.bytesReceived() - before;
}

// Across two seconds, at the main menu and in a field: not one byte.
TEST_P(PaysetupFocus, ScreenReaderRunWritesNothingWhileWaiting) {
  if (!screenReader()) {
    GTEST_SKIP() << "the design's clock ticks";
  }
  TerminalSession session(paysetup());
  reachMainMenu(session);
  session.type(kDown);
  ASSERT_TRUE(session.waitUntil([&] { return highlighted(session, 1); }));
  session.waitUntil([] { return false; }, std::chrono::milliseconds{200});
  EXPECT_EQ(bytesWhileWaiting(session), 0U) << "at the menu";
  const std::string clock = clockText(session);
  // The field drops keys typed before it starts.
  session.type(kEnter);
  ASSERT_TRUE(session.waitUntil(
      [&] { return session.cell(itemRow(1), testing_support::kMarkerColumn).glyph == U'>'; }));
  session.type("Bob");
  ASSERT_TRUE(session.waitUntil(
      [&] { return asciiCells(session, itemRow(1), kFieldColumn, kFieldColumn + 2) == "Bob"; }));
  session.waitUntil([] { return false; }, std::chrono::milliseconds{200});
  EXPECT_EQ(bytesWhileWaiting(session), 0U) << "in a field";
  EXPECT_EQ(clockText(session), clock) << "the clock stands still";
}

// Nothing a reader would speak wrongly: no probe glyph or question, no repeated glyphs.
TEST_P(PaysetupFocus, ScreenReaderRunSendsNoProbeAndNoRepeats) {
  if (!screenReader()) {
    GTEST_SKIP() << "the design's run probes and repeats where the terminal offers it";
  }
  TerminalSession session(paysetup());
  reachMainMenu(session);
  const std::string sent = session.received();
  EXPECT_EQ(sent.find("\x1b[6n"), std::string::npos);
  EXPECT_EQ(sent.find("\u00e9"), std::string::npos);
  EXPECT_FALSE(std::regex_search(sent, std::regex("\x1b\\[[0-9]*b")));
}

INSTANTIATE_TEST_SUITE_P(Looks, PaysetupFocus,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--screen-reader"}));

}  // namespace
