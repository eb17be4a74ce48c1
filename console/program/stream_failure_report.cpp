#include <iostream>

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
  std::cerr << std::flush;
}

}  // namespace console
