/*
 * Turns a program's arguments into parsed options, or into an answer to print and a status to end
 * with. A Reader walks the arguments against the option table and stops at the first usage error;
 * readCommandLine then answers help or version, or hands the parsed options back. The help text
 * comes from the same table. Printing ends with a check of standard output, so that a failed write
 * changes the exit status.
 */
#include "console/command_line.h"

#include <algorithm>
#include <cstddef>
#include <iostream>

namespace console {

namespace {

constexpr std::string_view kEndOfOptions = "--";

bool hasOperand(const OptionSpec& spec) {
  return spec.operand != OptionOperand::kNone;
}

// A lone "-" is no option and can be a value; "--" does look like one.
bool looksLikeOption(std::string_view argument) {
  return argument.size() > 1 && argument.front() == '-';
}

// How the user typed an option: its long name or its letter.
enum class Form { kLong, kShort };

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// "--help" or "-h", as the user would type the option.
std::string typedName(const OptionSpec& spec, Form form) {
  // The braces make a string of two characters; parentheses would choose the constructor that
  // repeats a character.
  return form == Form::kShort ? std::string{'-', spec.shortName}
                              : "--" + std::string(spec.longName);
}

bool isChoice(const OptionSpec& spec, std::string_view value) {
  std::string_view rest = spec.choices;
  while (!rest.empty()) {
    const std::size_t bar = rest.find('|');
    // Whole names are compared, so "utf" does not match "utf8". For the last choice bar is npos,
    // and substr takes all that is left.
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
  Reader(std::span<const OptionSpec> specs, std::span<const std::string_view> arguments)
      : specs_(specs), arguments_(arguments) {}

  CommandLineReading read() {
    while (next_ < arguments_.size() && !error_) {
      // next_ moves on before the argument is read, so that an option needing a value finds it at
      // next_.
      const std::string_view argument = arguments_[next_++];
      if (argument == kEndOfOptions) {
        break;
      }
      readArgument(argument);
    }
    // Arguments can be left over without an error only after "--". No operands are accepted, so
    // the first one is reported; a final "--" is fine.
    if (!error_ && next_ < arguments_.size()) {
      fail("unexpected operand " + quoted(arguments_[next_]));
    }
    if (error_) {
      return *error_;
    }
    return result_;
  }

 private:
  void readArgument(std::string_view argument) {
    // Must be tested before looksLikeOption, which is true for long options too.
    if (argument.starts_with(kEndOfOptions)) {
      readLongOption(argument);
    } else if (looksLikeOption(argument)) {
      readShortOptions(argument);
    } else {
      fail("unexpected operand " + quoted(argument));
    }
  }

  void readLongOption(std::string_view argument) {
    const std::string_view body = argument.substr(kEndOfOptions.size());
    const std::size_t equals = body.find('=');
    const auto found = std::find_if(specs_.begin(), specs_.end(), [&](const OptionSpec& spec) {
      // Without '=' equals is npos and the whole body is the name. The name has to match in full;
      // abbreviations are not recognized.
      return spec.longName == body.substr(0, equals);
    });
    if (found == specs_.end()) {
      fail("unrecognized option " + quoted(argument));
      return;
    }
    if (equals != std::string_view::npos) {
      // "--name=" attaches an empty value, which differs from no value at all.
      takeAttachedValue(*found, Form::kLong, body.substr(equals + 1));
    } else {
      takeSeparateValue(*found, Form::kLong);
    }
  }

  void readShortOptions(std::string_view argument) {
    for (std::size_t at = 1; at < argument.size() && !error_; ++at) {
      const auto found = std::find_if(specs_.begin(), specs_.end(), [&](const OptionSpec& spec) {
        // '\0' marks an option that has no letter, so it must not match anything typed.
        return spec.shortName != '\0' && spec.shortName == argument[at];
      });
      if (found == specs_.end()) {
        fail("unrecognized option " + quoted(std::string{'-', argument[at]}));
        return;
      }
      // An operand takes the rest of the bundle, or else the next argument.
      if (hasOperand(*found) && at + 1 < argument.size()) {
        // Everything after the letter is the value, a '=' included: with an operand for o, "-o=x"
        // gives "=x".
        takeAttachedValue(*found, Form::kShort, argument.substr(at + 1));
        return;
      }
      // Reached by a letter without an operand, after which the bundle goes on, or by the bundle's
      // last letter, whose value can only be the next argument.
      takeSeparateValue(*found, Form::kShort);
    }
  }

  void takeAttachedValue(const OptionSpec& spec, Form form, std::string_view value) {
    // Only the long form gets here without an operand, as in "--help=x"; readShortOptions checks
    // before it attaches a value.
    if (!hasOperand(spec)) {
      fail("option " + quoted(typedName(spec, form)) + " takes no value");
      return;
    }
    add(spec, form, std::string(value));
  }

  void takeSeparateValue(const OptionSpec& spec, Form form) {
    const bool nextIsValue = next_ < arguments_.size() && !looksLikeOption(arguments_[next_]);
    switch (spec.operand) {
      case OptionOperand::kNone:
        add(spec, form, std::nullopt);
        return;
      case OptionOperand::kOptional:
        add(spec, form, takeOptionalValue(nextIsValue));
        return;
      case OptionOperand::kRequired:
        // A required value is taken whatever it looks like, even "--help" or "--"; only the end of
        // the arguments is an error.
        if (next_ == arguments_.size()) {
          fail("option " + quoted(typedName(spec, form)) + " needs a value");
          return;
        }
        add(spec, form, std::string(arguments_[next_++]));
        return;
    }
  }

  // An optional value that looks like an option is given after "--", which ends the
  // options there: "--check -- -name".
  std::optional<std::string> takeOptionalValue(bool nextIsValue) {
    if (nextIsValue) {
      return std::string(arguments_[next_++]);
    }
    // For "--check -- -name" next_ is 1 here and becomes 3, and the value is argument 2. A "--"
    // with nothing after it stays for read(), which stops at it.
    if (next_ + 1 < arguments_.size() && arguments_[next_] == kEndOfOptions) {
      next_ += 2;
      return std::string(arguments_[next_ - 1]);
    }
    return std::nullopt;
  }

  // Every option is recorded here, under its long name even when typed as a letter, so lookups
  // need only that name. A missing optional value skips the check of choices.
  void add(const OptionSpec& spec, Form form, std::optional<std::string> value) {
    if (value && !spec.choices.empty() && !isChoice(spec, *value)) {
      fail("invalid value " + quoted(*value) + " for option " + quoted(typedName(spec, form)) +
           " (one of: " + listedChoices(spec.choices) + ")");
      return;
    }
    result_.options.push_back(ParsedOption{spec.longName, std::move(value)});
  }

  // Callers return right after this and the loops test error_, so the first message is the one
  // reported.
  void fail(std::string message) { error_ = UsageError{std::move(message)}; }

  std::span<const OptionSpec> specs_;
  std::span<const std::string_view> arguments_;
  // Index of the first argument not yet taken. It only moves forward, so a Reader serves for one
  // read().
  std::size_t next_ = 0;
  ParsedCommandLine result_;
  std::optional<UsageError> error_;
};

// "-h, --help", "    --charset=utf8|cp437|ascii", "    --check [FILE]".
std::string optionForms(const OptionSpec& spec) {
  // Four spaces are as wide as "-h, ", which keeps the long names in one column.
  std::string forms = spec.shortName != '\0' ? std::string{'-', spec.shortName} + ", " : "    ";
  forms += "--" + std::string(spec.longName);
  const std::string_view operand = spec.choices.empty() ? spec.operandName : spec.choices;
  switch (spec.operand) {
    case OptionOperand::kNone:
      break;
    case OptionOperand::kRequired:
      forms += "=" + std::string(operand);
      break;
    case OptionOperand::kOptional:
      forms += " [" + std::string(operand) + "]";
      break;
  }
  return forms;
}

std::string helpText(const ProgramIdentity& program, std::span<const OptionSpec> options) {
  std::string text = "Usage: " + std::string(program.name) + " " + std::string(program.synopsis) +
                     "\n" + std::string(program.summary) + "\n\nOptions:\n" + optionHelp(options);
  if (!program.epilogue.empty()) {
    text += "\n" + std::string(program.epilogue) + "\n";
  }
  return text;
}

}  // namespace

bool ParsedCommandLine::has(std::string_view longName) const {
  return std::any_of(options.begin(), options.end(),
                     [&](const ParsedOption& option) { return option.longName == longName; });
}

// The last value given wins. A later occurrence without a value does not clear it: "--check a
// --check" still yields "a".
std::optional<std::string> ParsedCommandLine::value(std::string_view longName) const {
  std::optional<std::string> last;
  for (const ParsedOption& option : options) {
    if (option.longName == longName && option.value) {
      last = option.value;
    }
  }
  return last;
}

CommandLineReading parseCommandLine(std::span<const OptionSpec> options,
                                    std::span<const std::string_view> arguments) {
  return Reader(options, arguments).read();
}

std::string optionHelp(std::span<const OptionSpec> options) {
  std::size_t width = 0;
  for (const OptionSpec& spec : options) {
    width = std::max(width, optionForms(spec).size());
  }
  std::string text;
  for (const OptionSpec& spec : options) {
    std::string forms = optionForms(spec);
    // Pads to the widest form plus two spaces: if that is 20, a form of 10 characters gets 12
    // spaces.
    forms.resize(width + 2, ' ');
    text += "  " + forms + std::string(spec.description) + "\n";
  }
  return text;
}

CommandLineOutcome readCommandLine(const ProgramIdentity& program,
                                   std::span<const OptionSpec> options,
                                   std::span<const std::string_view> arguments) {
  CommandLineReading reading = parseCommandLine(options, arguments);
  if (const auto* error = std::get_if<UsageError>(&reading)) {
    const std::string name(program.name);
    return CommandLineAnswer{
        kUsageExitStatus, "",
        name + ": " + error->message + "\nTry '" + name + " --help' for more information.\n"};
  }
  auto& parsed = std::get<ParsedCommandLine>(reading);
  // Tested once the whole line has parsed, so a usage error anywhere comes before help, and help
  // before version.
  if (parsed.has("help")) {
    return CommandLineAnswer{0, helpText(program, options), ""};
  }
  if (parsed.has("version")) {
    return CommandLineAnswer{
        0, std::string(program.name) + " " + std::string(program.version) + "\n", ""};
  }
  // parsed is a reference into reading, which a plain return would copy.
  return std::move(parsed);
}

int printAnswer(const CommandLineAnswer& answer, std::string_view programName) {
  // Flushed first, so that the answer goes out ahead of the text for standard error.
  std::cout << answer.standardOutput << std::flush;
  std::cerr << answer.standardError;
  return finishStandardOutput(answer.status, programName);
}

int finishStandardOutput(int status, std::string_view programName) {
  // Buffered bytes may fail only when flushed, so the stream is tested afterwards. A failure
  // replaces any status passed in.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << programName << ": cannot write to standard output\n";
    return 1;
  }
  return status;
}

std::vector<std::string_view> argumentsOf(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  // Skips the program's name. The views point into argv's strings, which must outlive them.
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(argv[i]);
  }
  return arguments;
}

}  // namespace console
