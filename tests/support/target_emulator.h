// The emulator that runs this build's programs when the machine cannot run them itself:
// a cross build's tests under qemu-user. Without binfmt_misc the kernel refuses a
// foreign program with ENOEXEC, so the tests start it through the emulator instead, as
// binfmt_misc would.
#pragma once

#include <string_view>

namespace testing_support {

#ifdef TARGET_EMULATOR_PATH
inline constexpr std::string_view kTargetEmulator = TARGET_EMULATOR_PATH;
#else
inline constexpr std::string_view kTargetEmulator;
#endif

}  // namespace testing_support
