/*
 * Runs the host's ending check before a frame or bell goes out, and passes the host's frame writes
 * through ruled(), so that a ProgramExit thrown there leaves with the ending the save rule gives.
 */
#include "console/screen/portable_device.h"

#include "console/base/time_of_day.h"

namespace console {

void PortableDevice::present(const Screen& screen, Cursor cursor) {
  // Comes first: an ending already heard throws here, before the presenter takes the new screen.
  checkEnding();
  presenter_.present(screen, cursor);
}

void PortableDevice::ringBell() {
  checkEnding();
  presenter_.ringBells(1);
}

bool PortableDevice::RuledFrames::writeFrame(const Screen& screen, Cursor cursor) {
  return ruled([&] { return host_.writeFrame(screen, cursor); });
}

void PortableDevice::RuledFrames::writeNotice(ScreenSize size) {
  ruled([&] { host_.writeNotice(size); });
}

void PortableDevice::RuledFrames::writeBells(int count) {
  ruled([&] { host_.writeBells(count); });
}

std::chrono::seconds PortableDevice::localTimeOfDay(Clock::time_point t) const {
  const std::time_t seconds = Clock::to_time_t(t);
  if (!lastLocalTime_ || lastLocalTime_->first != seconds) {
    lastLocalTime_.emplace(seconds, timeOfDay(localTime(seconds)));
  }
  return lastLocalTime_->second;
}

}  // namespace console
