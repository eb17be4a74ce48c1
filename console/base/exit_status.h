// Every status the two programs end with, for main, the hosts and ProgramExit alike.
// The manual pages' and README's tables of exit statuses list these.
#pragma once

namespace console {

// A normal ending: a save, a refusal, Esc, Ctrl+C breaking off a question, an option
// answered, or any ending that comes once the file has been replaced.
inline constexpr int kSuccessStatus = 0;
// A file operation failed, the terminal cannot be used, or keys read from a file or
// pipe ended while the program waited for one. Nothing was saved.
inline constexpr int kFailureExitStatus = 1;
// The command line could not be read.
inline constexpr int kUsageExitStatus = 2;

// An ending signal that has come, as the shell reports it.
[[nodiscard]] constexpr int signalStatus(int signal) {
  return 128 + signal;
}
// The terminal or console has gone (a hang-up, a closed window, a read or write error
// on the keyboard or screen): SIGHUP's status.
inline constexpr int kHangUpStatus = signalStatus(1);
// Ctrl+C or Ctrl+Break ending the program on Windows while keys come from a file or
// pipe: SIGINT's status.
inline constexpr int kInterruptStatus = signalStatus(2);
// The screen's reader has gone (a closed pipe): SIGPIPE's status.
inline constexpr int kBrokenPipeStatus = signalStatus(13);

}  // namespace console
