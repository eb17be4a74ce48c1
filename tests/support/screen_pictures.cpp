/*
 * Drives paysetup on a terminal session to the screens wanted and copies what the terminal then
 * holds into ScreenPicture values. takePicture runs the script's reach function, which types keys
 * only after the screen shows that the step before has been drawn; settle then waits for output to
 * stop, and readPicture copies cells, colours and cursor. The setting and option scripts both
 * begin with reachMainScreen, because the start-up question must be confirmed first. A wait that
 * fails goes through require and ends the picture with an exception that carries the screen's
 * text.
 */
#include "tests/support/screen_pictures.h"

#include <array>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <utility>

#include "tests/support/door_directory.h"
#include "tests/support/main_screen_labels.h"
#include "tests/support/terminal_session.h"

namespace testing_support {

namespace {

using std::chrono_literals::operator""ms;

constexpr std::string_view kCountLine = "Menu Options Added So Far : ";
constexpr std::string_view kFixedClock = "12:00:00";
// Where an item's row shows '>' once its field is open; reachSettingField waits for it before
// typing the value.
constexpr int kFieldMarkerColumn = 37;
// The setting shown being edited: the processing fee's display line, which has a help text.
constexpr int kPictureItem = 7;
constexpr std::string_view kPictureValue = "Credit Card Fee";
// The option dialogue's questions, as far as they fit a search, and the answers shown.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kPictureAnswers = {{
    {"Which Keyboard Key Will Choose This Option ?", "G"},
    {"What is the FULL path and FILENAME", "C:\\DOOR\\GOLD.ANS"},
    {"What Security Level Will be Given", "50"},
    {"What is the Length (In Days)", "30"},
    {"What is the cost of this option", "15.00"},
}};

std::string repeated(std::string_view key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) {
    keys += key;
  }
  return keys;
}

// The caller's wait is the first argument, so it has already ended when this runs, and the message
// holds the screen as it stood at that moment.
void require(bool shown, std::string_view what, const TerminalSession& session) {
  if (!shown) {
    throw std::runtime_error("no " + std::string(what) + " on the screen:\n" +
                             session.screenText());
  }
}

void reachMainScreen(TerminalSession& session) {
  require(confirmStart(session), "start-up question", session);
  require(session.waitForText(kCountLine), "main screen", session);
}

void reachStartQuestion(TerminalSession& session) {
  require(session.waitForText(kStartPrompt), "start-up question", session);
}

void reachSettingField(TerminalSession& session) {
  reachMainScreen(session);
  // Nothing is highlighted at first, so seven Downs land on item 7 and Enter opens it.
  session.type(repeated(hostkey::kDown, kPictureItem) + std::string(hostkey::kEnter));
  require(session.waitUntil([&] {
    return session.cell(itemRow(kPictureItem), kFieldMarkerColumn).glyph == U'>';
  }),
          "field of the item", session);
  // No Enter follows the value, so the field is still being edited when the picture is taken.
  session.type(kPictureValue);
  require(session.waitForText(kPictureValue), "typed value", session);
}

void reachOptionDialogue(TerminalSession& session) {
  reachMainScreen(session);
  // Up from nothing highlighted: the last item, then item 15.
  session.type(repeated(hostkey::kUp, 2) + std::string(hostkey::kEnter));
  require(session.waitForText("Menu Option #:"), "option dialogue", session);
  // Each answer once its question asks, so that none is typed ahead of its field.
  for (const auto& [question, answer] : kPictureAnswers) {
    require(session.waitForText(question), "option question", session);
    session.type(std::string(answer) + std::string(hostkey::kEnter));
  }
  // The confirmation is left unanswered, which keeps the dialogue and its five answers on the
  // screen.
  require(session.waitForText("Are These Options Correct (Y/n)?"), "confirmation", session);
}

// Reads on until the program has sent nothing for a while: the screen is complete.
void settle(TerminalSession& session) {
  // Starting one above the count forces a first turn. Each turn notes the count and waits 300 ms
  // on a condition that is never true: with 5000 bytes noted and 5200 afterwards it goes round
  // again, with 5000 still it stops.
  for (std::size_t before = session.bytesReceived() + 1; before != session.bytesReceived();) {
    before = session.bytesReceived();
    session.waitUntil([] { return false; }, 300ms);
  }
}

// Turns a terminal colour into a console colour number. The terminal's default becomes the
// fallback, which differs for foreground and background; row and column serve only the error
// message.
int consoleColourOf(int colour, int fallback, int row, int column) {
  if (colour == kDefaultColour) {
    return fallback;
  }
  if (colour == kOtherColour) {
    throw std::runtime_error("a colour that is none of the console's at row " +
                             std::to_string(row) + ", column " + std::to_string(column));
  }
  return colour;
}

// Looks at the first screen row only, since an index of column - 1 without a row offset stays in
// row 1. Colons must stand third and sixth and digits elsewhere: 09:41:07 passes, while a blank or
// a letter in the range fails.
bool isClockText(const ScreenPicture& picture) {
  for (int column = kClockFirstColumn; column <= kClockLastColumn; ++column) {
    const char32_t glyph = picture.cells[static_cast<std::size_t>(column - 1)].glyph;
    const bool colon = column == kClockFirstColumn + 2 || column == kClockFirstColumn + 5;
    if (colon ? glyph != U':' : (glyph < U'0' || glyph > U'9')) {
      return false;
    }
  }
  return true;
}

// Changes the glyphs and keeps their colours. A first row with no clock in place is left alone, so
// that other text there is not overwritten.
void fixClock(ScreenPicture& picture) {
  if (!isClockText(picture)) {
    return;
  }
  for (std::size_t i = 0; i < kFixedClock.size(); ++i) {
    picture.cells[kClockFirstColumn - 1 + i].glyph = static_cast<char32_t>(kFixedClock[i]);
  }
}

ScreenPicture readPicture(const TerminalSession& session, std::string_view title) {
  ScreenPicture picture{.title = std::string(title), .cells = {}, .cursor = {}};
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const CellView cell = session.cell(row, column);
      // Appending in this order puts cell (row, column) at index (row - 1) * kColumns + column -
      // 1, the layout that isClockText and svgOf index by.
      picture.cells.push_back(PictureCell{
          .glyph = cell.glyph,
          .foreground = consoleColourOf(cell.foreground, console::kLightGrey, row, column),
          .background = consoleColourOf(cell.background, console::kBlack, row, column)});
    }
  }
  const CursorState cursor = session.cursor();
  // A hidden cursor leaves the optional empty, and svgOf then draws none.
  if (cursor.visible) {
    picture.cursor = console::Position{cursor.row, cursor.column};
  }
  fixClock(picture);
  return picture;
}

}  // namespace

const std::vector<PictureScript>& pictureScripts() {
  static const std::vector<PictureScript> scripts = {
      {.name = "start",
       .title = "paysetup asks to confirm a brand-new credit.cnf",
       .reach = reachStartQuestion},
      {.name = "main-screen",
       .title = "paysetup's main screen, nothing highlighted yet",
       .reach = reachMainScreen},
      {.name = "setting",
       .title = "paysetup editing a setting, its help text beside it",
       .reach = reachSettingField},
      {.name = "option-dialogue",
       .title = "paysetup's menu option dialogue, its five questions answered",
       .reach = reachOptionDialogue},
  };
  return scripts;
}

ScreenPicture takePicture(const PictureScript& script, const std::filesystem::path& paysetup) {
  // Declared before the session and so destroyed after it: the directory outlives the program that
  // works in it.
  const DoorDirectory door("screen-picture");
  TerminalSession::Options options;
  options.argv = {paysetup.string()};
  options.workingDirectory = door.path();
  TerminalSession session(options);
  script.reach(session);
  // Reaching the screen proves only that the awaited text has come; the rest of the frame may
  // still be on its way.
  settle(session);
  return readPicture(session, script.title);
}

}  // namespace testing_support
