#include "console/posix/host_environment.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/input/terminfo_keys.h"
#include "console/posix/terminal_mode.h"
#include "console/render/abilities.h"

// Last: it defines macros named after capabilities (lines, columns, bell, ...).
#include <curses.h>
#include <term.h>

namespace console {

namespace {

std::optional<std::string> environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

// A statically linked C library cannot load locales: newlocale fails there, and the
// profile reads the codeset from the variables' names instead.
std::optional<std::string> loadedCodeset() {
  const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) {
    return std::nullopt;
  }
  std::string codeset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return codeset;
}

bool hasFlag(const char* name) {
  return tigetflag(name) > 0;
}

bool hasString(const char* name) {
  const char* value = tigetstr(name);
  // (char*)-1: the name is a capability of another type.
  return value != nullptr && reinterpret_cast<std::intptr_t>(value) != -1;
}

// Empty when the entry has no such string.
std::string stringOf(const char* name) {
  return hasString(name) ? std::string(tigetstr(name)) : std::string();
}

// nullopt when TERM names no entry (or there is no terminfo database at all).
std::optional<TerminfoEntry> readTerminfoEntry(const std::string& term) {
  int error = 0;
  if (setupterm(term.c_str(), STDOUT_FILENO, &error) != OK) {
    return std::nullopt;
  }
  TerminfoEntry entry;
  entry.colors = tigetnum("colors");
  entry.directColor = hasFlag("RGB") || hasFlag("Tc");
  entry.backColorErase = hasFlag("bce");
  entry.cursorAddressing = hasString("cup");
  entry.alternateCharacters = stringOf("acsc");
  for (const SequenceRow& row : kSequenceRows) {
    const std::string capability(row.capability);
    if (hasString(capability.c_str())) {
      entry.strings.emplace(capability, tigetstr(capability.c_str()));
    }
  }
  entry.mouseKey = hasString("kmous");
  entry.autoMargins = hasFlag("am");
  entry.wrapsAfterLastColumn = hasFlag("xenl");
  entry.keypadTransmit = stringOf("smkx");
  entry.keypadLocal = stringOf("rmkx");
  for (const TerminfoKeyName& name : kTerminfoKeyNames) {
    addTerminfoKey(entry.keys, name.key, stringOf(std::string(name.capability).c_str()));
  }
  del_curterm(cur_term);
  return entry;
}

}  // namespace

LocaleSettings readLocaleSettings() {
  return LocaleSettings{environmentVariable("LC_ALL"), environmentVariable("LC_CTYPE"),
                        environmentVariable("LANG"), loadedCodeset()};
}

TerminalSettings readTerminalSettings() {
  TerminalSettings settings;
  settings.term = environmentVariable("TERM");
  settings.colorTerm = environmentVariable("COLORTERM");
  settings.insideTmux = environmentVariable("TMUX").has_value();
  // The NO_COLOR convention: set and not empty.
  settings.noColor = !environmentVariable("NO_COLOR").value_or("").empty();
  settings.eraseCharacter = eraseCharacterOf(STDIN_FILENO);
  if (settings.term && !settings.term->empty()) {
    settings.terminfo = readTerminfoEntry(*settings.term);
  }
  return settings;
}

}  // namespace console
