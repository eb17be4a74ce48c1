/*
 * Switches a terminal to raw input for an object's lifetime and answers questions about its
 * settings. The constructor saves the current settings and derives the raw ones from them; restore
 * and reapply then switch between these two copies without reading the terminal's settings again.
 */
#include "console/posix/terminal_mode.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace console {

namespace {

int setSettings(int fd, const termios& settings) {
  int result = 0;
  do {
    result = tcsetattr(fd, TCSANOW, &settings);
  } while (result != 0 && errno == EINTR);
  return result;
}

termios rawFrom(termios settings, OutputLineEnds lineEnds) {
  if (lineEnds == OutputLineEnds::kLineFeedOnly) {
    settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  }
  // With ISIG off, Ctrl+C arrives as a byte instead of raising SIGINT.
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // With ICRNL off, Enter's carriage return stays distinct from a line feed.
  settings.c_iflag &=
      ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
  // A read returns as soon as one byte is there; waiting is done with select().
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

}  // namespace

LineFeed lineFeedOf(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) {
    return LineFeed::kMovesDown;
  }
  // ONLCR takes effect only while OPOST is on, so both are tested.
  const bool addsReturn = (settings.c_oflag & OPOST) != 0 && (settings.c_oflag & ONLCR) != 0;
  return addsReturn ? LineFeed::kStartsLine : LineFeed::kMovesDown;
}

std::optional<char> eraseCharacterOf(int fd) {
  termios settings{};
  // _POSIX_VDISABLE means that no erase character is set.
  if (tcgetattr(fd, &settings) != 0 || settings.c_cc[VERASE] == _POSIX_VDISABLE) {
    return std::nullopt;
  }
  return static_cast<char>(settings.c_cc[VERASE]);
}

TerminalMode::TerminalMode(int fd, OutputLineEnds lineEnds) : fd_(fd) {
  if (tcgetattr(fd_, &saved_) != 0) {
    throw std::system_error(errno, std::generic_category(), "tcgetattr");
  }
  raw_ = rawFrom(saved_, lineEnds);
  if (setSettings(fd_, raw_) != 0) {
    throw std::system_error(errno, std::generic_category(), "tcsetattr");
  }
}

TerminalMode::~TerminalMode() {
  restore();
}

// A failure goes unreported, since the destructor calls this and must not throw.
void TerminalMode::restore() noexcept {
  setSettings(fd_, saved_);
}

void TerminalMode::reapply() noexcept {
  setSettings(fd_, raw_);
}

}  // namespace console
