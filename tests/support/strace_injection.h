// strace makes one system call of a program fail or brings a signal at it, exactly
// there: the faults of a save without timing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/program_on_path.h"

namespace testing_support {

// LeakSanitizer cannot watch a traced process and would end it with status 1.
inline const std::pair<std::string, std::string> kNoLeakCheckUnderTrace{"ASAN_OPTIONS",
                                                                        "detect_leaks=0"};

// strace's path, or empty where it cannot trace the program here: it traces the program
// itself (`program --version`), which it cannot under an emulator (qemu-user gives no
// ptrace of the program it runs), and the test skips. Where the tests run the programs
// natively, a strace that is missing or cannot trace them fails the test instead: the
// tests' purpose of tools/install-dependencies installs it.
inline std::string workingStrace(const std::string& program) {
  std::string strace = programOnPath("strace").value_or("");
  const std::string probe = kNoLeakCheckUnderTrace.first + "=" + kNoLeakCheckUnderTrace.second +
                            " " + strace + " -o /dev/null -e trace=none " + program +
                            " --version >/dev/null 2>&1";
  if (strace.empty() || std::system(probe.c_str()) != 0) {
    if (TESTS_RUN_NATIVELY) {
      ADD_FAILURE() << "strace is missing or cannot trace " << program
                    << " (tools/install-dependencies tests installs it)";
    }
    return {};
  }
  return strace;
}

// The command line that runs program under strace, its report thrown away, with the
// calls named in trace and the fault or signal of injection (strace's -e inject=).
inline std::vector<std::string> tracedCommand(const std::string& strace, const std::string& trace,
                                              const std::string& injection,
                                              const std::string& program) {
  return {strace, "-qq", "-o", "/dev/null", "-e", "trace=" + trace, "-e", "inject=" + injection,
          program};
}

}  // namespace testing_support
