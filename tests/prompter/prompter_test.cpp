// credit.txt as the door reads it: the 26 prompts in order, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/files/line_file.h"
#include "prompter/write_prompt_file.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/temporary_directory.h"

namespace {

// The texts as the door expects them, misspellings and spaces included.
const std::vector<std::string> kExpectedLines{
    "Enter Your Menu Selection ",
    "Creating Invoice and Prepareing For Download",
    "Done...",
    "Do you want to subscribe to this option (Y/n) ",
    "Enter The Following Creditcard Information",
    "Card Holders NAME As It Appears On The Credit Card ",
    "Card Holders Street Address ",
    "Card Holders City, State, and Zipcode ",
    "Is State @ST@ sales tax aplicable in your area (Y/n)",
    "Is the above information CORRECT (y/N)",
    "Credit Card Number",
    "Expiration Date on Card (MM/DD)",
    "Please Enter The Following Membership Information",
    "Member Name ",
    "City and State of Member ",
    "Voice Phone Number Of Member",
    "That Is An Invalid Creditcard Number. Please Enter It Again.",
    "That is a valid @CCTYPE@ Number",
    "Is This Invoice Acceptable (Y/n)",
    "That Creditcard Is EXPIRED! Please RE-Enter The Number ",
    "Updateing Information And Notifying Sysop Of Purchase ...",
    "             Your Level Has Been Upgraded To Level:",
    "                           Your Expiration Date Is:",
    "Your Security Level Will Be Upgraded Once Your Order Is Reviewed By the SysOp",
    "Done...",
    "Do You Want To Download Your Invoice (Y/n)",
};

// Counted apart from the texts, so a slip in editing kExpectedLines shows up against a second
// source. The 26 lengths add up to 998; with two bytes of CR LF for each line that makes the 1050
// bytes the first test expects.
const std::vector<std::size_t> kExpectedLengths{26, 44, 7,  46, 42, 51, 28, 38, 52, 38, 18, 31, 49,
                                                12, 25, 28, 60, 31, 32, 55, 57, 51, 51, 77, 7,  42};

class PromptFileTest : public ::testing::Test {
 protected:
  // Writes the file through a LineFiles rooted in the temporary directory and reads it back raw,
  // while that object still exists, so the bytes must already be on disk when writePromptFile
  // returns. A file that can't be read gives "", which fails the comparisons with the expected
  // text.
  std::string writeAndRead() {
    console::LineFiles files{dir.path()};
    prompter::writePromptFile(files);
    return testing_support::fileContents(dir.path() / "credit.txt").value_or("");
  }

  // googletest builds a new fixture for each test, so no test sees the credit.txt of another.
  testing_support::TemporaryDirectory dir{"prompter_test"};
};

TEST_F(PromptFileTest, WritesThePromptsByteForByte) {
  const std::string bytes = writeAndRead();
  EXPECT_EQ(bytes, testing_support::crLfText(kExpectedLines));
  EXPECT_EQ(bytes.size(), 1050U);
}

TEST_F(PromptFileTest, LinesKeepTheirLengthsAndOnlyLines3And25AreDone) {
  const testing_support::CrLfLines split = testing_support::splitAtCrLf(writeAndRead());
  // Nothing may follow the last CR LF, not even a closing 0x1A byte.
  EXPECT_EQ(split.rest, "") << "text after the last CR LF";
  const std::vector<std::string>& lines = split.lines;
  std::vector<std::size_t> lengths;
  std::vector<std::size_t> doneLines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lengths.push_back(lines[i].size());
    if (lines[i].find("Done...") != std::string::npos) {
      doneLines.push_back(i + 1);
    }
    for (const char c : lines[i]) {
      // Rules out control codes, such as a lone CR or a tab, and bytes above 0x7E. Where char is
      // signed those from 0x80 up are negative and fail the first comparison; where it is unsigned
      // they fail the second.
      EXPECT_TRUE(c >= ' ' && c <= '~') << "line " << i + 1 << " byte " << int{c};
    }
  }
  EXPECT_EQ(lengths, kExpectedLengths);
  EXPECT_EQ(doneLines, (std::vector<std::size_t>{3, 25}));
  // The search above accepts "Done..." anywhere in a line; these two checks require it to be the
  // entire line.
  EXPECT_EQ(lines[2], "Done...");
  EXPECT_EQ(lines[24], "Done...");
}

TEST_F(PromptFileTest, ReplacesALongerHandEditedFileWhole) {
  const std::string fresh = writeAndRead();
  // 3003 bytes, against the 1050 of the real file: a writer that overwrote without truncating
  // would leave a tail of h's. The stream is a temporary, so it is flushed and closed at the end
  // of this statement, before the next write.
  std::ofstream(dir.path() / "credit.txt", std::ios::binary | std::ios::trunc)
      << std::string(3000, 'h') << "\r\n\x1A";
  EXPECT_EQ(writeAndRead(), fresh);
}

}  // namespace
