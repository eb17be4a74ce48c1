// Ten thousand random sessions of typing at paysetup, each checked for the rules that
// hold whatever the operator types: it never loops without input, a saved credit.cnf
// is always well formed, and only a save writes one.
#include <gtest/gtest.h>

#include <random>

#include "tests/support/random_session.h"
#include "tests/support/temporary_directory.h"

namespace {

using testing_support::Chunk;

// What an operator's terminal sends: keys of the menu, the fields and the dialogue,
// modified and unknown sequences, UTF-8 and stray bytes.
const std::vector<std::string> kFragments = {
    "\x1b[A",
    "\x1b[B",
    "\x1bOA",
    "\x1bOB",
    "\r",
    "\r\n",
    "\n",
    "\x1b",
    "\x7f",
    "\b",
    "\x03",
    "N\r",
    "n\r",
    "Y\r",
    "\t",
    "\x1b[1;3P",
    "\x1b[20;3~",
    "\x1b\x1b[20~",
    "\x1b[15~",
    "\x1b[3~",
    "\x1b[2~",
    "\x1b[D",
    "\x1b[C",
    "\x1b[H",
    "\x1b[F",
    "\x1b[99;99z",
    "\xc3\xa9",
    "\xe2\x82\xac",
    "\xff",
    "\x1a",
    std::string(1, '\0'),
    "abc",
    "C:\\DIR",
    "225",
    "ALL",
    std::string(45, 'x'),
    std::string(300, 'z'),
};

std::vector<Chunk> randomSession(std::mt19937& random) {
  std::vector<Chunk> chunks;
  if (std::uniform_int_distribution<int>(0, 9)(random) != 0) {
    chunks.push_back({"OK\r", {}});
  }
  const int length = std::uniform_int_distribution<int>(0, 120)(random);
  std::uniform_int_distribution<std::size_t> pick(0, kFragments.size() - 1);
  std::uniform_int_distribution<int> pauseMs(0, 1500);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int i = 0; i < length; ++i) {
    Chunk chunk;
    const int fragments = percent(random) < 80 ? 1 : 3;
    for (int f = 0; f < fragments; ++f) {
      chunk.bytes += kFragments[pick(random)];
    }
    if (percent(random) < 10) {
      chunk.pause = std::chrono::milliseconds{pauseMs(random)};
    }
    chunks.push_back(std::move(chunk));
  }
  // Most sessions end by choosing Exit (Quit and Save) from wherever they are.
  if (percent(random) < 70) {
    chunks.push_back({"\r\x1b[A\r", {}});
  }
  return chunks;
}

TEST(EditorSoak, TenThousandRandomSessionsKeepEveryRule) {
  std::mt19937 random(20261220);
  const testing_support::TemporaryDirectory workspace("editor_soak");
  int saved = 0;
  for (int session = 0; session < 10'000; ++session) {
    const std::filesystem::path file = workspace.path() / "credit.cnf";
    std::filesystem::remove(file);
    const std::vector<Chunk> chunks = randomSession(random);
    const std::string broken = testing_support::checkSession(chunks, workspace.path());
    ASSERT_EQ(broken, "") << "session " << session;
    saved += std::filesystem::exists(file) ? 1 : 0;
  }
  // The sessions reach the save often enough for the file rules to be exercised.
  EXPECT_GT(saved, 100);
}

}  // namespace
