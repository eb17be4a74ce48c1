// One whole paysetup session driven by raw host bytes, as a terminal would send them,
// and the checks that must hold after any session, whatever was typed.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Bytes that reach the program in one read, after a pause of the operator.
struct Chunk {
  std::string bytes;
  std::chrono::milliseconds pause{0};
};

// Runs paysetup in `directory` (which must hold no credit.cnf) on the chunks, decoded
// as the terminal backend decodes them, and returns "" when every rule holds, else
// what broke:
// - the run ends, or waits for input the session does not have (never a loop
//   without input);
// - a written credit.cnf has 17 + 5n lines with n at most 10, ends with "***" and
//   CR LF, and has no CR or LF inside a line;
// - a run that ended any other way than by saving (Esc, a refused start, Ctrl+C, or
//   still waiting for input) wrote nothing, and one that saved wrote the file;
// - a written credit.cnf reads back without errors into the record the run saved,
//   and --edit saving it at once writes the same bytes.
std::string checkSession(const std::vector<Chunk>& chunks, const std::filesystem::path& directory);

}  // namespace testing_support
