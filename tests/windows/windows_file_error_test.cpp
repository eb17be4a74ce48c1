// Windows system error codes of file operations as kinds of file error, and so as the
// failure report's messages.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "console/windows/file_error_from_code.h"

namespace {

using console::fileErrorMessage;
using console::FileStage;
using console::windows::fileErrorFromCode;

// A code and the message it must give at each stage, since the same code can mean one thing while
// a file is created and another while it is written.
struct CodeCase {
  std::uint32_t error;
  std::string_view whileCreating;
  std::string_view whileWriting;
};

// Each code goes through two steps: code and stage to file error, then file error to message. The
// stage matters only for the two disk-full codes: 112 and 39 read as "Too many files" while
// creating and as "Disk full" while writing. The other codes must give one message at both stages.
TEST(WindowsFileError, EachCodeGivesTheMessageOfItsCondition) {
  for (const CodeCase& c : std::vector<CodeCase>{
           {2, "Path not found", "Path not found"},                  // ERROR_FILE_NOT_FOUND
           {3, "Path not found", "Path not found"},                  // ERROR_PATH_NOT_FOUND
           {123, "Path not found", "Path not found"},                // ERROR_INVALID_NAME
           {5, "Path/File access error", "Path/File access error"},  // ERROR_ACCESS_DENIED
           {32, "Permission denied", "Permission denied"},           // ERROR_SHARING_VIOLATION
           {33, "Permission denied", "Permission denied"},           // ERROR_LOCK_VIOLATION
           {19, "Permission denied", "Permission denied"},           // ERROR_WRITE_PROTECT
           {4, "Too many files", "Too many files"},                  // ERROR_TOO_MANY_OPEN_FILES
           {112, "Too many files", "Disk full"},                     // ERROR_DISK_FULL
           {39, "Too many files", "Disk full"},                      // ERROR_HANDLE_DISK_FULL
           {21, "Disk not ready", "Disk not ready"},                 // ERROR_NOT_READY
           {23, "Disk-media error", "Disk-media error"},             // ERROR_CRC
           {29, "Device fault", "Device fault"},                     // ERROR_WRITE_FAULT
           {15, "Device unavailable", "Device unavailable"},         // ERROR_INVALID_DRIVE
           {31, "Device I/O error", "Device I/O error"},             // ERROR_GEN_FAILURE
           {1117, "Device I/O error", "Device I/O error"},           // ERROR_IO_DEVICE
       }) {
    // Several codes share a message, so the number is printed to tell which row failed.
    EXPECT_EQ(fileErrorMessage(fileErrorFromCode(c.error, FileStage::kCreating)), c.whileCreating)
        << c.error;
    EXPECT_EQ(fileErrorMessage(fileErrorFromCode(c.error, FileStage::kWriting)), c.whileWriting)
        << c.error;
  }
}

}  // namespace
