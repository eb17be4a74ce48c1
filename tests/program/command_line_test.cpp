// The command-line reader as a table: each form it accepts, each usage error, and the
// answers a program gives to -h, -V and a usage error, with their exit status.
#include "console/program/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tests/support/argument_names.h"

namespace {

using console::OptionOperand;
using console::OptionRow;
using console::ParsedCommandLine;
using console::ParsedOption;
using console::UsageError;

// The two options every program has, and one of each other kind of row.
constexpr std::array kOptions = {
    OptionRow{.longName = "help", .shortName = 'h', .description = "show this help and exit"},
    OptionRow{.longName = "version", .shortName = 'V', .description = "show the version"},
    OptionRow{.longName = "check",
              .shortName = 'c',
              .operand = OptionOperand::kOperands,
              .operandName = "FILE",
              .description = "check a file"},
    OptionRow{.longName = "charset",
              .operand = OptionOperand::kRequired,
              .choices = "utf8|cp437|ascii",
              .description = "the character set"},
    OptionRow{.longName = "name",
              .shortName = 'n',
              .operand = OptionOperand::kRequired,
              .operandName = "NAME",
              .description = "a name"},
};

// These names tie an option to the table the reader was given; has() and value() below are asked
// with them instead of plain text.
constexpr console::OptionName kCheck{kOptions, "check"};
constexpr console::OptionName kHelpOption{kOptions, "help"};
constexpr console::OptionName kCharset{kOptions, "charset"};

// One accepted command line and what must come of it. Each option is expected under its long name,
// even when typed as a letter, with its value if it takes one. Operands default to none, so rows
// without them can stop after the options.
struct Accepted {
  std::vector<std::string_view> arguments;
  std::vector<ParsedOption> options;
  std::vector<std::string> operands{};
};

// A case shows as its arguments in test names and failures.
void printArguments(const std::vector<std::string_view>& arguments, std::ostream* out) {
  *out << "arguments:";
  for (const std::string_view argument : arguments) {
    *out << " '" << argument << "'";
  }
}
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const Accepted& accepted, std::ostream* out) {
  printArguments(accepted.arguments, out);
}

// With value() below, this keeps two cases apart in the table: an option that carries no value,
// and one given an empty value, as "--name=" does.
std::optional<std::string> none() {
  return std::nullopt;
}
std::optional<std::string> value(std::string text) {
  return text;
}

// In "-hnBob" the h takes no value, so reading goes on to n, which takes the rest, "Bob". In
// "--name --help" the second argument is used up as the name, so no help option is reported. A
// file given to --check goes to the operands and leaves that option without a value, even when
// attached as in "-cdoor.cnf". The "--" itself appears in neither list.
const std::vector<Accepted> kAccepted = {
    {{}, {}},
    {{"--help"}, {{"help", none()}}},
    {{"-h"}, {{"help", none()}}},
    {{"-V"}, {{"version", none()}}},
    {{"-hV"}, {{"help", none()}, {"version", none()}}},
    {{"--help", "--help"}, {{"help", none()}, {"help", none()}}},
    {{"--"}, {}},
    {{"-V", "--"}, {{"version", none()}}},
    // A required operand: attached, after '=', or the next argument whatever it is.
    {{"--charset=cp437"}, {{"charset", value("cp437")}}},
    {{"--charset", "ascii"}, {{"charset", value("ascii")}}},
    {{"--name=-x"}, {{"name", value("-x")}}},
    {{"--name", "--help"}, {{"name", value("--help")}}},
    {{"--name="}, {{"name", value("")}}},
    {{"-nBob"}, {{"name", value("Bob")}}},
    {{"-n", "Bob"}, {{"name", value("Bob")}}},
    {{"-hnBob"}, {{"help", none()}, {"name", value("Bob")}}},
    // Operands, for the option that takes them: any number, wherever the options stand;
    // one attached to that option comes in its place.
    {{"--check"}, {{"check", none()}}},
    {{"--check", "door.cnf"}, {{"check", none()}}, {"door.cnf"}},
    {{"--check", "-"}, {{"check", none()}}, {"-"}},
    {{"--check", "-V"}, {{"check", none()}, {"version", none()}}},
    {{"--check", "a.cnf", "b.cnf"}, {{"check", none()}}, {"a.cnf", "b.cnf"}},
    {{"--check", "--charset=ascii", "door.cnf"},
     {{"check", none()}, {"charset", value("ascii")}},
     {"door.cnf"}},
    {{"a.cnf", "--charset", "ascii", "-c", "b.cnf"},
     {{"charset", value("ascii")}, {"check", none()}},
     {"a.cnf", "b.cnf"}},
    {{"--check=door.cnf", "b.cnf"}, {{"check", none()}}, {"door.cnf", "b.cnf"}},
    {{"-c"}, {{"check", none()}}},
    {{"-cdoor.cnf"}, {{"check", none()}}, {"door.cnf"}},
    {{"-c", "door.cnf"}, {{"check", none()}}, {"door.cnf"}},
    // After "--" every argument is an operand, whatever it looks like.
    {{"--check", "--", "-dash.cnf"}, {{"check", none()}}, {"-dash.cnf"}},
    {{"-c", "--", "--help", "-"}, {{"check", none()}}, {"--help", "-"}},
    {{"--check", "--"}, {{"check", none()}}},
};

class AcceptedForm : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedForm, GivesTheOptionsInTheOrderTyped) {
  // The reading is a variant that holds either the parsed line or a usage error.
  const console::CommandLineReading reading =
      console::parseCommandLine(kOptions, GetParam().arguments);
  // The message after << is evaluated only when the assertion fails, so fetching the UsageError
  // there does not throw on a good reading.
  ASSERT_TRUE(std::holds_alternative<ParsedCommandLine>(reading))
      << std::get<UsageError>(reading).message;
  // Order and repeats count in this comparison: "--help --help" must give two entries.
  EXPECT_EQ(std::get<ParsedCommandLine>(reading).options, GetParam().options);
  EXPECT_EQ(std::get<ParsedCommandLine>(reading).operands, GetParam().operands);
}

// GoogleTest needs a different name for each case, so the names are made from the arguments, which
// differ from row to row.
INSTANTIATE_TEST_SUITE_P(Forms, AcceptedForm, ::testing::ValuesIn(kAccepted), [](const auto& info) {
  return testing_support::argumentsName(info.param.arguments);
});

// The message is compared in full, so a change of wording in the reader has to be made here as
// well.
struct Refused {
  std::vector<std::string_view> arguments;
  std::string message;
};

// A bad letter is named by itself: "-hx" complains about '-x'. A long option is named as typed,
// with any '=' part, and is not completed from a beginning such as "--hel". An empty value counts
// as given, so "--charset=" is an invalid value and not a missing one. The accepted table has an
// operand that stands before its -c, so "a.cnf" can be refused only once the rest of the line is
// known to hold no such option.
const std::vector<Refused> kRefused = {
    {{"credit.cnf"}, "unexpected operand 'credit.cnf'"},
    {{""}, "unexpected operand ''"},
    {{"-"}, "unexpected operand '-'"},
    {{"--", "--help"}, "unexpected operand '--help'"},
    // Operands without the option that takes them; after "--" it is an operand itself.
    {{"--help", "--", "a.cnf"}, "unexpected operand 'a.cnf'"},
    {{"a.cnf", "--charset=ascii"}, "unexpected operand 'a.cnf'"},
    {{"--", "a.cnf", "--check"}, "unexpected operand 'a.cnf'"},
    {{"--help", "extra"}, "unexpected operand 'extra'"},
    {{"--colour"}, "unrecognized option '--colour'"},
    {{"--colour=16"}, "unrecognized option '--colour=16'"},
    {{"--hel"}, "unrecognized option '--hel'"},
    {{"---help"}, "unrecognized option '---help'"},
    {{"--HELP"}, "unrecognized option '--HELP'"},
    {{"-x"}, "unrecognized option '-x'"},
    {{"-hx"}, "unrecognized option '-x'"},
    {{"-v"}, "unrecognized option '-v'"},
    {{"--help=yes"}, "option '--help' takes no value"},
    {{"--charset"}, "option '--charset' needs a value"},
    {{"-n"}, "option '-n' needs a value"},
    {{"--charset=latin1"},
     "invalid value 'latin1' for option '--charset' (one of: utf8 cp437 ascii)"},
    {{"--charset", "UTF8"},
     "invalid value 'UTF8' for option '--charset' (one of: utf8 cp437 ascii)"},
    {{"--charset="}, "invalid value '' for option '--charset' (one of: utf8 cp437 ascii)"},
    // The first fault is the one named.
    {{"--bad", "-x"}, "unrecognized option '--bad'"},
};

void PrintTo(const Refused& refused, std::ostream* out) {
  printArguments(refused.arguments, out);
}

class RefusedForm : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedForm, NamesTheBadArgument) {
  const console::CommandLineReading reading =
      console::parseCommandLine(kOptions, GetParam().arguments);
  // Fatal, because std::get throws when the variant holds the other type.
  ASSERT_TRUE(std::holds_alternative<UsageError>(reading));
  EXPECT_EQ(std::get<UsageError>(reading).message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Forms, RefusedForm, ::testing::ValuesIn(kRefused), [](const auto& info) {
  return testing_support::argumentsName(info.param.arguments);
});

TEST(ParsedCommandLine, AnswersWhetherAnOptionWasGivenAndItsLastValue) {
  // The charset is given twice, with another option between, and the later "ascii" must win.
  const auto reading = console::parseCommandLine(
      kOptions, std::vector<std::string_view>{"--charset=utf8", "--check", "--charset=ascii"});
  const auto& parsed = std::get<ParsedCommandLine>(reading);
  EXPECT_TRUE(parsed.has(kCheck));
  EXPECT_FALSE(parsed.has(kHelpOption));
  EXPECT_EQ(parsed.value(kCharset), "ascii");
  // The option was given but has no value, so value() cannot tell whether it was there; that takes
  // has().
  EXPECT_EQ(parsed.value(kCheck), std::nullopt);
}

TEST(OptionHelp, ShowsTheFormsInOneColumnAndTheWidestOnALineOfTheirOwn) {
  // The longest form that shares its line, "  -c, --check [FILE]...", is 23 characters wide; with
  // two spaces after it, descriptions start after 25. The charset form is 32 wide, so its
  // description goes to the next line at the same indent and the column is not pushed right for
  // all. Options without a letter are indented by six, which lines up the long names.
  EXPECT_EQ(console::optionHelp(kOptions),
            "  -h, --help             show this help and exit\n"
            "  -V, --version          show the version\n"
            "  -c, --check [FILE]...  check a file\n"
            "      --charset=utf8|cp437|ascii\n"
            "                         the character set\n"
            "  -n, --name=NAME        a name\n");
}

TEST(OptionHelp, GivesEachDefaultAfterItsOptionsDescription) {
  // Only the options listed here get a default in their text; the other lines must stay as they
  // are without the list.
  const std::array defaults = {console::OptionDefault{kCharset, "utf8"}};
  EXPECT_EQ(console::optionHelp(kOptions, defaults),
            "  -h, --help             show this help and exit\n"
            "  -V, --version          show the version\n"
            "  -c, --check [FILE]...  check a file\n"
            "      --charset=utf8|cp437|ascii\n"
            "                         the character set (default: utf8)\n"
            "  -n, --name=NAME        a name\n");
}

TEST(OptionHelp, WrapsALongDescriptionAtWordsWithinSeventyNineColumns) {
  // A table of one row, so the column depends on this form alone: "      --colors=N" is 16 wide
  // and the text starts after 18.
  constexpr std::array kLong = {console::OptionRow{
      .longName = "colors",
      .operand = console::OptionOperand::kRequired,
      .operandName = "N",
      .description = "the colours the terminal shows, when its terminfo entry or its "
                     "COLORTERM variable says otherwise (default: from terminfo)"}};
  // The first line ends at 76 characters, and " its" would make it 80, one too many. The second
  // ends at 70, and " terminfo)" would again make 80. Each line that follows starts under the
  // first word of the description.
  EXPECT_EQ(console::optionHelp(kLong),
            "      --colors=N  the colours the terminal shows, when its terminfo entry or\n"
            "                  its COLORTERM variable says otherwise (default: from\n"
            "                  terminfo)\n");
}

constexpr console::ProgramIdentity kProgram{.name = "door",
                                            .version = "1.2.3",
                                            .copyright = "Copyright (c) The door's makers",
                                            .licence = "License X: no warranty.",
                                            .synopsis = "[OPTION]...",
                                            .summary = "Does a door's job.",
                                            .epilogue = "With no option, door opens."};

// The expected answer is the exit status followed by two texts: the help or version that was asked
// for, then the usage error. In each row below one of the two is empty.
struct Answer {
  std::vector<std::string_view> arguments;
  console::CommandLineAnswer answer;
};

// The option list comes from optionHelp() itself, so this checks just the text around it; the
// list's layout is pinned by the OptionHelp tests. It has to be defined before kAnswers, which
// copies it: objects in one file are initialized in the order they are written.
const std::string kHelp =
    "Usage: door [OPTION]...\n"
    "Does a door's job.\n"
    "\n"
    "Options:\n" +
    console::optionHelp(kOptions) +
    "\n"
    "With no option, door opens.\n";
// The version, then the copyright and the licence, one line each.
const std::string kVersion =
    "door 1.2.3\nCopyright (c) The door's makers\nLicense X: no warranty.\n";

// Help wins over version even when typed second, as in "-V -h". Another valid option, such as
// --check, does not stop the version from being shown. A usage error outweighs a request for help:
// "--help credit.txt" ends with status 2 and no help text. Each error is followed by a line that
// names the program and points to --help.
const std::vector<Answer> kAnswers = {
    {{"--help"}, {0, kHelp, ""}},
    {{"-h"}, {0, kHelp, ""}},
    {{"--version"}, {0, kVersion, ""}},
    {{"-V"}, {0, kVersion, ""}},
    {{"-V", "-h"}, {0, kHelp, ""}},
    {{"--version", "--check"}, {0, kVersion, ""}},
    {{"--frobnicate"},
     {2, "",
      "door: unrecognized option '--frobnicate'\nTry 'door --help' for more information.\n"}},
    {{"--help", "credit.txt"},
     {2, "", "door: unexpected operand 'credit.txt'\nTry 'door --help' for more information.\n"}},
};

void PrintTo(const Answer& answer, std::ostream* out) {
  printArguments(answer.arguments, out);
}

class ProgramAnswer : public ::testing::TestWithParam<Answer> {};

TEST_P(ProgramAnswer, EndsTheProgramWithTheTextsAndStatus) {
  // The outcome holds either an answer that ends the program or the parsed command line for it to
  // work with.
  const console::CommandLineOutcome outcome =
      console::readCommandLine(kProgram, kOptions, GetParam().arguments);
  ASSERT_TRUE(std::holds_alternative<console::CommandLineAnswer>(outcome));
  // Status and both texts are compared at once, so text in the wrong place fails too.
  EXPECT_EQ(std::get<console::CommandLineAnswer>(outcome), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Answers, ProgramAnswer, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) {
                           return testing_support::argumentsName(info.param.arguments);
                         });

TEST(ProgramAnswer, LetsTheProgramGoOnWithoutHelpOrVersion) {
  // With neither help nor version asked for, the parsed options must reach the program instead of
  // an answer.
  const console::CommandLineOutcome outcome =
      console::readCommandLine(kProgram, kOptions, std::vector<std::string_view>{"--check"});
  ASSERT_TRUE(std::holds_alternative<ParsedCommandLine>(outcome));
  EXPECT_TRUE(std::get<ParsedCommandLine>(outcome).has(kCheck));
}

TEST(ArgumentsOf, SkipsTheProgramName) {
  // Unlike the argv of main, this array has no closing null pointer, so the count of 3 has to
  // bound the reading. Dropping the program name leaves two arguments.
  const std::array<const char*, 3> argv = {"door", "--help", "x"};
  EXPECT_EQ(console::argumentsOf(3, argv.data()), (std::vector<std::string_view>{"--help", "x"}));
}

}  // namespace
