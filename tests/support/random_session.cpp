#include "tests/support/random_session.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "console/key_decoder.h"
#include "editor/start_up.h"
#include "tests/support/scripted_device.h"

namespace testing_support {

namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string checkConfigFile(const std::string& file) {
  int lines = 0;
  std::size_t start = 0;
  std::string last;
  while (start < file.size()) {
    const std::size_t end = file.find("\r\n", start);
    if (end == std::string::npos) {
      return "the last line has no CR LF";
    }
    last = file.substr(start, end - start);
    if (last.find_first_of("\r\n") != std::string::npos) {
      return "a CR or LF inside line " + std::to_string(lines + 1);
    }
    ++lines;
    start = end + 2;
  }
  if (last != "***") {
    return "the file does not end with ***";
  }
  if (lines < 17 || (lines - 17) % 5 != 0 || (lines - 17) / 5 > 10) {
    return "the file has " + std::to_string(lines) + " lines";
  }
  return {};
}

// The screens that only the endings without saving leave: the start-up warning, the
// blue screen of Esc, and the option dialogue broken off by Ctrl+C. A save leaves the
// main screen with its label box.
bool showsMainScreen(const console::Screen& screen) {
  const console::Cell& corner = screen.cell(3, 3);
  return corner.glyph == 0xDA && corner.foreground == 14 && corner.background == 1;
}

}  // namespace

std::string checkSession(const std::vector<Chunk>& chunks, const std::filesystem::path& directory) {
  ScriptedDevice device;
  console::KeyDecoder decoder(console::KeyDecoder::Charset::kUtf8,
                              console::KeyDecoder::EscapeMode::kTerminal);
  for (const Chunk& chunk : chunks) {
    std::deque<console::Key> keys;
    decoder.feed(chunk.bytes, keys);
    decoder.expire(keys);  // the next chunk comes after the escape delay
    device.arrive({keys.begin(), keys.end()}, chunk.pause);
  }
  bool ended = false;
  try {
    editor::startUp(device, directory);
    ended = true;
  } catch (const ScriptEnded&) {
  } catch (const SpinningWithoutInput&) {
    return "the program loops without waiting for input";
  }
  const std::filesystem::path file = directory / "credit.cnf";
  if (!std::filesystem::exists(file)) {
    return {};
  }
  if (!ended) {
    return "credit.cnf was written by a run that has not ended";
  }
  if (!showsMainScreen(device.lastFrame())) {
    return "credit.cnf was written by a run that did not end by saving";
  }
  return checkConfigFile(readFile(file));
}

}  // namespace testing_support
