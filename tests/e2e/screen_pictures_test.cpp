// The pictures of the screens in docs/ are what paysetup draws now: a change that alters
// one of those screens fails here until tools/screenshots has drawn them again.
#include "tests/support/screen_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen/screen.h"
#include "tests/support/svg_picture.h"
#include "tests/support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PictureScript;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The SVG has a line per screen row after its opening, title and style lines: the
// differences name the rows ("row 7"), or the lines outside them.
constexpr std::size_t kLinesBeforeTheRows = 3;

std::string differences(const std::string& drawn, const std::string& committed) {
  const std::vector<std::string> now = linesOf(drawn);
  const std::vector<std::string> then = linesOf(committed);
  std::string found;
  for (std::size_t line = 0; line < std::max(now.size(), then.size()); ++line) {
    if (line < now.size() && line < then.size() && now[line] == then[line]) {
      continue;
    }
    const bool isRow = line >= kLinesBeforeTheRows && line < kLinesBeforeTheRows + console::kRows;
    found += isRow ? " row " + std::to_string(line - kLinesBeforeTheRows + 1)
                   : " line " + std::to_string(line + 1);
  }
  return found;
}

class ScreenPictures : public ::testing::TestWithParam<PictureScript> {};

TEST_P(ScreenPictures, AreWhatPaysetupDrawsNow) {
  const fs::path committed = fs::path(PICTURES_DIRECTORY) / (std::string(GetParam().name) + ".svg");
  const std::optional<std::string> kept = testing_support::fileContents(committed);
  ASSERT_TRUE(kept) << committed << " is missing: tools/screenshots draws it";

  const std::string drawn =
      testing_support::svgOf(testing_support::takePicture(GetParam(), PAYSETUP_PATH));
  EXPECT_EQ(differences(drawn, *kept), "")
      << committed.filename() << " no longer shows what paysetup draws there; if the change "
      << "is meant, tools/screenshots draws the pictures again";
}

INSTANTIATE_TEST_SUITE_P(Docs, ScreenPictures,
                         ::testing::ValuesIn(testing_support::pictureScripts()),
                         [](const ::testing::TestParamInfo<PictureScript>& info) {
                           std::string name(info.param.name);
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
