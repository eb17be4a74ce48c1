// Runs the whole of paysetup in-process on the scripted device: a scenario lists the
// operator's keys and pauses, runs, and then reads the screen, the bells and the file.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "console/base/key.h"
#include "console/screen/screen.h"
#include "tests/support/scripted_device.h"
#include "tests/support/temporary_directory.h"

namespace testing_support {

class EditorScenario {
 public:
  // Each character a key of its own, typed when the program waits.
  EditorScenario& type(std::string_view text);
  EditorScenario& press(const console::Key& key, int times = 1);
  // Keys that arrive together, as from one quick burst of typing.
  EditorScenario& burst(std::vector<console::Key> keys);
  EditorScenario& pause(std::chrono::milliseconds length);
  // Types the text and Enter: a whole answer.
  EditorScenario& answer(std::string_view text);
  // Types "OK" at the start-up question.
  EditorScenario& confirmStart();
  // Moves the highlight to the item with Down/Up from where the scenario left it.
  EditorScenario& select(int item);
  // Moves to the item and presses Enter.
  EditorScenario& choose(int item);
  // Chooses the item and answers its field.
  EditorScenario& edit(int item, std::string_view value);

  // Runs the program until it ends or waits for a key the scenario does not have.
  void run();
  // Runs it as paysetup --edit on a credit.cnf holding `file`, which must read
  // without errors.
  void runEditing(std::string_view file);

  [[nodiscard]] bool ended() const { return ended_; }
  [[nodiscard]] int exitStatus() const { return status_; }
  [[nodiscard]] const console::Screen& screen() const { return device_.lastFrame(); }
  [[nodiscard]] const ScriptedDevice& device() const { return device_; }
  ScriptedDevice& device() { return device_; }
  [[nodiscard]] std::optional<std::string> savedFile() const;
  [[nodiscard]] const std::filesystem::path& directory() const { return directory_.path(); }

 private:
  ScriptedDevice device_;
  TemporaryDirectory directory_{"scenario"};
  int selection_ = 0;
  bool ended_ = false;
  int status_ = -1;
};

}  // namespace testing_support
