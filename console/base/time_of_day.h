// The time of day in a broken-down local time, whichever call of the host filled it in.
#pragma once

#include <chrono>
#include <ctime>

namespace console {

[[nodiscard]] inline std::chrono::seconds timeOfDay(const std::tm& local) {
  return std::chrono::hours{local.tm_hour} + std::chrono::minutes{local.tm_min} +
         std::chrono::seconds{local.tm_sec};
}

}  // namespace console
