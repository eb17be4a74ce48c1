// The emulator that runs this build's programs when the machine cannot run them itself:
// a cross build's tests under qemu-user. Without binfmt_misc the kernel refuses a
// foreign program with ENOEXEC, so the tests start it through the emulator instead, as
// binfmt_misc would.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

#ifdef TARGET_EMULATOR_PATH
inline constexpr std::string_view kTargetEmulator = TARGET_EMULATOR_PATH;
#else
inline constexpr std::string_view kTargetEmulator;
#endif

// The words that start a program of this build from a program of the machine's own (a
// shell, setpriv): the program, after the emulator where there is one.
inline std::vector<std::string> targetCommand(const std::string& program) {
  if (kTargetEmulator.empty()) {
    return {program};
  }
  return {std::string(kTargetEmulator), program};
}

}  // namespace testing_support
