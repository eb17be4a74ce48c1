// Everything paysetup collects in one run, and nothing else: the record starts empty
// and lives only in memory until it is saved.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace editor {

// The file paysetup writes, reads with --edit and checks, in the current directory.
inline constexpr std::string_view kConfigFileName = "credit.cnf";

inline constexpr int kMaxMenuOptions = 10;
// The line after the last option record. The door takes it for the end wherever a
// record would start.
inline constexpr std::string_view kEndOfRecords = "***";

// How a run's record began: empty for a brand-new file, or read from the existing
// credit.cnf (--edit), whose values the fields and the option dialogue then offer.
enum class Opening { kBrandNew, kExistingFile };

// One purchasable option of the order door, as the operator answered its questions.
struct MenuOption {
  std::string key;
  std::string screenPath;
  std::string securityLevel;
  std::string lengthDays;
  std::string cost;

  bool operator==(const MenuOption&) const = default;
};

struct ConfigRecord {
  // The sixteen settings, in the order of the file.
  std::string sysopName;
  std::string bbsName;
  std::string welcomeScreenPath;
  std::string menuScreenPath;
  std::string sysopInvoiceDir;
  std::string downloadInvoiceDir;
  std::string feeDisplayLine;
  std::string processingFee;
  std::string feeDivisor;
  std::string taxDisplayLine;
  std::string stateTaxAmount;
  std::string taxDivisor;
  std::string stateCode;
  std::string letCallerDownload;
  std::string chargeStateTax;
  std::string allowImmediateUpgrade;

  // Slot k holds option k; slot 0 is never used.
  std::array<MenuOption, kMaxMenuOptions + 1> menuOptions;
  // Entries into the option dialogue; above 10 once options were refused.
  std::int16_t menuOptionCount = 0;
  // "1" to "10", shown on the main screen.
  std::string menuCountText;

  bool operator==(const ConfigRecord&) const = default;
};

// An option's answers in the order of its record in the file, which is also the order
// in which the dialogue asks for them.
template <typename Option>
requires std::same_as<std::remove_const_t<Option>, MenuOption>
auto answersInFileOrder(Option& o) {
  return std::array{&o.key, &o.screenPath, &o.securityLevel, &o.lengthDays, &o.cost};
}

// The options a saved file holds: 1 to this; refused entries count above ten.
inline int optionsTaken(const ConfigRecord& r) {
  return r.menuOptionCount < 0 ? 0 : std::min<int>(r.menuOptionCount, kMaxMenuOptions);
}

}  // namespace editor
