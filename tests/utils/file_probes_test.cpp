// The probes that touch the file system: directory trees, a failed free space query. The private
// temporary folder and the free space of a volume, as each system sees them, are in posix/ and win32/.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "platform/codepage.h"
#include "tests/utils/error_stream_capture.h"
#include "tests/utils/temp_folder.h"
#include "utils/directory_tree.h"
#include "utils/hard_disk_manager.h"

namespace {

namespace fs = std::filesystem;

TEST(DirectoryTreeTest, CreatesEveryMissingLevel) {
  TempFolder temp;
  const std::string base = temp.Path().string();
  std::ofstream(temp / "file.txt") << "x";
  // A path of exactly the limit, and one beyond it.
  const std::string atLimit = base + "/" + std::string(Utils::kMaxDirectoryPath - base.size() - 1, 'p');
  const std::string overLimit = base + "/" + std::string(Utils::kMaxDirectoryPath - base.size(), 'q');
  struct Case {
    std::string path;
    bool result;
    std::string directory;  // what must exist afterwards, when the result is true
  } cases[] = {
      {base + "/a/b/c", true, base + "/a/b/c"},
      {base + "\\d\\e", true, base + "/d/e"},
      {base + "/f/g/", true, base + "/f/g"},
      {base + "/a/b", true, base + "/a/b"},  // exists already
      {base, true, base},
      {atLimit, true, atLimit},
      {overLimit, false, ""},
      {base + "/file.txt", false, ""},  // a file is not a directory
      {base + "/file.txt/h", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Utils::CreateDirectoryTree(Platform::AnsiToWide(c.path)), c.result);
    if (c.result) {
      EXPECT_TRUE(fs::is_directory(c.directory));
    }
  }
  EXPECT_FALSE(fs::exists(overLimit));
  EXPECT_TRUE(fs::is_regular_file(temp / "file.txt"));
}

TEST(FreeSpaceTest, FailureIsLoggedAndLeavesTheFieldsAlone) {
  Utils::HardDiskManager manager;
  manager.freeBytesAvailable = 7;
  ErrorStreamCapture capture;
  EXPECT_FALSE(manager.CheckFreeSpace(L""));
  const std::string log = capture.Stop();
  EXPECT_EQ(manager.freeBytesAvailable, 7u);
  EXPECT_EQ(manager.totalBytes, 0u);
  EXPECT_NE(log.find("(Utils::HardDiskManager::CheckFreeSpace)"), std::string::npos) << log;
  // The system's error number (ENOENT on POSIX, a Win32 error code on Windows), never 0.
  EXPECT_TRUE(std::regex_search(log, std::regex(": HardDiskManager::CheckFreeSpace FAIL code=[1-9][0-9]*\r\n"))) << log;
}

}  // namespace
