// Reading what another process writes into a pipe.
#pragma once

#include <unistd.h>

#include <array>
#include <string>

namespace testing_support {

// Everything read from the descriptor until its end, or until a read fails.
inline std::string readToEnd(int descriptor) {
  std::string bytes;
  std::array<char, 256> buffer{};
  ssize_t got = 0;
  while ((got = ::read(descriptor, buffer.data(), buffer.size())) > 0) {
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace testing_support
