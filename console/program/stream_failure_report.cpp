/*
 * Reports a file failure on standard error, pausing for a key at a terminal, then returns to the
 * caller.
 */
#include <iostream>
#include <string>

#include "console/program/failure_report.h"
#include "console/program/plain_terminal.h"

namespace console {

void reportFailure(const FileFailure& failure, std::string_view module,
                   std::string_view keyPrompt) {
  std::cerr << '\n' << failureReportLine(failure, module) << '\n';
  if (standardStreamsAreTerminals()) {
    std::cerr << '\n';
    awaitKeyWithoutEcho(keyPrompt);
    std::cerr << '\n';
  }
  // Printed here because, unlike the Console overload, this one throws no ProgramExit to carry it.
  if (const std::string aftermath = failureAftermath(failure, module); !aftermath.empty()) {
    std::cerr << aftermath << '\n';
  }
  std::cerr << std::flush;
}

}  // namespace console
