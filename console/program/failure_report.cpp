/*
 * Builds the texts that describe a failed file operation and, for a program with a console screen,
 * shows them and ends the program by throwing.
 */
#include "console/program/failure_report.h"

#include <algorithm>
#include <cctype>

#include "console/base/program_exit.h"

namespace console {

namespace {

std::string capitals(std::string_view text) {
  std::string upper{text};
  // toupper is undefined for negative values other than EOF, which a plain char above 127 can be;
  // hence unsigned char.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

}  // namespace

std::string failureAftermath(const FileFailure& failure, std::string_view module) {
  // An empty result means nothing was left behind, so callers get no bare "module: " prefix.
  if (failure.aftermath().empty()) {
    return {};
  }
  std::string program{module};
  std::transform(program.begin(), program.end(), program.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return program + ": " + failure.aftermath();
}

std::string failureReportLine(const FileFailure& failure, std::string_view module) {
  return std::string{failure.what()} + " in module " + capitals(module) + " at address " +
         failure.location();
}

void reportFailure(Console& console, const FileFailure& failure, std::string_view module,
                   std::string_view keyPrompt) {
  // The report is read and answered as text: the terminal's own selection works again.
  console.setMouseReporting(MouseReporting::kOff);
  console.printText("", LineEnd::kYes);
  console.printText(failureReportLine(failure, module), LineEnd::kYes);
  if (console.interactive()) {
    console.printText("", LineEnd::kYes);
    console.printText(keyPrompt, LineEnd::kNo);
    console.waitChar();
    console.printText("", LineEnd::kYes);
  }
  // Thrown rather than exiting here, so that destructors run on the way out; the aftermath travels
  // in the exception until the screen is gone.
  throw ProgramExit{kFailureExitStatus, failureAftermath(failure, module)};
}

}  // namespace console
