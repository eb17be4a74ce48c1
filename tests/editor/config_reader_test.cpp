// Reading credit.cnf back: the record, and each error and warning at its line.
#include "editor/config_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/base/charset.h"
#include "console/base/output_modes.h"
#include "editor/config_check.h"
#include "editor/report_quoting.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/temporary_directory.h"

namespace {

using editor::ConfigProblem;
using editor::ProblemLevel;
using testing_support::crLfText;

// Feeds credit.cnf texts to the reader and checks the record and problems it gives, then the
// report that the check prints from them. Most reader cases start from one sound file of 22 lines
// and spoil a single thing in it, so the expected line numbers follow from that file's layout. The
// same cases run twice, on the whole text and on the text fed in pieces, and both must agree. The
// report tests cover the quoting of values and names per charset, the format of a line, the exit
// status, and the limits on file size and on the problems shown.
constexpr ProblemLevel kError = ProblemLevel::kError;
constexpr ProblemLevel kWarning = ProblemLevel::kWarning;

// A file the editors could have written, with one option: no problem at all.
std::vector<std::string> soundLines() {
  return {"Pat Sysop", "The Board", "C:\\W.ANS", "C:\\M.ANS", "C:\\INV\\", "C:\\DL\\", "Fee:", "25",
          "1000",      "Tax:",      "825",       "10000",     "NY",        "Y",        "n",    "N",
          "A",         "C:\\A.ANS", "50",        "30",        "19.95",     "***"};
}

// What a case expects of a problem, without its message, so that a message can be reworded without
// touching the table.
struct LineAndLevel {
  int line;
  ProblemLevel level;
  bool operator==(const LineAndLevel&) const = default;
};

// GoogleTest prints a failed comparison through this, as "3:error" rather than as raw bytes. It
// stands in the type's own namespace, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const LineAndLevel& p) {
  return out << p.line << (p.level == kError ? ":error" : ":warning");
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. An empty problem list means that the file must be read without even a warning.
struct ReaderCase {
  const char* name;
  std::string file;
  std::vector<LineAndLevel> problems;
};

// The sound file with line `line` (1-based) replaced.
std::string withLine(int line, const std::string& value) {
  std::vector<std::string> lines = soundLines();
  lines[static_cast<std::size_t>(line - 1)] = value;
  return crLfText(lines);
}

template <typename Change>
std::string withLines(const Change& change) {
  // The change gets the lines by reference and may add or remove some. Line ends are put on
  // afterwards, so a case about a wrong line end needs withBytes instead.
  std::vector<std::string> lines = soundLines();
  change(lines);
  return crLfText(lines);
}

// The sound file's bytes with the first occurrence of `from` replaced by `to`.
std::string withBytes(const std::string& from, const std::string& to) {
  // The text to replace must occur in the sound file: otherwise find gives npos and replace throws
  // std::out_of_range.
  std::string text = crLfText(soundLines());
  text.replace(text.find(from), from.size(), to);
  return text;
}

// Five lines in the order the file has them. The key "B" gives the screen path C:\B.ANS, which
// lets a test tell which record it is looking at.
std::vector<std::string> optionRecord(const std::string& key) {
  return {key, "C:\\" + key + ".ANS", "50", "30", "19.95"};
}

class ReaderProblems : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderProblems, AreReportedAtTheirLineAndLevel) {
  // The vectors are compared whole, so an extra problem, a missing one or a different order fails
  // too.
  const editor::ConfigReading reading = editor::readConfig(GetParam().file);
  std::vector<LineAndLevel> found;
  for (const ConfigProblem& problem : reading.problems) {
    found.push_back({problem.line, problem.level});
    EXPECT_FALSE(problem.message.empty());
  }
  EXPECT_EQ(found, GetParam().problems);
}

// A file read in pieces, as a pipe delivers it, gives what the whole file gives wherever
// the pieces end (between a CR and its LF too).
TEST_P(ReaderProblems, AreTheSameWhereverTheReadingIsSplit) {
  const std::string& file = GetParam().file;
  const editor::ConfigReading whole = editor::readConfig(file);
  // One byte at a time parts each CR from its LF; pieces of 2 and 7 end at varying places within
  // the lines.
  for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
    std::vector<ConfigProblem> problems;
    editor::ConfigStreamReader reader(
        [&problems](ConfigProblem problem) { problems.push_back(std::move(problem)); });
    for (std::size_t at = 0; at < file.size(); at += piece) {
      reader.feed(std::string_view(file).substr(at, piece));
    }
    // Finishing uses the reader up, hence the move. The problems are compared only after it, since
    // what is lacking at the end, such as the end mark, can be known only once the input is over.
    const editor::ConfigRecord record = std::move(reader).finish();
    EXPECT_EQ(problems, whole.problems) << "pieces of " << piece;
    EXPECT_EQ(record, whole.record) << "pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderProblems,
    ::testing::Values(
        ReaderCase{"sound", withLines([](auto&) {}), {}},
        ReaderCase{"sound_without_options",
                   withLines([](auto& l) { l.erase(l.begin() + 16, l.end() - 1); }),
                   {}},
        ReaderCase{
            "line_ended_by_lf_only", withBytes("C:\\W.ANS\r\n", "C:\\W.ANS\n"), {{3, kError}}},
        ReaderCase{
            "line_ended_by_cr_only", withBytes("C:\\W.ANS\r\n", "C:\\W.ANS\r"), {{3, kError}}},
        ReaderCase{"last_line_without_line_end", withBytes("***\r\n", "***"), {{22, kError}}},
        ReaderCase{"fewer_than_16_settings", crLfText({"a", "b", "c"}), {{4, kError}}},
        ReaderCase{"empty_file", std::string(), {{1, kError}}},
        ReaderCase{"option_record_cut_short",
                   withLines([](auto& l) { l.erase(l.begin() + 19, l.end()); }),
                   {{20, kError}}},
        ReaderCase{"more_than_10_records",
                   withLines([](auto& l) {
                     for (int k = 2; k <= 11; ++k) {
                       const auto record = optionRecord(std::to_string(k));
                       l.insert(l.end() - 1, record.begin(), record.end());
                     }
                   }),
                   {{67, kError}}},
        ReaderCase{"missing_terminator", withLines([](auto& l) { l.pop_back(); }), {{22, kError}}},
        ReaderCase{
            "text_after_terminator", withLines([](auto& l) { l.push_back(""); }), {{23, kError}}},
        ReaderCase{"byte_0_in_a_setting", withLine(2, std::string("The\0Board", 9)), {{2, kError}}},
        ReaderCase{"byte_26_in_an_answer", withLine(18, "C:\\A\x1a.ANS"), {{18, kError}}},
        // An item never visited is saved empty, required or not.
        ReaderCase{"empty_directory", withLine(6, ""), {}},
        ReaderCase{"empty_display_line", withLine(7, ""), {}},
        ReaderCase{"empty_rate_with_a_divisor", withLine(8, ""), {{9, kWarning}}},
        ReaderCase{"empty_tax_display_line", withLine(10, ""), {}},
        ReaderCase{
            "empty_tax_rate_and_divisor", withLines([](auto& l) { l[10] = l[11] = ""; }), {}},
        ReaderCase{"directory_without_backslash", withLine(5, "C:\\INV"), {{5, kWarning}}},
        ReaderCase{"display_line_without_colon", withLine(10, "Tax"), {{10, kWarning}}},
        ReaderCase{"divisor_not_of_the_rate_length", withLine(9, "100"), {{9, kWarning}}},
        ReaderCase{"rate_too_long_for_any_divisor", withLine(11, "8250"), {{12, kWarning}}},
        ReaderCase{"state_code_longer_than_3", withLine(13, "ALLX"), {{13, kWarning}}},
        ReaderCase{"flag_empty", withLine(14, ""), {}},
        ReaderCase{"flag_of_two_characters", withLine(15, "YY"), {{15, kWarning}}},
        ReaderCase{"flag_not_y_or_n", withLine(16, "x"), {{16, kWarning}}},
        ReaderCase{
            "name_longer_than_its_field", withLine(1, std::string(41, 'a')), {{1, kWarning}}},
        ReaderCase{"directory_of_41_with_its_backslash_is_fine",
                   withLine(5, std::string(40, 'd') + "\\"),
                   {}},
        ReaderCase{"answer_longer_than_255", withLine(19, std::string(256, '5')), {{19, kWarning}}},
        ReaderCase{"control_characters_warned_once_per_line",
                   withLines(
                       [](auto& l) {
                         // Two control characters in one value, but a single warning is expected
                         // for the line.
                         l[0] = "Pat\x0c\x07Sysop";
                         l[16] = "A\x7f";
                       }),
                   {{1, kWarning}, {17, kWarning}}},
        ReaderCase{
            "colour_codes_in_a_display_line_are_meant", withLine(7, "\x1b[1;33mFee\x1b[0m:"), {}},
        ReaderCase{"problems_in_line_order",
                   withLines(
                       [](auto& l) {
                         l[15] = "?";
                         l[0] += '\x1a';
                         l.pop_back();
                       }),
                   {{1, kError}, {16, kWarning}, {22, kError}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadConfig, FillsTheRecordAndCountsTheOptions) {
  std::vector<std::string> lines = soundLines();
  const auto second = optionRecord("B");
  // The new option goes in before the end mark, which has to stay last.
  lines.insert(lines.end() - 1, second.begin(), second.end());
  const editor::ConfigReading reading = editor::readConfig(crLfText(lines));
  ASSERT_EQ(reading.problems, std::vector<ConfigProblem>{});
  const editor::ConfigRecord& r = reading.record;
  EXPECT_EQ(r.sysopName, "Pat Sysop");
  EXPECT_EQ(r.feeDivisor, "1000");
  EXPECT_EQ(r.allowImmediateUpgrade, "N");
  EXPECT_EQ(r.menuOptionCount, 2);
  EXPECT_EQ(r.menuCountText, "2");
  // Options are numbered from 1 here: A is at 1 and B at 2, and the entry after them keeps its
  // default value.
  EXPECT_EQ(r.menuOptions[1].cost, "19.95");
  EXPECT_EQ(r.menuOptions[2].screenPath, "C:\\B.ANS");
  EXPECT_EQ(r.menuOptions[3], editor::MenuOption{});
}

TEST(ReadConfig, NoOptionsLeaveTheCountLineEmpty) {
  const editor::ConfigReading reading = editor::readConfig(
      crLfText({"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "***"}));
  // Only errors are ruled out, not warnings. The count's text is empty when there are no options,
  // not "0".
  EXPECT_FALSE(reading.hasErrors());
  EXPECT_EQ(reading.record.menuOptionCount, 0);
  EXPECT_EQ(reading.record.menuCountText, "");
}

TEST(ReadConfig, AControlCharacterWarningNamesTheCharacter) {
  // The third value holds two control characters, and the message names the first. Only the
  // characters with a familiar name, such as form feed or tab, get one besides the Ctrl key.
  const std::pair<std::string, std::string> cases[] = {
      {"\x0c", "control character 12 (Ctrl+L, form feed) in the value"},
      {"a\tb", "control character 9 (Ctrl+I, tab) in the value"},
      {"\x01\x0c", "control character 1 (Ctrl+A) in the value"},
      {"\x7f", "control character 127 (Delete) in the value"},
  };
  for (const auto& [value, message] : cases) {
    const editor::ConfigReading reading = editor::readConfig(withLine(1, value));
    EXPECT_EQ(reading.problems, (std::vector<ConfigProblem>{{1, kWarning, message}})) << message;
  }
}

// Values and file names are shown, never acted on; backslashes are doubled only where
// they would otherwise read as the start of a shown byte.
TEST(CheckReport, QuotesControlBytesAndConvertsTheCodePage) {
  struct Case {
    std::string value;
    console::Charset charset;
    std::string shown;
  };
  // A run of backslashes is doubled when an x or a shown byte follows it, so a typed \x1b differs
  // from a real escape byte. Elsewhere it stays as it is, even before the closing quote. That
  // depends on the charset too: byte 0x82 is é in UTF-8 and Latin-1 reports but is shown as \x82
  // in ASCII, where the backslash before it is doubled.
  const Case cases[] = {
      {"NY", console::Charset::kUtf8, "\"NY\""},
      {"C:\\INV\\", console::Charset::kUtf8, "\"C:\\INV\\\""},
      {"\x1b[2J\x1b]0;title\x07", console::Charset::kUtf8, "\"\\x1b[2J\\x1b]0;title\\x07\""},
      {"a\nb\x7f", console::Charset::kUtf8, "\"a\\x0ab\\x7f\""},
      {"\\x1b", console::Charset::kUtf8, "\"\\\\x1b\""},
      {"\\\x1b", console::Charset::kUtf8, "\"\\\\\\x1b\""},
      {"\\\\", console::Charset::kUtf8, "\"\\\\\""},
      {"\\\\x", console::Charset::kUtf8, "\"\\\\\\\\x\""},
      {"\\\\\x1b", console::Charset::kUtf8, "\"\\\\\\\\\\x1b\""},
      {"caf\x82", console::Charset::kUtf8, "\"caf\xc3\xa9\""},
      {"caf\x82", console::Charset::kCp437, "\"caf\x82\""},
      {"caf\x82", console::Charset::kAscii, "\"caf\\x82\""},
      {"caf\x82 \xB0", console::Charset::kLatin1, "\"caf\xe9 \\xb0\""},
      {"C:\\\x82", console::Charset::kAscii, "\"C:\\\\\\x82\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editor::reportText(editor::quotedValue(c.value), c.charset), c.shown) << c.shown;
  }
}

// A name is the system's bytes: kept where they are a character of the report's charset
// that is not a control, each byte shown otherwise. C2 9B is CSI in UTF-8, 9B in Latin-1.
TEST(CheckReport, QuotesControlsAndBytesOutsideTheCharsetInFileNames) {
  using console::Charset;
  struct Case {
    std::string name;
    std::array<std::string, 4> shown;  // in utf8, cp437, latin1, ascii
  };
  // In Latin-1 the bytes 80-9F are controls, so E2 82 keeps its first byte and shows the second,
  // while code page 437 has a character for both. In UTF-8 the same pair is a cut-off sequence,
  // and both bytes are shown. In the last name both backslashes are doubled in every charset, even
  // where the é itself is kept.
  const Case cases[] = {
      {"new\nline\x1b.cnf",
       {"new\\x0aline\\x1b.cnf", "new\\x0aline\\x1b.cnf", "new\\x0aline\\x1b.cnf",
        "new\\x0aline\\x1b.cnf"}},
      {"red\xc2\x9bm.cnf",
       {"red\\xc2\\x9bm.cnf", "red\xc2\x9bm.cnf", "red\xc2\\x9bm.cnf", "red\\xc2\\x9bm.cnf"}},
      {"bad\xff\xc3.\xe2\x82.cnf",
       {"bad\\xff\\xc3.\\xe2\\x82.cnf", "bad\xff\xc3.\xe2\x82.cnf", "bad\xff\xc3.\xe2\\x82.cnf",
        "bad\\xff\\xc3.\\xe2\\x82.cnf"}},
      {"caf\xc3\xa9\xe2\x82\xac.cnf",
       {"caf\xc3\xa9\xe2\x82\xac.cnf", "caf\xc3\xa9\xe2\x82\xac.cnf",
        "caf\xc3\xa9\xe2\\x82\xac.cnf", "caf\\xc3\\xa9\\xe2\\x82\\xac.cnf"}},
      // A Windows name for a long or unusual path, and a network share, as typed.
      {"\\\\?\\Z:\\door\\credit.cnf",
       {"\\\\?\\Z:\\door\\credit.cnf", "\\\\?\\Z:\\door\\credit.cnf", "\\\\?\\Z:\\door\\credit.cnf",
        "\\\\?\\Z:\\door\\credit.cnf"}},
      {"\\\\server\\door",
       {"\\\\server\\door", "\\\\server\\door", "\\\\server\\door", "\\\\server\\door"}},
      {"C:\\\xc3\xa9\\x",
       {"C:\\\\\xc3\xa9\\\\x", "C:\\\\\xc3\xa9\\\\x", "C:\\\\\xc3\xa9\\\\x",
        "C:\\\\\\xc3\\xa9\\\\x"}},
  };
  // Must keep the order of the four texts in each case, as both are read with the same index.
  const std::array charsets = {Charset::kUtf8, Charset::kCp437, Charset::kLatin1, Charset::kAscii};
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < charsets.size(); ++i) {
      EXPECT_EQ(editor::shownFileName(c.name, charsets[i]), c.shown[i])
          << c.shown[i] << " in " << console::charsetRow(charsets[i]).name;
    }
  }
  // The whole check quotes the name as well. A file that cannot be opened has no line to point at,
  // so "error" follows the name directly.
  std::ostringstream out;
  editor::checkConfig("missing\xc2\x9b.cnf", out, Charset::kAscii);
  EXPECT_EQ(out.str().rfind("missing\\xc2\\x9b.cnf: error: ", 0), 0U) << out.str();
}

TEST(CheckReport, OneLinePerProblemAsCompilersWriteThem) {
  const std::vector<ConfigProblem> problems = {{3, kError, "line ends in LF without CR"},
                                               {14, kWarning, "flag \"x\" is not Y, N, y or n"}};
  EXPECT_EQ(editor::formatProblems("credit.cnf", problems),
            "credit.cnf:3: error: line ends in LF without CR\n"
            "credit.cnf:14: warning: flag \"x\" is not Y, N, y or n\n");
}

TEST(CheckReport, ExitStatusFollowsTheErrors) {
  const testing_support::TemporaryDirectory directory("check");
  // Writes in binary, so that the line ends reach the file exactly as given, and returns the path
  // for the table below.
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(directory.path() / name, std::ios::binary) << bytes;
    return directory.path() / name;
  };
  struct Check {
    std::filesystem::path file;
    int status;
    std::size_t lines;
  };
  std::vector<std::string> warned = soundLines();
  warned[13] = "x";
  // The sound file grown to size by an answer longer than its editor takes (a warning).
  const auto ofSize = [](std::size_t size) {
    const std::size_t grow = size - crLfText(soundLines()).size();
    return withLine(19, "50" + std::string(grow, '0'));
  };
  for (const Check& check : {
           Check{write("sound.cnf", crLfText(soundLines())), 0, 0},
           Check{write("warned.cnf", crLfText(warned)), 0, 1},
           Check{write("broken.cnf", "Pat\n"), 1, 2},
           Check{directory.path() / "missing.cnf", 1, 1},
           Check{directory.path(), 1, 1},
           Check{write("at_the_limit.cnf", ofSize(editor::kLargestConfigFile)), 0, 1},
           Check{write("over_the_limit.cnf", ofSize(editor::kLargestConfigFile + 1)), 1, 1},
       }) {
    std::ostringstream out;
    EXPECT_EQ(editor::checkConfig(check.file.string(), out, console::Charset::kUtf8), check.status)
        << check.file;
    const std::string report = out.str();
    EXPECT_EQ(static_cast<std::size_t>(std::count(report.begin(), report.end(), '\n')), check.lines)
        << report;
    // Every report starts with the file's name, whether a line number follows or not.
    if (!report.empty()) {
      EXPECT_EQ(report.rfind(check.file.string() + ":", 0), 0U) << report;
    }
  }
}

// Past the limit only a count is printed: the 101st problem becomes the summary line.
TEST(CheckReport, StopsAfterAHundredProblemsAndCountsTheRest) {
  const testing_support::TemporaryDirectory directory("check");
  const std::filesystem::path file = directory.path() / "bare.cnf";
  // Bare line ends: each an error, with the warnings of the empty settings besides.
  for (const std::size_t lineEnds : {std::size_t{20}, std::size_t{65'536}}) {
    const std::string bytes(lineEnds, '\n');
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    // readConfig itself does not cut the list, so its count is the full one. With a limit of 100,
    // 130 problems would print 100 lines and then "30 more problems not shown".
    const std::vector<ConfigProblem> problems = editor::readConfig(bytes).problems;
    const std::size_t shown = std::min(problems.size(), editor::kShownProblems);
    std::ostringstream out;
    EXPECT_EQ(editor::checkConfig(file.string(), out, console::Charset::kUtf8), 1);
    std::string expected = editor::formatProblems(
        file.string(), {problems.begin(), problems.begin() + static_cast<std::ptrdiff_t>(shown)});
    // With no more problems than the limit there must be no summary line at all, not one that
    // counts 0.
    if (problems.size() > shown) {
      expected += file.string() + ": " + std::to_string(problems.size() - shown) +
                  " more problems not shown\n";
    }
    EXPECT_EQ(out.str(), expected) << lineEnds;
  }
}

}  // namespace
