// paysetup: the SysOp's editor for the order door's credit.cnf.
#include <array>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/base/program_exit.h"
#include "console/program/command_line.h"
#include "console/program/host_defaults.h"
#include "console/program/host_device.h"
#include "console/program/program_arguments.h"
#include "console/program/program_ending.h"
#include "console/program/program_main.h"
#include "console/program/report_charset.h"
#include "console/program/standard_files.h"
#include "console/terminal/terminal_profile.h"
#include "editor/command_line_options.h"
#include "editor/config_check.h"
#include "editor/config_record.h"
#include "editor/start_up.h"

namespace {

// The name given here also labels the console device, the printed answers and the failure
// messages, so all of them agree.
constexpr console::ProgramIdentity kPaysetup{.name = editor::kProgramName,
                                             .version = PAYSETUP_VERSION,
                                             .copyright = PAYSETUP_COPYRIGHT,
                                             .licence = PAYSETUP_LICENCE,
                                             .synopsis = "[OPTION]...",
                                             .summary = editor::kProgramSummary,
                                             .epilogue = editor::kProgramEpilogue};

// Both terminalRequests and screenAccess ask this, so the device and the screens drawn on it are
// told the same about a screen reader.
console::ScreenReader readerOf(const console::ParsedCommandLine& options) {
  return options.has(editor::kScreenReader) ? console::ScreenReader::kFollowed
                                            : console::ScreenReader::kNone;
}

// --charset, --colors, --no-mouse and --screen-reader; the reader has already refused
// any other value.
console::TerminalRequests terminalRequests(const console::ParsedCommandLine& options) {
  // An option without a value reaches its parser as an empty text, since value_or never reads an
  // empty optional.
  return console::TerminalRequests{
      .charset = console::parseCharset(options.value(editor::kCharset).value_or("")),
      .colors = console::parseColorMode(options.value(editor::kColors).value_or("")),
      .mouse = options.has(editor::kNoMouse) ? console::MouseUse::kDeclined
                                             : console::MouseUse::kReports,
      .reader = readerOf(options),
  };
}

// --high-contrast and --screen-reader.
console::ScreenAccess screenAccess(const console::ParsedCommandLine& options) {
  // Only what the drawing code needs goes in here; the charset, colours and mouse reach the device
  // through terminalRequests.
  return console::ScreenAccess{
      .look = options.has(editor::kHighContrast) ? console::ColorLook::kHighContrast
                                                 : console::ColorLook::kDesign,
      .reader = readerOf(options),
  };
}

// Opens the device, runs the given step on it and brings three ways of ending together in one
// ProgramExit: the step's own result, a ProgramExit thrown on the way, or another standard
// exception turned into a failure status with a message.
int runOnTerminal(const console::TerminalRequests& requests,
                  const std::function<editor::RunEnd(console::ConsoleDevice&)>& run) {
  console::letOversizedWritesFail();
  // Declared outside the try block because it has to outlast the device: by the time finishProgram
  // gets it, the device has gone out of scope, whether run returned or threw.
  console::ProgramExit ending;
  try {
    const auto device = console::openHostDevice(kPaysetup.name, requests);
    ending = run(*device).exit;
  } catch (const console::ProgramExit& early) {
    // An ending thrown from further down keeps its own status and message instead of becoming a
    // general failure.
    ending = early;
  } catch (const std::exception& failure) {
    // The terminal could not be set up; nothing was shown or written.
    ending = console::ProgramExit{console::kFailureExitStatus,
                                  std::string(kPaysetup.name) + ": " + failure.what()};
  }
  return console::finishProgram(ending);
}

// The file is read before the terminal is touched: a file that cannot be edited ends
// the program with its problems printed and nothing drawn.
int editExistingFile(const console::TerminalRequests& requests,
                     const console::ScreenAccess& access) {
  const std::optional<editor::ConfigRecord> loaded = editor::loadConfigForEditing(
      editor::kConfigFileName, std::cout, console::reportCharset(requests.charset));
  if (!loaded) {
    return console::kFailureExitStatus;
  }
  // The captures by reference hold because runOnTerminal calls the step before it returns, while
  // loaded and access still exist.
  return runOnTerminal(requests, [&](console::ConsoleDevice& device) {
    return editor::startEditing(device, ".", *loaded, access);
  });
}

// Chooses between answering the command line, checking files, editing the existing file and
// starting up. The first two return before a terminal is opened.
int runPaysetup(int argc, char** argv) {
  // Has to precede any opening of a file: POSIX gives a new file the lowest free descriptor, so
  // with standard output closed a file could take number 1 and receive printed text.
  console::openClosedStandardFiles();
  console::letConsolesShowUtf8();
  // Before the terminal or any file is opened: an answer to the command line touches
  // neither.
  const std::vector<std::string> arguments = console::programArguments(argc, argv);
  const console::HostDefaults host = console::hostDefaults();
  const std::array defaults = {console::OptionDefault{editor::kCharset, host.charset},
                               console::OptionDefault{editor::kColors, host.colors}};
  // The arguments and host defaults are locals declared earlier, so they outlive this outcome.
  const console::CommandLineOutcome commandLine = console::readCommandLine(
      kPaysetup, editor::kCommandLineOptions, console::argumentsOf(arguments), defaults);
  // An answer ends the run here, so the std::get below is reached only when the outcome holds
  // parsed options.
  if (const auto* answer = std::get_if<console::CommandLineAnswer>(&commandLine)) {
    return console::printAnswer(*answer, kPaysetup.name);
  }
  const auto& options = std::get<console::ParsedCommandLine>(commandLine);
  const console::TerminalRequests requests = terminalRequests(options);
  // Tested before either option is acted on; otherwise the --check branch, coming first, would
  // silently win over --edit.
  if (options.has(editor::kCheck) && options.has(editor::kEdit)) {
    return console::printAnswer(
        console::usageAnswer(kPaysetup, "--check and --edit do not go together"), kPaysetup.name);
  }
  // The operands name the files to check, and the status found passes through
  // finishStandardOutput, which has the last word on the exit status.
  if (options.has(editor::kCheck)) {
    const int status =
        editor::checkConfigs(options.operands, std::cout, console::reportCharset(requests.charset));
    return console::finishStandardOutput(status, kPaysetup.name);
  }
  if (options.has(editor::kEdit)) {
    return editExistingFile(requests, screenAccess(options));
  }
  // Unlike the step in editExistingFile, this one owns a copy of its screen settings, as the
  // capture is initialised from a temporary.
  return runOnTerminal(requests, [access = screenAccess(options)](console::ConsoleDevice& device) {
    return editor::startUp(device, ".", access);
  });
}

}  // namespace

int main(int argc, char** argv) {
  return console::runProgramMain(kPaysetup.name, runPaysetup, argc, argv);
}
