#include "editor/setting_editors.h"

#include <array>
#include <string>
#include <string_view>

#include "editor/get_field.h"
#include "editor/main_screen.h"

namespace editor {

namespace {

using console::LineEnd;

constexpr int kFieldColumn = 38;

// One line for each row of the help box, each completed with spaces to its width.
using HelpText = std::array<std::string_view, kHelpBoxBottom - kHelpBoxTop + 1>;

constexpr std::string_view kInvoiceLine = "This Line Is Displayed In The Invoice.";
constexpr std::string_view kForExample = "For Example:";
constexpr std::string_view kNoDecimals = "Do NOT use the decimal format. Example:";

constexpr HelpText kFeeDisplayHelp = {kInvoiceLine, kForExample,
                                      "   %4 Credit Card Order Processing Fee:", "", ""};
constexpr HelpText kFeeHelp = {kNoDecimals, "%2    would be typed as 2",
                               "%2.5  would be typed as 25", "%2.25 would be typed as 225", ""};
constexpr HelpText kTaxDisplayHelp = {kInvoiceLine, kForExample,
                                      "              %8.25 NY State Sales Tax:", "", ""};
constexpr HelpText kTaxHelp = {kNoDecimals, "%8    would be typed as 8",
                               "%8.5  would be typed as 85", "%8.25 would be typed as 825", ""};
constexpr HelpText kStateCodeHelp = {"Your states Initials or ALL.",
                                     "Entering ALL charges everyone, uncon-",
                                     "ditionaly, the sales tax as stated", "above.", ""};
constexpr HelpText kDownloadHelp = {"Allow the caller to download their", "invoice?",
                                    "Valid Flags : Y or N (yes or no)", "", ""};
constexpr HelpText kStateTaxHelp = {
    "Ask caller if they are in YOUR state to", "be eligible for YOUR STATE's sales tax.",
    "Valid Flags : Y (Ask them)", "  N (Charge NO tax at all) - The 'ALL'",
    "flag above OVER-RIDES this option."};
constexpr HelpText kUpgradeHelp = {"Allow the caller's security level to be",
                                   "upgraded immediatly?", "Valid Flags : Y (Yes)",
                                   "              N (No)", ""};

enum class Ending { kNone, kDirectory, kColon, kDivisor };

struct SettingEditor {
  std::string ConfigRecord::*setting;
  int maximumLength;
  const HelpText* help;
  bool required;
  Ending ending;
  std::string ConfigRecord::*divisor;
};

// Indexed by item - 1; the item's field stands on the item's own row.
const std::array<SettingEditor, kLastSettingItem> kSettingEditors = {{
    {&ConfigRecord::sysopName, 40, nullptr, false, Ending::kNone, nullptr},
    {&ConfigRecord::bbsName, 40, nullptr, false, Ending::kNone, nullptr},
    {&ConfigRecord::welcomeScreenPath, 40, nullptr, false, Ending::kNone, nullptr},
    {&ConfigRecord::menuScreenPath, 40, nullptr, false, Ending::kNone, nullptr},
    {&ConfigRecord::sysopInvoiceDir, 40, nullptr, true, Ending::kDirectory, nullptr},
    {&ConfigRecord::downloadInvoiceDir, 40, nullptr, true, Ending::kDirectory, nullptr},
    {&ConfigRecord::feeDisplayLine, 40, &kFeeDisplayHelp, true, Ending::kColon, nullptr},
    {&ConfigRecord::processingFee, 40, &kFeeHelp, true, Ending::kDivisor,
     &ConfigRecord::feeDivisor},
    {&ConfigRecord::taxDisplayLine, 40, &kTaxDisplayHelp, true, Ending::kColon, nullptr},
    {&ConfigRecord::stateTaxAmount, 40, &kTaxHelp, true, Ending::kDivisor,
     &ConfigRecord::taxDivisor},
    {&ConfigRecord::stateCode, 3, &kStateCodeHelp, false, Ending::kNone, nullptr},
    {&ConfigRecord::letCallerDownload, 1, &kDownloadHelp, false, Ending::kNone, nullptr},
    {&ConfigRecord::chargeStateTax, 1, &kStateTaxHelp, false, Ending::kNone, nullptr},
    {&ConfigRecord::allowImmediateUpgrade, 1, &kUpgradeHelp, false, Ending::kNone, nullptr},
}};

void showHelp(console::Console& console, const HelpText& help) {
  int row = kHelpBoxTop;
  for (const std::string_view line : help) {
    std::string padded(line);
    padded.resize(kHelpBoxWidth, ' ');
    console.locate(row++, kHelpBoxColumn);
    console.printText(padded, LineEnd::kYes);
  }
}

void appendIfMissing(std::string& value, char ending) {
  if (value.empty() || value.back() != ending) {
    value.push_back(ending);
  }
}

// The rate's digits over the divisor give the rate as a fraction; only the length counts.
void setDivisor(const std::string& rate, std::string& divisor) {
  static constexpr std::array<std::string_view, 3> kDivisors = {"100", "1000", "10000"};
  if (!rate.empty() && rate.size() <= kDivisors.size()) {
    divisor = kDivisors[rate.size() - 1];
  }
}

}  // namespace

void showSettingValues(console::Console& console, const ConfigRecord& record) {
  // Forty characters and an added ending reach column 78, as the directory ending does.
  constexpr std::size_t kLongestShown = 41;
  console.setColor(console::kLightGrey, console::kBlack);
  for (int item = kFirstSettingItem; item <= kLastSettingItem; ++item) {
    const std::string& value = record.*kSettingEditors[static_cast<std::size_t>(item - 1)].setting;
    console.locate(itemRow(item), kFieldColumn);
    console.printGlyphs(std::string_view(value).substr(0, kLongestShown), LineEnd::kNo);
  }
}

void editSetting(int item, console::Console& console, ConfigRecord& record, Opening opening) {
  const SettingEditor& editor = kSettingEditors[static_cast<std::size_t>(item - 1)];
  const int row = itemRow(item);
  std::string& value = record.*editor.setting;
  for (;;) {
    if (editor.help != nullptr) {
      showHelp(console, *editor.help);
    }
    const std::string offered = opening == Opening::kExistingFile ? value : std::string{};
    value = getField(console, row, kFieldColumn, editor.maximumLength, offered);
    if (!editor.required || !value.empty()) {
      break;
    }
    console.beep();
    console.locate(row, kFieldColumn);
    console.printText("This MUST be Answered", LineEnd::kYes);
  }
  switch (editor.ending) {
    case Ending::kDirectory:
      appendIfMissing(value, '\\');
      console.locate(row, kFieldColumn);
      console.printGlyphs(value, LineEnd::kYes);
      break;
    case Ending::kColon:
      appendIfMissing(value, ':');
      break;
    case Ending::kDivisor:
      setDivisor(value, record.*editor.divisor);
      break;
    case Ending::kNone:
      break;
  }
}

}  // namespace editor
