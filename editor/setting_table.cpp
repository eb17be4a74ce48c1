/*
 * Holds the settings table as compile-time data, together with the small lookups that other code
 * uses to read it. The help arrays stand before the table because its rows keep spans over them. A
 * compile-time check after the table proves the row order, and the lookup by line relies on that
 * order to index directly. The lookup by item has to search, because the two divisor lines have no
 * item and push item and line numbers apart. The divisor for a rate and the message describing the
 * rule both come from one short list, so they agree.
 */
#include "editor/setting_table.h"

#include <algorithm>

namespace editor {

namespace {

using Help = std::string_view;

constexpr Help kInvoiceLine = "This Line Is Displayed In The Invoice.";
constexpr Help kForExample = "For Example:";
constexpr Help kNoDecimals = "Do NOT use the decimal format. Example:";

// The array's type is deduced from its elements, which must all be of one type, so each literal is
// wrapped in Help; a bare literal beside kInvoiceLine would not compile.
constexpr std::array kFeeDisplayHelp = {kInvoiceLine, kForExample,
                                        Help("   %4 Credit Card Order Processing Fee:")};
constexpr std::array kFeeHelp = {kNoDecimals, Help("%2    would be typed as 2"),
                                 Help("%2.5  would be typed as 25"),
                                 Help("%2.25 would be typed as 225")};
constexpr std::array kTaxDisplayHelp = {kInvoiceLine, kForExample,
                                        Help("              %8.25 NY State Sales Tax:")};
constexpr std::array kTaxHelp = {kNoDecimals, Help("%8    would be typed as 8"),
                                 Help("%8.5  would be typed as 85"),
                                 Help("%8.25 would be typed as 825")};
// Each element is one line of the box, so the sentence is broken by hand, here even inside a word.
constexpr std::array kStateCodeHelp = {Help("Your states Initials or ALL."),
                                       Help("Entering ALL charges everyone, uncon-"),
                                       Help("ditionaly, the sales tax as stated"), Help("above.")};
constexpr std::array kDownloadHelp = {Help("Allow the caller to download their"), Help("invoice?"),
                                      Help("Valid Flags : Y or N (yes or no)")};
constexpr std::array kStateTaxHelp = {
    Help("Ask caller if they are in YOUR state to"),
    Help("be eligible for YOUR STATE's sales tax."), Help("Valid Flags : Y (Ask them)"),
    Help("  N (Charge NO tax at all) - The 'ALL'"), Help("flag above OVER-RIDES this option.")};
constexpr std::array kUpgradeHelp = {Help("Allow the caller's security level to be"),
                                     Help("upgraded immediatly?"), Help("Valid Flags : Y (Yes)"),
                                     Help("              N (No)")};

// Indexed by the rate's length less one, so the number of entries is also the longest rate
// accepted. A rate typed as 825 goes with 10000: 825 / 10000 = 0.0825, which is 8.25 percent.
constexpr std::array<std::string_view, 3> kDivisors = {"100", "1000", "10000"};

}  // namespace

constexpr std::array<SettingRow, kSettingCount> kSettingTable = {{
    {.line = 1,
     .item = 1,
     .name = "SysOp name",
     .label = "SysOp's Name",
     .value = &ConfigRecord::sysopName,
     .length = 40},
    {.line = 2,
     .item = 2,
     .name = "BBS name",
     .label = "BBS Name",
     .value = &ConfigRecord::bbsName,
     .length = 40},
    {.line = 3,
     .item = 3,
     .name = "welcome screen path",
     .label = "Path and Name of Welcome Screen",
     .value = &ConfigRecord::welcomeScreenPath,
     .length = 40},
    {.line = 4,
     .item = 4,
     .name = "menu screen path",
     .label = "Path and Name of Menu Screen",
     .value = &ConfigRecord::menuScreenPath,
     .length = 40},
    {.line = 5,
     .item = 5,
     .name = "SysOp invoice directory",
     .label = "Where SYSOP'S Invoice Copy Goes",
     .value = &ConfigRecord::sysopInvoiceDir,
     .length = 40,
     .answer = Answer::kRequired,
     .ending = Ending::kDirectory},
    {.line = 6,
     .item = 6,
     .name = "download invoice directory",
     .label = "Where D/L'able Invoice Goes",
     .value = &ConfigRecord::downloadInvoiceDir,
     .length = 40,
     .answer = Answer::kRequired,
     .ending = Ending::kDirectory},
    {.line = 7,
     .item = 7,
     .name = "fee display line",
     .label = "Processing Fee Display Line",
     .value = &ConfigRecord::feeDisplayLine,
     .length = 40,
     .answer = Answer::kRequired,
     .ending = Ending::kColon,
     .help = kFeeDisplayHelp},
    {.line = 8,
     .item = 8,
     .name = "processing fee",
     .label = "Processing Fee",
     .value = &ConfigRecord::processingFee,
     .length = 40,
     .answer = Answer::kRequired,
     .divisorLine = 9,
     .help = kFeeHelp},
    {.line = 9, .name = "fee divisor", .value = &ConfigRecord::feeDivisor, .form = Form::kDivisor},
    {.line = 10,
     .item = 9,
     .name = "tax display line",
     .label = "State Tax Display Line",
     .value = &ConfigRecord::taxDisplayLine,
     .length = 40,
     .answer = Answer::kRequired,
     .ending = Ending::kColon,
     .help = kTaxDisplayHelp},
    {.line = 11,
     .item = 10,
     .name = "state tax amount",
     .label = "State Tax Amount",
     .value = &ConfigRecord::stateTaxAmount,
     .length = 40,
     .answer = Answer::kRequired,
     .divisorLine = 12,
     .help = kTaxHelp},
    {.line = 12, .name = "tax divisor", .value = &ConfigRecord::taxDivisor, .form = Form::kDivisor},
    {.line = 13,
     .item = 11,
     .name = "state code",
     .label = "State Code",
     .value = &ConfigRecord::stateCode,
     .length = 3,
     .form = Form::kStateCode,
     .help = kStateCodeHelp},
    {.line = 14,
     .item = 12,
     .name = "download flag",
     .label = "Let Caller Downlaod Invoice",
     .value = &ConfigRecord::letCallerDownload,
     .length = 1,
     .form = Form::kFlag,
     .help = kDownloadHelp},
    {.line = 15,
     .item = 13,
     .name = "state tax flag",
     .label = "Charge STATE Sales Tax",
     .value = &ConfigRecord::chargeStateTax,
     .length = 1,
     .form = Form::kFlag,
     .help = kStateTaxHelp},
    {.line = 16,
     .item = 14,
     .name = "immediate upgrade flag",
     .label = "Allow Immediate Upgrade",
     .value = &ConfigRecord::allowImmediateUpgrade,
     .length = 1,
     .form = Form::kFlag,
     .help = kUpgradeHelp},
}};

namespace {

// Row i is line i + 1; the items run from the first to the last setting item in file
// order, skipping the derived lines; each rate names a derived line as its divisor.
constexpr bool rowsAreInOrder() {
  // The item number the next editable row must carry.
  int item = kFirstSettingItem;
  for (std::size_t i = 0; i < kSettingTable.size(); ++i) {
    const SettingRow& row = kSettingTable[i];
    if (row.line != static_cast<int>(i + 1) || row.value == nullptr) {
      return false;
    }
    if (row.item != kNoItem && row.item != item++) {
      return false;
    }
    if (row.divisorLine != 0 &&
        kSettingTable[static_cast<std::size_t>(row.divisorLine - 1)].form != Form::kDivisor) {
      return false;
    }
  }
  // Without this last comparison, a table whose final items were missing would still pass; after
  // item 14 the counter must stand at 15.
  return item == kLastSettingItem + 1;
}
// Evaluated while compiling, so a row out of order stops the build instead of sending a value to
// the wrong line.
static_assert(rowsAreInOrder());

}  // namespace

// The search result is dereferenced without comparing it to end(), so the item must be one from 1
// to 14. The reference points into the static table and stays valid for the whole run.
const SettingRow& settingOfItem(int item) {
  return *std::find_if(kSettingTable.begin(), kSettingTable.end(),
                       [item](const SettingRow& row) { return row.item == item; });
}

// Needs no search because rowsAreInOrder has proved that line n sits at index n - 1.
const SettingRow& settingOfLine(int line) {
  return kSettingTable[static_cast<std::size_t>(line - 1)];
}

// The switch has no default label, so a compiler that warns about unhandled enumerators will point
// here when an Ending is added.
std::optional<char> endingCharacter(Ending ending) {
  switch (ending) {
    case Ending::kDirectory:
      return '\\';
    case Ending::kColon:
      return ':';
    case Ending::kNone:
      break;
  }
  return std::nullopt;
}

// Only the length counts here; the characters are not examined. "2" gives 100 (0.02), "25" gives
// 1000 (0.025) and "225" gives 10000 (0.0225). The empty check must come before the index, since
// size() - 1 would wrap around for an empty rate. The returned view refers to a string literal, so
// it does not depend on the argument's lifetime.
std::optional<std::string_view> divisorFor(std::string_view rate) {
  if (rate.empty() || rate.size() > kDivisors.size()) {
    return std::nullopt;
  }
  return kDivisors[rate.size() - 1];
}

// Built from kDivisors, so the message follows when an entry is added there.
std::string divisorRule() {
  std::string rule = "1 to " + std::to_string(kDivisors.size()) + " digits takes ";
  for (std::size_t i = 0; i < kDivisors.size(); ++i) {
    // Nothing goes before the first entry, " or " before the last and a comma before those
    // between: "100", then ", 1000", then " or 10000".
    rule += i == 0 ? "" : i + 1 == kDivisors.size() ? " or " : ", ";
    rule += kDivisors[i];
  }
  return rule;
}

}  // namespace editor
