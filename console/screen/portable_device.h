// What every host's device shares and no system call touches: the screen policy over
// the host's frame writer (the screen presented before every wait and bell), the save
// rule and the ending policy, and the clock. A host derives from it and supplies its
// system calls: the frame writer (set up before this class, so that it outlives the
// screen's last bytes), the local time, and checkEnding(), where it acts on what it has
// heard (signals, console events) and ends the program through end().
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <utility>

#include "console/base/program_exit.h"
#include "console/files/save_ending.h"
#include "console/screen/console_device.h"
#include "console/screen/frame_writer.h"
#include "console/screen/screen_presenter.h"

namespace console {

class PortableDevice : public ConsoleDevice {
 public:
  PortableDevice(const PortableDevice&) = delete;
  PortableDevice& operator=(const PortableDevice&) = delete;
  // Leaves the screen, if the host has not: the terminal as the shell expects it.
  ~PortableDevice() override { leaveScreen(); }

  void present(const Screen& screen, Cursor cursor) override;
  void ringBell() override;
  // An ending that came while the file was written cancels the save; one that comes
  // once the file has its new text ends the program as the save would have.
  void beforeFileReplaced() override { checkEnding(); }
  void fileReplaced() override { rule_.fileReplaced(); }

  [[nodiscard]] Clock::time_point now() const override { return Clock::now(); }
  [[nodiscard]] std::chrono::seconds localTimeOfDay(Clock::time_point t) const override;
  [[nodiscard]] bool interactive() const override { return seated_ == Operator::kPresent; }

 protected:
  // Whether the operator sits at both keyboard and screen, as interactive() answers.
  enum class Operator { kPresent, kAbsent };

  PortableDevice(FrameWriter& frames, Operator seated)
      : ruledFrames_(frames, *this), presenter_(ruledFrames_), seated_(seated) {}

  // Acts on what the host has heard since it last looked; an ending ends the program
  // through end().
  virtual void checkEnding() = 0;
  // Local time at the second, by the host's call.
  [[nodiscard]] virtual std::tm localTime(std::time_t seconds) const = 0;

  // The ending policy: an ending as it comes, or status 0 once a save is complete.
  [[nodiscard]] ProgramExit endingFor(ProgramExit ending) {
    ending_ = true;
    return rule_.endingFor(std::move(ending));
  }
  [[noreturn]] void end(ProgramExit ending) { throw endingFor(std::move(ending)); }
  // Whether the program is ending: an ending went through end() or endingFor().
  [[nodiscard]] bool ending() const noexcept { return ending_; }

  [[nodiscard]] ScreenPresenter& presenter() { return presenter_; }
  // For a host whose frames, while they go out, still ask it something.
  void leaveScreen() noexcept { presenter_.leave(); }

 private:
  // The host's frame writer under the ending policy: a screen that has gone (a reader
  // gone, a hang-up, a full disk) once a save is complete ends the program with 0.
  class RuledFrames final : public FrameWriter {
   public:
    RuledFrames(FrameWriter& host, PortableDevice& device) : host_(host), device_(device) {}

    [[nodiscard]] std::optional<ScreenSize> size() const override { return host_.size(); }
    bool writeFrame(const Screen& screen, Cursor cursor) override;
    void writeNotice(ScreenSize size) override;
    void writeBells(int count) override;
    void forget() override { host_.forget(); }
    void writeLeave() noexcept override { host_.writeLeave(); }

   private:
    template <typename Write>
    auto ruled(Write write) {
      try {
        return write();
      } catch (const ProgramExit& ending) {
        throw device_.endingFor(ending);
      }
    }

    FrameWriter& host_;
    PortableDevice& device_;
  };

  RuledFrames ruledFrames_;
  ScreenPresenter presenter_;
  Operator seated_;
  SaveRule rule_;
  bool ending_ = false;
  // The clock asks for the same second many times: the time zone is consulted once.
  mutable std::optional<std::pair<std::time_t, std::chrono::seconds>> lastLocalTime_;
};

}  // namespace console
