// File operations: what only the POSIX backend has (modes, symbolic links).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/codepage.h"
#include "platform/file.h"

namespace {

// Each test gets its own mkdtemp folder under /tmp, and TearDown removes it whole.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv-file-XXXXXX";
    dir_ = Platform::AnsiToWide(mkdtemp(pattern));
  }
  void TearDown() override { Platform::RemoveTree(dir_); }
  std::wstring dir_;
};

TEST_F(FileTest, RemoveTreeDoesNotFollowSymbolicLinks) {
  char pattern[] = "/tmp/qv-outside-XXXXXX";
  const std::string outside = mkdtemp(pattern);
  const std::wstring keep = Platform::AnsiToWide(outside + "/keep");
  ASSERT_TRUE(Platform::WriteFileAtomically(keep, "x"));
  // A link inside dir_ points at a folder outside it. RemoveTree must delete the link only, as the
  // keep file then shows.
  ASSERT_EQ(symlink(outside.c_str(), Platform::WideToAnsi(dir_ + L"/link").c_str()), 0);
  EXPECT_TRUE(Platform::RemoveTree(dir_));
  EXPECT_TRUE(Platform::PathExists(keep));
  Platform::RemoveTree(Platform::AnsiToWide(outside));
}

TEST_F(FileTest, PrivateDirectoryMustBeOwnedAndClosed) {
  const std::wstring mine = dir_ + L"/mine";
  ASSERT_TRUE(Platform::CreatePrivateDirectory(mine));
  EXPECT_TRUE(Platform::IsPrivateDirectory(mine));
  chmod(Platform::WideToAnsi(mine).c_str(), 0777);
  // Opening the mode to 0777 makes the folder fail the check.
  EXPECT_FALSE(Platform::IsPrivateDirectory(mine));
  ASSERT_EQ(symlink(Platform::WideToAnsi(mine).c_str(), Platform::WideToAnsi(dir_ + L"/alias").c_str()), 0);
  chmod(Platform::WideToAnsi(mine).c_str(), 0700);
  // The mode is back to 0700, so only the link path can make this false: the check does not follow
  // a symbolic link.
  EXPECT_FALSE(Platform::IsPrivateDirectory(dir_ + L"/alias"));
  // A folder made the ordinary way is open to reading by others, so it is no private folder.
  ASSERT_TRUE(Platform::CreateOneDirectory(dir_ + L"/plain"));
  EXPECT_FALSE(Platform::IsPrivateDirectory(dir_ + L"/plain"));
}

TEST_F(FileTest, CopyKeepsTheModeAndExecutableGetsTheBit) {
  const std::wstring from = dir_ + L"/a.bin";
  ASSERT_TRUE(Platform::WriteFileAtomically(from, "data"));
  // MakeExecutable sets the owner-execute bit, and the copy must carry the mode over.
  ASSERT_TRUE(Platform::MakeExecutable(from));
  ASSERT_TRUE(Platform::CopyFileReplace(from, dir_ + L"/b.bin"));
  struct stat st;
  ASSERT_EQ(stat(Platform::WideToAnsi(dir_ + L"/b.bin").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

}  // namespace
