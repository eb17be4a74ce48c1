/*
 * Plays chunks of terminal bytes to the editor and checks what must hold for whatever was typed.
 * The bytes are decoded into keys first, the program then runs until it ends or the script does,
 * and a saved credit.cnf is checked for its form and for surviving a reload and a second save. The
 * result is empty when all holds, else a sentence naming the first broken rule.
 */
#include "tests/support/random_session.h"

#include <stdexcept>

#include "console/input/key_decoder.h"
#include "editor/config_check.h"
#include "editor/config_reader.h"
#include "editor/start_up.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/scripted_device.h"
#include "tests/support/temporary_directory.h"

namespace testing_support {

namespace {

std::string checkConfigFile(const std::string& file) {
  const CrLfLines split = splitAtCrLf(file);
  const std::vector<std::string>& lines = split.lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The split happens only at CR LF pairs, so a lone CR or LF is still inside its line and shows
    // up here.
    if (lines[i].find_first_of("\r\n") != std::string::npos) {
      return "a CR or LF inside line " + std::to_string(i + 1);
    }
  }
  if (!split.rest.empty()) {
    return "the last line has no CR LF";
  }
  if (lines.empty() || lines.back() != "***") {
    return "the file does not end with ***";
  }
  const int count = static_cast<int>(lines.size());
  // A file has 17 lines and five more for each of up to ten entries: 17, 22 and so on to 67. With
  // 27 lines, 10 / 5 gives two entries; 20 lines leave a remainder and 72 would be eleven entries.
  if (count < 17 || (count - 17) % 5 != 0 || (count - 17) / 5 > 10) {
    return "the file has " + std::to_string(count) + " lines";
  }
  return {};
}

// What the file holds of the record: refused entries count above ten.
editor::ConfigRecord asSaved(editor::ConfigRecord record) {
  record.menuOptionCount = static_cast<std::int16_t>(editor::optionsTaken(record));
  return record;
}

// Reads the file back, then opens it with --edit and saves at once.
std::string checkRoundTrip(const std::string& file, const editor::ConfigRecord& saved) {
  const editor::ConfigReading reading = editor::readConfig(file);
  if (reading.hasErrors()) {
    return "the reader finds errors in a saved file: " +
           editor::formatProblems("credit.cnf", reading.problems);
  }
  // The count is adjusted first, since the record in memory may count refused entries that the
  // file does not hold.
  if (!(reading.record == asSaved(saved))) {
    return "the reader reads a saved file into another record";
  }
  const TemporaryDirectory again("round_trip");
  ScriptedDevice device;
  device.arrive({kUp}).arrive({kEnter});  // Exit (Quit and Save), straight away
  if (!editor::startEditing(device, again.path(), reading.record).saved) {
    return "--edit did not save";
  }
  // Compares bytes, so a difference in layout that the reader would accept still counts as a
  // change.
  if (fileContents(again.path() / "credit.cnf") != file) {
    return "--edit saving at once changes the file";
  }
  return {};
}

}  // namespace

std::string checkSession(const std::vector<Chunk>& chunks, const std::filesystem::path& directory) {
  ScriptedDevice device;
  // One decoder serves all chunks, so any state it keeps carries over from one to the next.
  console::KeyDecoder decoder(console::KeyDecoder::Charset::kUtf8,
                              console::KeyDecoder::EscapeMode::kTerminal);
  for (const Chunk& chunk : chunks) {
    std::deque<console::Key> keys;
    decoder.feed(chunk.bytes, keys);
    decoder.expire(keys);  // the next chunk comes after the escape delay
    device.arrive({keys.begin(), keys.end()}, chunk.pause);
  }
  editor::RunEnd end;
  try {
    // When the keys run out the assignment never happens and end keeps its initial value; the file
    // checks below still run.
    end = editor::startUp(device, directory);
  } catch (const ScriptEnded&) {
  } catch (const SpinningWithoutInput&) {
    return "the program loops without waiting for input";
  }
  const bool saved = end.saved;
  const std::optional<std::string> file = fileContents(directory / "credit.cnf");
  // The directory must hold no credit.cnf beforehand, or an old one would be taken for this run's.
  if (file && !saved) {
    return "credit.cnf was written by a run that did not end by saving";
  }
  if (saved && !file) {
    return "a run that ended by saving wrote no credit.cnf";
  }
  if (!file) {
    return {};
  }
  const std::string broken = checkConfigFile(*file);
  // The round trip is tried only on a well-formed file, so the message names the more basic fault.
  return broken.empty() ? checkRoundTrip(*file, end.record) : broken;
}

}  // namespace testing_support
