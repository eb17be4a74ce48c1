/*
 * Queues the keys and pauses of a scenario on the scripted device and then lets the editor consume
 * them in a temporary directory. Nothing reaches the program until run or runEditing is called, so
 * the whole script has to be queued first. Both turn the device's ScriptEnded exception into a run
 * that has not ended, which is how a test can look at a screen still waiting for a key.
 */
#include "tests/support/editor_scenario.h"

#include <fstream>
#include <stdexcept>

#include "editor/config_reader.h"
#include "editor/start_up.h"

namespace testing_support {

EditorScenario& EditorScenario::type(std::string_view text) {
  device_.typeEach(text);
  return *this;
}

EditorScenario& EditorScenario::press(const console::Key& key, int times) {
  for (int i = 0; i < times; ++i) {
    device_.arrive({key});
  }
  return *this;
}

EditorScenario& EditorScenario::burst(std::vector<console::Key> keys) {
  device_.arrive(std::move(keys));
  return *this;
}

EditorScenario& EditorScenario::pause(std::chrono::milliseconds length) {
  device_.arrive({}, length);
  return *this;
}

EditorScenario& EditorScenario::answer(std::string_view text) {
  return type(text).press(kEnter);
}

EditorScenario& EditorScenario::confirmStart() {
  return answer("OK");
}

EditorScenario& EditorScenario::select(int item) {
  // selection_ is the scenario's own count, not read from the screen: from 0, select(3) queues
  // three Downs. Arrow keys queued through press directly do not move it.
  while (selection_ != item) {
    if (selection_ < item) {
      press(kDown);
      ++selection_;
    } else {
      press(kUp);
      --selection_;
    }
  }
  return *this;
}

EditorScenario& EditorScenario::choose(int item) {
  return select(item).press(kEnter);
}

EditorScenario& EditorScenario::edit(int item, std::string_view value) {
  return choose(item).answer(value);
}

void EditorScenario::run() {
  try {
    status_ = editor::startUp(device_, directory()).exit.status;
    ended_ = true;
  } catch (const ScriptEnded&) {
    // status_ keeps its former value here, -1 if no run has ended.
    ended_ = false;
  }
}

void EditorScenario::runEditing(std::string_view file) {
  // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
  // editor starts.
  std::ofstream(directory() / "credit.cnf", std::ios::binary) << file;
  const editor::ConfigReading reading = editor::readConfig(file);
  if (reading.hasErrors()) {
    throw std::invalid_argument("the scenario's credit.cnf has errors");
  }
  try {
    status_ = editor::startEditing(device_, directory(), reading.record).exit.status;
    ended_ = true;
  } catch (const ScriptEnded&) {
    ended_ = false;
  }
}

std::optional<std::string> EditorScenario::savedFile() const {
  return fileContents(directory() / "credit.cnf");
}

}  // namespace testing_support
