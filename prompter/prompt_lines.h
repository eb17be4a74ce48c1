// The door's caller-facing prompts in the order the door reads them from
// credit.txt. The wording, spelling and spaces are the door's contract: the SysOp
// may reword the file later, but the program always writes exactly these.
#pragma once

#include <array>
#include <string_view>

namespace prompter {

// The completion notice, lines 3 and 25.
inline constexpr std::string_view kDone = "Done...";

inline constexpr std::array<std::string_view, 26> kPromptLines{
    "Enter Your Menu Selection ",
    "Creating Invoice and Prepareing For Download",
    kDone,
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
    kDone,
    "Do You Want To Download Your Invoice (Y/n)",
};

}  // namespace prompter
