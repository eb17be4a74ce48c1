/*
 * Turns the arguments into options and operands by way of a table of rows, and builds the help,
 * version and usage texts from the same table. A Reader walks the arguments once, left to right,
 * and yields either the parsed result or a single usage error. readCommandLine sits on top: it
 * turns an error, or a request for help or version, into a ready answer, and otherwise hands the
 * parsed options to the caller. Parsing and text building write nothing; output happens in
 * printAnswer and finishStandardOutput, which also notices output that was lost.
 */
#include "console/program/command_line.h"

#include <algorithm>
#include <cstddef>
#include <iostream>

#include "console/base/program_exit.h"

namespace console {

namespace {

// Used in two ways: alone it ends the options, and as a prefix it marks a long option, so read()
// must test for the exact match first.
constexpr std::string_view kEndOfOptions = "--";

// Whether a value may be attached to the option ("--charset=ascii", "--check=a.cnf").
bool takesValue(const OptionRow& row) {
  return row.operand != OptionOperand::kNone;
}

bool takesOperands(const OptionRow& row) {
  return row.operand == OptionOperand::kOperands;
}

// A lone "-" is too short to count, so it is read as an operand.
bool looksLikeOption(std::string_view argument) {
  return argument.size() > 1 && argument.front() == '-';
}

// How the user typed an option: its long name or its letter.
enum class Form { kLong, kShort };

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// "--help" or "-h", as the user would type the option.
std::string typedName(const OptionRow& row, Form form) {
  return form == Form::kShort ? std::string{'-', row.shortName} : "--" + std::string(row.longName);
}

// Compares whole entries, so "utf" does not match "utf8". For "cp437" in "utf8|cp437|ascii" the
// first bar is at 4, "utf8" differs, the rest becomes "cp437|ascii" and its first entry matches.
// An empty value never matches, as the loop ends once nothing is left.
bool isChoice(const OptionRow& row, std::string_view value) {
  std::string_view rest = row.choices;
  while (!rest.empty()) {
    const std::size_t bar = rest.find('|');
    if (rest.substr(0, bar) == value) {
      return true;
    }
    rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
  }
  return false;
}

std::string listedChoices(std::string_view choices) {
  std::string listed(choices);
  std::replace(listed.begin(), listed.end(), '|', ' ');
  return listed;
}

// Reads the arguments one at a time; each step either adds to the result or stops with
// the first usage error.
class Reader {
 public:
  Reader(std::span<const OptionRow> rows, std::span<const std::string_view> arguments)
      : rows_(rows), arguments_(arguments) {}

  // next_ is shared with takeSeparateValue, which may consume one argument more, so an option's
  // value is not seen here again as an operand.
  CommandLineReading read() {
    while (next_ < arguments_.size() && !error_) {
      const std::string_view argument = arguments_[next_++];
      if (argument == kEndOfOptions) {
        break;
      }
      readArgument(argument);
    }
    // Arguments remain here after "--" or after an error; in the latter case the operands gathered
    // are dropped with the result.
    while (next_ < arguments_.size()) {
      result_.operands.emplace_back(arguments_[next_++]);
    }
    // This can be judged only at the end, since the option that takes operands may follow them, as
    // in "a.cnf --check". The test of error_ keeps an earlier error from being overwritten.
    if (!error_ && !result_.operands.empty() && !operandsTaken_) {
      fail("unexpected operand " + quoted(result_.operands.front()));
    }
    if (error_) {
      return *error_;
    }
    return result_;
  }

 private:
  void readArgument(std::string_view argument) {
    if (argument.starts_with(kEndOfOptions)) {
      readLongOption(argument);
    } else if (looksLikeOption(argument)) {
      readShortOptions(argument);
    } else {
      result_.operands.emplace_back(argument);
    }
  }

  void readLongOption(std::string_view argument) {
    const std::string_view body = argument.substr(kEndOfOptions.size());
    // The first '=' splits name from value, so a later one stays in the value: "--check=a=b" gives
    // "a=b". Without any, substr takes the whole body as the name, which must match a row in full;
    // abbreviations are not accepted.
    const std::size_t equals = body.find('=');
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const OptionRow& row) {
      return row.longName == body.substr(0, equals);
    });
    if (found == rows_.end()) {
      fail("unrecognized option " + quoted(argument));
      return;
    }
    if (equals != std::string_view::npos) {
      takeAttachedValue(*found, Form::kLong, body.substr(equals + 1));
    } else {
      takeSeparateValue(*found, Form::kLong);
    }
  }

  void readShortOptions(std::string_view argument) {
    for (std::size_t at = 1; at < argument.size() && !error_; ++at) {
      // A row without a letter holds '\0' and is skipped, or a NUL character in the argument would
      // match it.
      const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const OptionRow& row) {
        return row.shortName != '\0' && row.shortName == argument[at];
      });
      if (found == rows_.end()) {
        fail("unrecognized option " + quoted(std::string{'-', argument[at]}));
        return;
      }
      // A value takes the rest of the bundle, or else the next argument.
      if (takesValue(*found) && at + 1 < argument.size()) {
        takeAttachedValue(*found, Form::kShort, argument.substr(at + 1));
        return;
      }
      // Reached by an option without a value, after which the bundle goes on, or by one at the
      // bundle's end. In "-hV" both letters pass through here.
      takeSeparateValue(*found, Form::kShort);
    }
  }

  void takeAttachedValue(const OptionRow& row, Form form, std::string_view value) {
    if (!takesValue(row)) {
      fail("option " + quoted(typedName(row, form)) + " takes no value");
      return;
    }
    // The attached text joins the operands in typing order, and the option itself is recorded
    // without a value: "--check=a.cnf b.cnf" gives one option and two operands.
    if (takesOperands(row)) {
      result_.operands.emplace_back(value);
      add(row, form, std::nullopt);
      return;
    }
    add(row, form, std::string(value));
  }

  void takeSeparateValue(const OptionRow& row, Form form) {
    switch (row.operand) {
      case OptionOperand::kNone:
      case OptionOperand::kOperands:
        add(row, form, std::nullopt);
        return;
      case OptionOperand::kRequired:
        if (next_ == arguments_.size()) {
          fail("option " + quoted(typedName(row, form)) + " needs a value");
          return;
        }
        // The next argument is taken whatever it looks like, so even "--" or "-h" becomes the
        // value here.
        add(row, form, std::string(arguments_[next_++]));
        return;
    }
  }

  void add(const OptionRow& row, Form form, std::optional<std::string> value) {
    // An option recorded without a value skips this check. A rejected value leaves no entry in the
    // result.
    if (value && !row.choices.empty() && !isChoice(row, *value)) {
      fail("invalid value " + quoted(*value) + " for option " + quoted(typedName(row, form)) +
           " (one of: " + listedChoices(row.choices) + ")");
      return;
    }
    operandsTaken_ = operandsTaken_ || takesOperands(row);
    // The name is a view into the table's text, which must outlive the result; the value is an
    // owned string.
    result_.options.push_back(ParsedOption{row.longName, std::move(value)});
  }

  void fail(std::string message) { error_ = UsageError{std::move(message)}; }

  std::span<const OptionRow> rows_;
  std::span<const std::string_view> arguments_;
  std::size_t next_ = 0;
  ParsedCommandLine result_;
  bool operandsTaken_ = false;
  std::optional<UsageError> error_;
};

// "-h, --help", "    --charset=utf8|cp437|ascii", "    --check [FILE]...".
std::string optionForms(const OptionRow& row) {
  // Four blanks are as wide as "-h, ", so the long names line up whether or not a row has a
  // letter.
  std::string forms = row.shortName != '\0' ? std::string{'-', row.shortName} + ", " : "    ";
  forms += "--" + std::string(row.longName);
  const std::string_view operand = row.choices.empty() ? row.operandName : row.choices;
  switch (row.operand) {
    case OptionOperand::kNone:
      break;
    case OptionOperand::kRequired:
      forms += "=" + std::string(operand);
      break;
    case OptionOperand::kOperands:
      forms += " [" + std::string(operand) + "]...";
      break;
  }
  return forms;
}

// The help text fits a terminal of 80 columns with room for its last column.
constexpr std::size_t kHelpWidth = 79;
constexpr std::string_view kOptionIndent = "  ";
constexpr std::size_t kColumnGap = 2;
// Wider forms stand on a line of their own, so one long row does not push every
// description to the right.
constexpr std::size_t kWidestFormsInColumn = 24;

// The description after `line` (the forms padded to `column`), its words wrapped onto
// lines indented to the same column where they would pass kHelpWidth.
std::string wrappedDescription(std::string line, std::string_view description, std::size_t column) {
  std::string text;
  bool lineHasWords = false;
  std::size_t start = 0;
  while (start < description.size()) {
    std::size_t end = description.find(' ', start);
    if (end == std::string_view::npos) {
      end = description.size();
    }
    const std::string_view word = description.substr(start, end - start);
    // The first word of a line is placed whatever its length, so an overlong word passes the limit
    // instead of leaving a blank line. Otherwise a line of 70 characters still takes a word of 8
    // (70 + 1 + 8 = 79), while one of 9 moves down.
    if (lineHasWords && line.size() + 1 + word.size() > kHelpWidth) {
      text += line + "\n";
      line.assign(column, ' ');
      lineHasWords = false;
    }
    if (lineHasWords) {
      line += ' ';
    }
    line += word;
    lineHasWords = true;
    // After the last word this is one past the description's size, which ends the loop.
    start = end + 1;
  }
  return text + line + "\n";
}

// The default is appended before wrapping, so it is wrapped along with the description's own
// words.
std::string describedWithDefault(const OptionRow& row, std::span<const OptionDefault> defaults) {
  std::string description(row.description);
  for (const OptionDefault& given : defaults) {
    if (given.option.longName() == row.longName) {
      description += " (default: " + std::string(given.text) + ")";
    }
  }
  return description;
}

std::string helpText(const ProgramIdentity& program, std::span<const OptionRow> options,
                     std::span<const OptionDefault> defaults) {
  std::string text = "Usage: " + std::string(program.name) + " " + std::string(program.synopsis) +
                     "\n" + std::string(program.summary) + "\n\nOptions:\n" +
                     optionHelp(options, defaults);
  if (!program.epilogue.empty()) {
    text += "\n" + std::string(program.epilogue) + "\n";
  }
  return text;
}

// Takes a plain name because readCommandLine has only a run-time span of rows, whereas an
// OptionName can be made only at compile time from an array.
bool given(const ParsedCommandLine& parsed, std::string_view longName) {
  return std::any_of(parsed.options.begin(), parsed.options.end(),
                     [&](const ParsedOption& option) { return option.longName == longName; });
}

std::string versionText(const ProgramIdentity& program) {
  return std::string(program.name) + " " + std::string(program.version) + "\n" +
         std::string(program.copyright) + "\n" + std::string(program.licence) + "\n";
}

}  // namespace

bool ParsedCommandLine::has(OptionName option) const {
  return given(*this, option.longName());
}

// A later occurrence with a value replaces an earlier one: "--charset=utf8 --charset=ascii" gives
// "ascii". One without a value leaves the earlier value in place.
std::optional<std::string> ParsedCommandLine::value(OptionName option) const {
  std::optional<std::string> last;
  for (const ParsedOption& typed : options) {
    if (typed.longName == option.longName() && typed.value) {
      last = typed.value;
    }
  }
  return last;
}

CommandLineReading parseCommandLine(std::span<const OptionRow> options,
                                    std::span<const std::string_view> arguments) {
  return Reader(options, arguments).read();
}

std::string optionHelp(std::span<const OptionRow> options,
                       std::span<const OptionDefault> defaults) {
  std::size_t formsWidth = 0;
  for (const OptionRow& row : options) {
    const std::size_t width = optionForms(row).size();
    // Only forms that fit set the column. With "-V, --version" (13) as the widest of them,
    // descriptions start at 2 + 13 + 2 = 17; "    --charset=utf8|cp437|ascii" (30) does not count.
    if (width <= kWidestFormsInColumn) {
      formsWidth = std::max(formsWidth, width);
    }
  }
  const std::size_t column = kOptionIndent.size() + formsWidth + kColumnGap;
  std::string text;
  for (const OptionRow& row : options) {
    std::string line = std::string(kOptionIndent) + optionForms(row);
    // True just for the forms left out of the width above. They are written out at once, and the
    // emptied line is then padded with blanks up to the column.
    if (line.size() + kColumnGap > column) {
      text += line + "\n";
      line.clear();
    }
    line.resize(column, ' ');
    text += wrappedDescription(std::move(line), describedWithDefault(row, defaults), column);
  }
  return text;
}

CommandLineOutcome readCommandLine(const ProgramIdentity& program,
                                   std::span<const OptionRow> options,
                                   std::span<const std::string_view> arguments,
                                   std::span<const OptionDefault> defaults) {
  CommandLineReading reading = parseCommandLine(options, arguments);
  // Errors come first, so "--help" together with an unknown option answers with the usage error.
  // Help in turn wins over version, whichever was typed first.
  if (const auto* error = std::get_if<UsageError>(&reading)) {
    return usageAnswer(program, error->message);
  }
  auto& parsed = std::get<ParsedCommandLine>(reading);
  if (given(parsed, "help")) {
    return CommandLineAnswer{kSuccessStatus, helpText(program, options, defaults), ""};
  }
  if (given(parsed, "version")) {
    return CommandLineAnswer{kSuccessStatus, versionText(program), ""};
  }
  // parsed is a reference into the variant, so without the move its vectors would be copied.
  return std::move(parsed);
}

CommandLineAnswer usageAnswer(const ProgramIdentity& program, std::string_view message) {
  const std::string name(program.name);
  return CommandLineAnswer{
      kUsageExitStatus, "",
      name + ": " + std::string(message) + "\nTry '" + name + " --help' for more information.\n"};
}

int printAnswer(const CommandLineAnswer& answer, std::string_view programName) {
  // Flushed before standard error is written, so that the two texts keep their order where both
  // streams go to the same place.
  std::cout << answer.standardOutput << std::flush;
  std::cerr << answer.standardError;
  return finishStandardOutput(answer.status, programName);
}

int finishStandardOutput(int status, std::string_view programName) {
  std::cout.flush();
  // A stream's failed state lasts until it is cleared, so this also catches a write that failed
  // earlier. The status for lost output then replaces the one passed in.
  if (!std::cout) {
    const ProgramExit lost = standardOutputLost(programName);
    std::cerr << lost.message << '\n';
    return lost.status;
  }
  return status;
}

std::vector<std::string_view> argumentsOf(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  // Starting at 1 skips the program's name, and an argc of 0 gives an empty list.
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(argv[i]);
  }
  return arguments;
}

// The views point into the caller's strings, which must stay alive and unchanged while the views
// are used; a temporary vector would leave them dangling.
std::vector<std::string_view> argumentsOf(const std::vector<std::string>& arguments) {
  return std::vector<std::string_view>(arguments.begin(), arguments.end());
}

}  // namespace console
