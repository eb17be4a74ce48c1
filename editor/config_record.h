// Everything paysetup collects in one run, and nothing else: the record starts empty
// and lives only in memory until it is saved.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace editor {

inline constexpr int kMaxMenuOptions = 10;

// One purchasable option of the order door, as the operator answered its questions.
struct MenuOption {
  std::string key;
  std::string screenPath;
  std::string securityLevel;
  std::string lengthDays;
  std::string cost;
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
};

// The settings as they are written, line 1 to 16.
inline std::array<const std::string*, 16> settingsInFileOrder(const ConfigRecord& r) {
  return {&r.sysopName,         &r.bbsName,
          &r.welcomeScreenPath, &r.menuScreenPath,
          &r.sysopInvoiceDir,   &r.downloadInvoiceDir,
          &r.feeDisplayLine,    &r.processingFee,
          &r.feeDivisor,        &r.taxDisplayLine,
          &r.stateTaxAmount,    &r.taxDivisor,
          &r.stateCode,         &r.letCallerDownload,
          &r.chargeStateTax,    &r.allowImmediateUpgrade};
}

}  // namespace editor
