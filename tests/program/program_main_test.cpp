// The frame of main: what the program returns stands; an exception that escapes it
// unwinds the program (what restores the terminal runs) and ends it with one line on
// standard error and status 1.
#include "console/program/program_main.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

bool restored = false;

// Stands for the terminal, which its destructor puts back.
struct Terminal {
  Terminal() = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() { restored = true; }
};

int endsWithSeven(int /*argc*/, char** /*argv*/) {
  const Terminal terminal;
  return 7;
}

int runsOutOfMemory(int /*argc*/, char** /*argv*/) {
  const Terminal terminal;
  throw std::bad_alloc{};
}

int throwsSomethingElse(int /*argc*/, char** /*argv*/) {
  const Terminal terminal;
  throw 42;
}

struct Case {
  const char* name;
  console::ProgramMain program;
  int status;
  std::string standardError;
};

TEST(ProgramMain, ReturnsTheProgramsStatusOrReportsWhatEscapedItAfterUnwinding) {
  const Case cases[] = {
      {"returned", endsWithSeven, 7, ""},
      {"standard exception", runsOutOfMemory, 1, "paysetup: std::bad_alloc\n"},
      {"anything else", throwsSomethingElse, 1, "paysetup: unexpected failure\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restored = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(console::runProgramMain("paysetup", c.program, 0, nullptr), c.status);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.standardError);
    EXPECT_TRUE(restored);
  }
}

}  // namespace
