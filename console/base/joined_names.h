// The names of a table's rows joined by '|', as the command-line table shows an
// option's choices ("utf8|cp437|latin1|ascii"): made from the rows when the program is
// compiled, so that a new row is a new choice and no list of names is kept beside it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace console {

namespace joined_names_detail {

template <const auto& kRows>
constexpr std::size_t joinedLength() {
  std::size_t length = kRows.size() - 1;
  for (const auto& row : kRows) {
    length += row.name.size();
  }
  return length;
}

template <const auto& kRows>
constexpr std::array<char, joinedLength<kRows>()> joined() {
  std::array<char, joinedLength<kRows>()> out{};
  std::size_t at = 0;
  for (const auto& row : kRows) {
    if (at != 0) {
      out[at++] = '|';
    }
    for (const char c : row.name) {
      out[at++] = c;
    }
  }
  return out;
}

template <const auto& kRows>
inline constexpr std::array<char, joinedLength<kRows>()> kJoined = joined<kRows>();

}  // namespace joined_names_detail

// The rows' `name`s, in the rows' order.
template <const auto& kRows>
inline constexpr std::string_view kJoinedNames{joined_names_detail::kJoined<kRows>.data(),
                                               joined_names_detail::kJoined<kRows>.size()};

}  // namespace console
