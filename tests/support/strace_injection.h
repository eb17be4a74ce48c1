// strace makes one system call of a program fail or brings a signal at it, exactly
// there: the faults of a save without timing.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>

#include "tests/support/program_on_path.h"

namespace testing_support {

// LeakSanitizer cannot watch a traced process and would end it with status 1.
inline const std::pair<std::string, std::string> kNoLeakCheckUnderTrace{"ASAN_OPTIONS",
                                                                        "detect_leaks=0"};

// strace's path, or empty where it is missing or cannot trace here.
inline std::string workingStrace() {
  std::string strace = programOnPath("strace").value_or("");
  if (strace.empty() ||
      std::system((strace + " -o /dev/null -e trace=none true >/dev/null 2>&1").c_str()) != 0) {
    return {};
  }
  return strace;
}

}  // namespace testing_support
