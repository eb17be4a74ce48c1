#include "console/screen/console.h"

#include <chrono>
#include <string>

namespace console {

namespace {

using std::chrono::seconds;

// The second the clock shows at time t: the one that has begun, as a wall clock shows it.
Clock::time_point shownSecond(Clock::time_point t) {
  return std::chrono::floor<seconds>(t);
}

std::string twoDigits(int value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

Console::Console(ConsoleDevice& device, ScreenAccess access) : device_(device), access_(access) {
  useColors(asked_);
}

void Console::setColor(int foreground, int background) {
  useColors({foreground & 0x0F, background & 0x07});
}

void Console::setForeground(int foreground) {
  useColors({foreground & 0x0F, asked_.background});
}

void Console::useColors(ColorPair asked) {
  asked_ = asked;
  const ColorPair shown = shownColors(access_.look, asked);
  screen_.setForeground(shown.foreground);
  screen_.setBackground(shown.background);
}

void Console::printText(std::string_view text, LineEnd end) {
  screen_.startText(text.size());
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code == code::kBell) {
      beep();
    } else {
      screen_.put(code);
    }
  }
  if (end == LineEnd::kYes) {
    screen_.lineEnd();
  }
}

void Console::printGlyphs(std::string_view text, LineEnd end) {
  screen_.startText(text.size());
  for (const char c : text) {
    screen_.putGlyph(static_cast<unsigned char>(c));
  }
  if (end == LineEnd::kYes) {
    screen_.lineEnd();
  }
}

void Console::printInteger(int value, LineEnd end) {
  const std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
  printText((value < 0 ? "-" : " ") + digits + " ", end);
}

bool Console::keyWaiting() {
  if (keys_.empty() && !waitFoundNone_) {
    device_.takeArrivedKeys(keys_);
  }
  waitFoundNone_ = false;
  return !keys_.empty();
}

Key Console::takeKey() {
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<Key> Console::readKeyNow() {
  while (keyWaiting()) {
    if (const Key key = takeKey(); !key.isMouse()) {
      return key;
    }
  }
  return std::nullopt;
}

std::optional<Key> Console::readInputNow() {
  if (!keyWaiting()) {
    return std::nullopt;
  }
  return takeKey();
}

Key Console::nextKey(Cursor cursor, std::optional<Position> focus) {
  screen_.setFocus(focus);
  for (;;) {
    while (!keyWaiting()) {
      present(cursor);
      device_.waitForKeys(keys_, std::nullopt);
    }
    if (const Key key = takeKey(); !key.isMouse()) {
      return key;
    }
  }
}

unsigned char Console::waitChar(std::optional<Position> focus) {
  return nextKey(Cursor::kHidden, focus).character();
}

Key Console::waitKeyWithCursor() {
  return nextKey(Cursor::kShown, std::nullopt);
}

// Only a key already taken ends it at once: one that arrived since the last look ends
// the device's wait at once, so that a waiting menu looks at the keyboard once a tick.
void Console::waitForKeyOrClockChange(std::optional<Position> focus) {
  if (!keys_.empty()) {
    return;
  }
  screen_.setFocus(focus);
  present(Cursor::kHidden);
  const std::optional<Clock::time_point> nextChange =
      clockTicks() ? std::optional(shownSecond(device_.now()) + seconds{1}) : std::nullopt;
  device_.waitForKeys(keys_, nextChange);
  waitFoundNone_ = keys_.empty();
}

void Console::beep() {
  present(cursor_);
  device_.ringBell();
}

std::string Console::clockText() const {
  const std::chrono::hh_mm_ss shown{device_.localTimeOfDay(shownSecond(device_.now()))};
  return twoDigits(static_cast<int>(shown.hours().count())) + ":" +
         twoDigits(static_cast<int>(shown.minutes().count())) + ":" +
         twoDigits(static_cast<int>(shown.seconds().count()));
}

// An ending shows the cursor where the last text went.
void Console::present() {
  screen_.setFocus(std::nullopt);
  present(cursor_);
}

// A screen reader follows the cursor, so it shows throughout.
void Console::present(Cursor cursor) {
  cursor_ = access_.reader == ScreenReader::kFollowed ? Cursor::kShown : cursor;
  device_.present(screen_, cursor_);
}

}  // namespace console
