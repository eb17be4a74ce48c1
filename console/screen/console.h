// The console operations both programs use: the screen model with its colours and
// cursor, the keyboard, the bell and the clock, over a device that connects them to
// the host (or to a test script).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/base/key.h"
#include "console/base/output_modes.h"
#include "console/screen/color_look.h"
#include "console/screen/console_device.h"
#include "console/screen/screen.h"

namespace console {

enum class LineEnd : bool { kNo = false, kYes = true };

// What the operator asked for to see or hear the screen.
struct ScreenAccess {
  ColorLook look = ColorLook::kDesign;
  ScreenReader reader = ScreenReader::kNone;
};

class Console {
 public:
  // The colours asked for are painted in the look's.
  explicit Console(ConsoleDevice& device, ScreenAccess access = {});

  void clearScreen() { screen_.clear(); }
  void setColor(int foreground, int background);
  void setForeground(int foreground);
  void locate(int row, int column) { screen_.locate(row, column); }
  void printText(std::string_view text, LineEnd end);
  // As printText, but every character as its glyph, control codes and the bell too: a
  // stored value is shown, never acted on.
  void printGlyphs(std::string_view text, LineEnd end);
  // Sign (space or "-"), digits, one space.
  void printInteger(int value, LineEnd end);

  // The next key, or nothing when no key is waiting; mouse reports are passed over.
  // Right after a wait that ended without a key, that wait's look at the keyboard stands
  // for this one: a key that came since is taken at the next wait, which then ends at
  // once.
  std::optional<Key> readKeyNow();
  // The next key or mouse report, or nothing when none is waiting.
  std::optional<Key> readInputNow();
  // Mouse reports arrive among the keys while reporting is on.
  void setMouseReporting(MouseReporting reporting) { device_.setMouseReporting(reporting); }
  // Waits for a key without echo: its character, or 0 for a key without one. Waits
  // pass over mouse reports. The hidden cursor rests at the focus (Screen::setFocus),
  // or at the cursor without one.
  unsigned char waitChar(std::optional<Position> focus = std::nullopt);
  // Waits for the next key with the hardware cursor shown at the cursor.
  Key waitKeyWithCursor();
  // Returns once a key is waiting or the text of clockText() has changed; meanwhile the
  // hidden cursor rests at the focus, or at the cursor without one. For a screen reader
  // the clock does not tick: it returns once a key is waiting.
  void waitForKeyOrClockChange(std::optional<Position> focus = std::nullopt);

  void beep();
  // Local time as hh:mm:ss, 24-hour: the second that has begun.
  [[nodiscard]] std::string clockText() const;

  // Sends the screen as it stands to the device, as every ending of a program does.
  void present();

  [[nodiscard]] const Screen& screen() const { return screen_; }
  [[nodiscard]] Screen& screen() { return screen_; }
  [[nodiscard]] bool interactive() const { return device_.interactive(); }
  // False for a screen reader: the clock is painted with each whole screen only, and
  // nothing is sent while a key is awaited.
  [[nodiscard]] bool clockTicks() const { return access_.reader == ScreenReader::kNone; }

 private:
  // Takes the keys that have arrived when none is queued; true when one is.
  bool keyWaiting();
  Key takeKey();
  Key nextKey(Cursor cursor, std::optional<Position> focus);
  void present(Cursor cursor);

  void useColors(ColorPair asked);

  ConsoleDevice& device_;
  ScreenAccess access_;
  Screen screen_;
  ColorPair asked_{kLightGrey, kBlack};
  std::deque<Key> keys_;
  Cursor cursor_ = Cursor::kHidden;
  // The last call to the device was a wait that ended without a key.
  bool waitFoundNone_ = false;
};

}  // namespace console
