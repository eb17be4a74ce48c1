// prompter's input: it reads no file and no key until a failure, so what it takes in is
// its command line. Arbitrary arguments through its option table: no crash or sanitizer
// report; it goes on to write credit.txt only without options; -h and -V answer on
// standard output alone with status 0; anything else is a usage error of status 2, two
// lines on standard error (the bad argument named, then the pointer to --help) and
// nothing on standard output.
//
// Input: the arguments, each ended by a 0 byte (the last one by the input's end).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/program/command_line.h"
#include "prompter/command_line_options.h"

namespace {

constexpr console::ProgramIdentity kPrompter{.name = "prompter",
                                             .version = "0.0.0",
                                             .synopsis = "[OPTION]...",
                                             .summary = prompter::kProgramSummary,
                                             .epilogue = ""};

void check(bool condition, const char* rule) {
  if (!condition) {
    std::cerr << rule << '\n';
    std::abort();
  }
}

std::vector<std::string_view> argumentsOf(std::string_view input) {
  std::vector<std::string_view> arguments;
  while (!input.empty()) {
    const std::size_t end = input.find('\0');
    arguments.push_back(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }
  return arguments;
}

void checkUsageError(const console::CommandLineAnswer& answer) {
  check(answer.standardOutput.empty(), "a usage error on standard output");
  const std::string_view error = answer.standardError;
  const std::string_view pointer = "Try 'prompter --help' for more information.\n";
  check(error.starts_with("prompter: ") && error.ends_with(pointer),
        "a usage error without the program's name or the pointer to --help");
  const std::string_view first = error.substr(0, error.size() - pointer.size());
  check(first.size() > std::string_view("prompter: \n").size() && first.ends_with('\n'),
        "a usage error that says nothing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> arguments =
      argumentsOf(std::string_view(reinterpret_cast<const char*>(data), size));
  const console::CommandLineOutcome outcome =
      console::readCommandLine(kPrompter, prompter::kCommandLineOptions, arguments);
  if (const auto* parsed = std::get_if<console::ParsedCommandLine>(&outcome)) {
    check(parsed->options.empty(), "options that prompter has not answered");
    return 0;
  }
  const auto& answer = std::get<console::CommandLineAnswer>(outcome);
  if (answer.status == console::kSuccessStatus) {
    check(answer.standardError.empty() && answer.standardOutput.ends_with('\n'),
          "an answer that is not on standard output alone");
    return 0;
  }
  check(answer.status == console::kUsageExitStatus, "an answer of another status");
  checkUsageError(answer);
  return 0;
}
