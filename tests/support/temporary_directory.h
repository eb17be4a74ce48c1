// A directory of a test's own under the system's temporary directory, and reading back
// the files a test's program wrote into it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace testing_support {

// Made empty with a unique name that starts with the prefix; removed with all it holds
// when it goes out of scope.
class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(std::string_view prefix) {
    std::random_device random;
    std::uniform_int_distribution<std::uint32_t> suffix;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::filesystem::path path = std::filesystem::temp_directory_path() /
                                   (std::string(prefix) + "." + std::to_string(suffix(random)));
      // False when the name is taken: another try with another name.
      if (std::filesystem::create_directory(path)) {
        path_ = std::move(path);
        return;
      }
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists),
                            "temporary directory " + std::string(prefix));
  }
  ~TemporaryDirectory() {
    // A test may have taken the owner's access away to make writing fail.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  static constexpr int kAttempts = 16;
  std::filesystem::path path_;
};

// The file's bytes exactly, or nothing when it cannot be opened (it was never written).
inline std::optional<std::string> fileContents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names of everything in the directory: a program that wrote only its file leaves
// {that file's name}.
inline std::set<std::string> entries(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace testing_support
