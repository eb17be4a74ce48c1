// Checks that end-to-end tests make of a terminal a program has left.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/terminal_session.h"

namespace testing_support {

// The settings the terminal had before the program started, and the cursor shown.
inline void expectTerminalRestored(const TerminalSession& session) {
  EXPECT_EQ(termiosDifferences(session.initialSettings(), session.terminalSettings()), "");
  EXPECT_TRUE(session.cursor().visible);
}

}  // namespace testing_support
