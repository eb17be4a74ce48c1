// prompter: writes the door's prompt file credit.txt into the current directory.
// Silent on success; a failing file operation ends it with the failure report.
#include <iostream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "console/base/program_exit.h"
#include "console/files/line_file.h"
#include "console/files/save_signals.h"
#include "console/program/command_line.h"
#include "console/program/failure_report.h"
#include "console/program/program_arguments.h"
#include "console/program/program_ending.h"
#include "console/program/program_main.h"
#include "console/program/standard_files.h"
#include "prompter/command_line_options.h"
#include "prompter/write_prompt_file.h"

namespace {

constexpr std::string_view kKeyPrompt = "Hit any key to return to system";

constexpr console::ProgramIdentity kPrompter{.name = prompter::kProgramName,
                                             .version = PAYSETUP_VERSION,
                                             .copyright = PAYSETUP_COPYRIGHT,
                                             .licence = PAYSETUP_LICENCE,
                                             .synopsis = "[OPTION]...",
                                             .summary = prompter::kProgramSummary,
                                             .epilogue = ""};

int runPrompter(int argc, char** argv) {
  console::openClosedStandardFiles();
  console::letConsolesShowUtf8();
  // Before any file is opened: an answer to the command line writes no credit.txt.
  const std::vector<std::string> arguments = console::programArguments(argc, argv);
  const console::CommandLineOutcome commandLine = console::readCommandLine(
      kPrompter, prompter::kCommandLineOptions, console::argumentsOf(arguments));
  if (const auto* answer = std::get_if<console::CommandLineAnswer>(&commandLine)) {
    return console::printAnswer(*answer, kPrompter.name);
  }
  console::letOversizedWritesFail();
  try {
    // Gone before a failure is reported: the report's key wait takes signals its own way.
    const std::unique_ptr<console::ReplaceHooks> signals = console::watchEndingSignalsWhileSaving();
    console::LineFiles files{".", *signals};
    prompter::writePromptFile(files);
    for (const std::string& warning : files.warnings()) {
      std::cerr << kPrompter.name << ": " << warning << '\n';
    }
  } catch (const console::FileFailure& failure) {
    console::reportFailure(failure, kPrompter.name, kKeyPrompt);
    return console::kFailureExitStatus;
  } catch (const console::ProgramExit& ending) {
    return console::finishProgram(ending);  // an ending signal cancelled the save
  }
  return console::kSuccessStatus;
}

}  // namespace

int main(int argc, char** argv) {
  return console::runProgramMain(kPrompter.name, runPrompter, argc, argv);
}
