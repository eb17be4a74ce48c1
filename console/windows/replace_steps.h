// How the new file takes the place of an existing one on Windows, decided over the few
// file calls it needs (ReplaceCalls) so that every partial failure of ReplaceFileW is
// handled by name and tested through a fake, here and under Wine alike.
//
// The rule every path keeps: the target's name holds the old file or the new one, and
// the new file (the temporary) is removed only once one of them is there: the new one
// by taking the name, the old one by never having left it or by being put back. Only
// if both moves fail is nothing at the name; then the old file stays under the .bak's
// name and the new one under its own, and neither is removed.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace console::windows {

// The file calls, each returning 0 or the system's error code (GetLastError).
class ReplaceCalls {
 public:
  ReplaceCalls() = default;
  ReplaceCalls(const ReplaceCalls&) = delete;
  ReplaceCalls& operator=(const ReplaceCalls&) = delete;
  virtual ~ReplaceCalls() = default;

  // ReplaceFileW, ignoring merge errors; the old file is kept as backup unless that is
  // empty.
  virtual std::uint32_t replaceFile(const std::filesystem::path& target,
                                    const std::filesystem::path& replacement,
                                    const std::filesystem::path& backup) = 0;
  // MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH.
  virtual std::uint32_t moveFile(const std::filesystem::path& from,
                                 const std::filesystem::path& to) = 0;
  // CreateFileW of the existing file for writing, sharing it with everyone, closed
  // again at once: whether another program holds it.
  virtual std::uint32_t openForWriting(const std::filesystem::path& file) = 0;
  // CopyFileW to a name that does not exist yet.
  virtual std::uint32_t copyFile(const std::filesystem::path& from,
                                 const std::filesystem::path& to) = 0;
  [[nodiscard]] virtual bool exists(const std::filesystem::path& file) = 0;
  // A read-only file can be neither replaced nor moved over.
  virtual void clearReadOnly(const std::filesystem::path& file) = 0;
  virtual void removeFile(const std::filesystem::path& file) = 0;
  virtual void pause(std::chrono::milliseconds delay) = 0;
};

// The waits between the tries of a step that another program holds up (a scanner, an
// indexer or a backup agent holds a file it has just seen for some milliseconds):
// growing, a second in all.
inline constexpr std::array kRetryDelays{
    std::chrono::milliseconds{10},  std::chrono::milliseconds{20},  std::chrono::milliseconds{40},
    std::chrono::milliseconds{80},  std::chrono::milliseconds{160}, std::chrono::milliseconds{320},
    std::chrono::milliseconds{370},
};

// Whether a failed step is tried again: the codes of a file another program holds.
[[nodiscard]] bool isRetried(std::uint32_t error);
// The step, and again after each wait of kRetryDelays while it fails as a held file
// does; the code of its last try.
[[nodiscard]] std::uint32_t withRetries(ReplaceCalls& calls,
                                        const std::function<std::uint32_t()>& step);
// Why the existing target may not be opened for writing, 0 if it may: a file another
// program holds is tried again as the replace is.
[[nodiscard]] std::uint32_t writeRefusal(ReplaceCalls& calls, const std::filesystem::path& target);

// Whether ReplaceFileW says it cannot work on the volume (some network shares), so
// that the move and a copied backup take its place.
[[nodiscard]] bool cannotReplaceOnVolume(std::uint32_t error);

struct ReplacePaths {
  std::filesystem::path target;
  std::filesystem::path temporary;  // the new file
  std::filesystem::path backup;     // <target>.bak; empty when none is kept
  std::filesystem::path keptCopy;   // the old file's copy until it becomes the .bak
};

struct ReplaceResult {
  enum class InPlace {
    kNewFile,  // the save is done; the temporary has become the target
    kOldFile,  // the save failed, the target is as it was, the temporary is removed
    kNeither,  // both moves failed: the old file is the .bak, the temporary is kept
  };
  InPlace inPlace = InPlace::kNewFile;
  std::uint32_t error = 0;        // why the new file is not in place
  std::uint32_t backupError = 0;  // the new file is in place, but the .bak was not kept

  bool operator==(const ReplaceResult&) const = default;
};

// The new file in place of the existing target.
[[nodiscard]] ReplaceResult replaceExisting(ReplaceCalls& calls, const ReplacePaths& paths);
// The new file under the name of a target that does not exist.
[[nodiscard]] ReplaceResult moveIntoPlace(ReplaceCalls& calls, const ReplacePaths& paths);

}  // namespace console::windows
