// The command line of a program, read against a table of the options it takes.
//
// Each program lists its options as OptionRow entries (designated initializers read best:
// {.longName = "check", .operand = OptionOperand::kOptional, .operandName = "FILE", ...});
// parseCommandLine is a pure function of that table and the arguments, so the forms it accepts and
// the usage errors it gives are tested as a table, and it keeps no global state (it builds for any
// host).
//
// Accepted forms: "--name", "--name=value", "--name value" (a required value), "-x",
// "-xvalue", "-x value", and bundled short options without values ("-hV"). The
// arguments that are not options are the operands, wherever they stand among the
// options, as GNU tools take them; "--" ends the options, and everything after it is an
// operand. Operands are for the option whose row takes them (paysetup's --check FILE...):
// without that option, an operand is a usage error.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/base/exit_status.h"

namespace console {

// kOperands: the option takes the command line's operands, any number of them
// ("--check a.cnf b.cnf", "a.cnf --check"); a value attached to it ("--check=a.cnf")
// is one more.
enum class OptionOperand { kNone, kRequired, kOperands };

struct OptionRow {
  std::string_view longName{};  // without the leading "--"
  char shortName = '\0';        // '\0': no short form
  OptionOperand operand = OptionOperand::kNone;
  std::string_view operandName{};  // in the help text: "FILE"
  // The only values the operand may take, joined by '|' ("utf8|cp437|ascii"); any other
  // is a usage error. Empty: any value.
  std::string_view choices{};
  std::string_view description{};  // one line of the help text
};

// An option of a program's table, as the program's code names it: made only from a
// name the table has, when the program is compiled, so that a misspelt name is a
// compile error rather than an option that is never given.
class OptionName {
 public:
  template <std::size_t kRows>
  consteval OptionName(const std::array<OptionRow, kRows>& table, std::string_view longName)
      : longName_(rowNamed(table, longName)) {}

  [[nodiscard]] constexpr std::string_view longName() const { return longName_; }

 private:
  template <std::size_t kRows>
  static consteval std::string_view rowNamed(const std::array<OptionRow, kRows>& table,
                                             std::string_view longName) {
    for (const OptionRow& row : table) {
      if (row.longName == longName) {
        return row.longName;
      }
    }
    throw "the option table has no row of this name";
  }

  std::string_view longName_;
};

struct ParsedOption {
  std::string_view longName;  // as the table spells it, whichever form was typed
  std::optional<std::string> value;

  bool operator==(const ParsedOption&) const = default;
};

struct ParsedCommandLine {
  std::vector<ParsedOption> options;  // in the order typed
  std::vector<std::string> operands;  // in the order typed

  [[nodiscard]] bool has(OptionName option) const;
  // The value of the last occurrence that has one.
  [[nodiscard]] std::optional<std::string> value(OptionName option) const;
};

// What an option means when it is not given, as --help tells it: "(default: utf8)".
// Where that differs between hosts, the program takes it from its host.
struct OptionDefault {
  OptionName option;
  std::string_view text;
};

// What is wrong, naming the bad argument: "unrecognized option '--colour'".
struct UsageError {
  std::string message;

  bool operator==(const UsageError&) const = default;
};

using CommandLineReading = std::variant<ParsedCommandLine, UsageError>;

[[nodiscard]] CommandLineReading parseCommandLine(std::span<const OptionRow> options,
                                                  std::span<const std::string_view> arguments);

// The help text's option lines, one per row: "  -h, --help        show this help and exit",
// a row's description followed by its default where one is given.
[[nodiscard]] std::string optionHelp(std::span<const OptionRow> options,
                                     std::span<const OptionDefault> defaults = {});

// What a program is, for its answers to -h, -V and usage errors.
struct ProgramIdentity {
  std::string_view name;       // "paysetup"
  std::string_view version;    // "1.1.0"
  std::string_view copyright;  // "Copyright (c) The paysetup authors"
  std::string_view licence;    // the line naming the licence
  std::string_view synopsis;   // the usage line after the name: "[OPTION]..."
  std::string_view summary;    // what the program does, shown under the usage line
  std::string_view epilogue;   // after the option lines; may be empty
};

// The program ends at once: -h/--help, -V/--version or a usage error.
struct CommandLineAnswer {
  int status = 0;
  std::string standardOutput;
  std::string standardError;

  bool operator==(const CommandLineAnswer&) const = default;
};

using CommandLineOutcome = std::variant<ParsedCommandLine, CommandLineAnswer>;

// A usage error, as the program answers one: the message after its name, then a line
// pointing to --help; status 2.
[[nodiscard]] CommandLineAnswer usageAnswer(const ProgramIdentity& program,
                                            std::string_view message);

// Parses, then answers "help" and "version" (the table must have those rows) and any
// usage error; otherwise the program goes on with the parsed options.
[[nodiscard]] CommandLineOutcome readCommandLine(const ProgramIdentity& program,
                                                 std::span<const OptionRow> options,
                                                 std::span<const std::string_view> arguments,
                                                 std::span<const OptionDefault> defaults = {});

// Writes the answer's texts to standard output and error; returns its status, or 1 when
// the output could not be written (a help text lost to a full disk is not a success).
[[nodiscard]] int printAnswer(const CommandLineAnswer& answer, std::string_view programName);

// Flushes standard output; status, or 1 with a line on standard error when anything
// written there was lost.
[[nodiscard]] int finishStandardOutput(int status, std::string_view programName);

// main's argv after the program name.
[[nodiscard]] std::vector<std::string_view> argumentsOf(int argc, const char* const* argv);
// The same, of arguments already read (console/program/program_arguments.h).
[[nodiscard]] std::vector<std::string_view> argumentsOf(const std::vector<std::string>& arguments);

}  // namespace console
