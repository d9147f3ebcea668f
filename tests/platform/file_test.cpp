#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/codepage.h"
#include "platform/path.h"

namespace {

struct PathCase {
  const wchar_t* path;
  const wchar_t* fileName;
  const wchar_t* directory;
};

TEST(Path, SplitsOnBothSeparators) {
  const PathCase cases[] = {
      {L"/opt/Quorvane/uninst.ep", L"uninst.ep", L"/opt/Quorvane"},
      {L"C:\\Program Files\\Quorvane\\a.exe", L"a.exe", L"C:\\Program Files\\Quorvane"},
      {L"mixed\\dir/file", L"file", L"mixed\\dir"},
      {L"plain", L"plain", L""},
      {L"/trailing/", L"", L"/trailing"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(Platform::FileNameOf(c.path), c.fileName) << c.path;
    EXPECT_EQ(Platform::DirectoryOf(c.path), c.directory) << c.path;
  }
  using Platform::PathStyle;
  EXPECT_EQ(Platform::JoinPath(L"/a/", L"\\b\\c.ini", PathStyle::Posix), L"/a/b/c.ini");
  EXPECT_EQ(Platform::JoinPath(L"C:\\a\\", L"/b/c.ini", PathStyle::Windows), L"C:\\a\\b\\c.ini");
  EXPECT_EQ(Platform::NativePath(L"\\__Package_Quorvane.exe", PathStyle::Posix), L"/__Package_Quorvane.exe");
  EXPECT_EQ(Platform::NativePath(L"D:/Apps/Quorvane", PathStyle::Windows), L"D:\\Apps\\Quorvane");
  EXPECT_EQ(Platform::JoinPath(L"a", L"b"), std::wstring(L"a") + Platform::NativeSeparator() + L"b");
}

// Both systems' rules, checked on either: what is absolute, and how long the root is that a
// folder tree is created below.
struct RootCase {
  const wchar_t* path;
  bool posixAbsolute;
  bool windowsAbsolute;
  size_t posixRoot;
  size_t windowsRoot;
};

TEST(Path, AbsolutePathsAndRootsOfEachSystem) {
  const RootCase cases[] = {
      {L"/opt/Quorvane", true, false, 1, 1},  // Windows: the root of the current drive
      {L"\\opt", true, false, 1, 1},
      {L"C:\\Apps", false, true, 0, 3},
      {L"C:/Apps", false, true, 0, 3},
      {L"c:\\", false, true, 0, 3},
      {L"C:Apps", false, false, 0, 2},  // Windows: the current folder of drive C
      {L"C:", false, false, 0, 2},
      {L"1:\\x", false, false, 0, 0},
      {L"\\\\server\\share\\dir", true, true, 1, 15},
      {L"\\\\server\\share", true, true, 1, 14},
      {L"//server/share/dir", true, true, 1, 15},
      {L"\\\\?\\C:\\x", true, true, 1, 7},
      {L"\\\\?\\unc\\server\\share\\x", true, true, 1, 21},
      {L"\\\\.\\pipe\\name", true, true, 1, 9},
      {L"apps", false, false, 0, 0},
      {L"", false, false, 0, 0},
  };
  using Platform::PathStyle;
  for (const RootCase& c : cases) {
    EXPECT_EQ(Platform::IsAbsolutePath(c.path, PathStyle::Posix), c.posixAbsolute) << c.path;
    EXPECT_EQ(Platform::IsAbsolutePath(c.path, PathStyle::Windows), c.windowsAbsolute) << c.path;
    EXPECT_EQ(Platform::RootLength(c.path, PathStyle::Posix), c.posixRoot) << c.path;
    EXPECT_EQ(Platform::RootLength(c.path, PathStyle::Windows), c.windowsRoot) << c.path;
  }
}

struct ResolveCase {
  Platform::PathStyle style;
  const wchar_t* base;
  const wchar_t* path;
  const wchar_t* resolved;
};

// A folder given absolute (a skin folder, say) is taken as it is; a relative one is found under the
// program's folder.
TEST(Path, ResolvesAgainstABaseOnlyWhatIsRelative) {
  using Platform::PathStyle;
  const ResolveCase cases[] = {
      {PathStyle::Windows, L"C:\\Program Files\\Q", L"skin", L"C:\\Program Files\\Q\\skin"},
      {PathStyle::Windows, L"C:\\Program Files\\Q", L"D:\\skins", L"D:\\skins"},
      {PathStyle::Windows, L"C:\\Program Files\\Q", L"D:/skins/a", L"D:\\skins\\a"},
      {PathStyle::Windows, L"C:\\Program Files\\Q", L"\\\\srv\\share\\skin", L"\\\\srv\\share\\skin"},
      {PathStyle::Posix, L"/opt/q", L"skin", L"/opt/q/skin"},
      {PathStyle::Posix, L"/opt/q", L"/srv/skin", L"/srv/skin"},
      {PathStyle::Posix, L"/opt/q", L"C:\\skins", L"/opt/q/C:/skins"},  // a relative name here
  };
  for (const ResolveCase& c : cases) EXPECT_EQ(Platform::ResolvePath(c.base, c.path, c.style), c.resolved) << c.path;
}

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv-file-XXXXXX";
    dir_ = Platform::AnsiToWide(mkdtemp(pattern));
  }
  void TearDown() override { Platform::RemoveTree(dir_); }
  std::wstring dir_;
};

TEST_F(FileTest, AtomicWriteReplacesAndLeavesNoTemporaryFiles) {
  const std::wstring path = dir_ + L"/rec.ini";
  ASSERT_TRUE(Platform::WriteFileAtomically(path, "one"));
  ASSERT_TRUE(Platform::WriteFileAtomically(path, "two"));
  EXPECT_EQ(Platform::ReadWholeFile(path).value_or(""), "two");
  ASSERT_TRUE(Platform::RemoveFile(path));
  EXPECT_TRUE(Platform::RemoveTree(dir_));  // empty again: no temporary left behind
  EXPECT_FALSE(Platform::PathExists(dir_));
}

TEST_F(FileTest, RemoveTreeDoesNotFollowSymbolicLinks) {
  char pattern[] = "/tmp/qv-outside-XXXXXX";
  const std::string outside = mkdtemp(pattern);
  const std::wstring keep = Platform::AnsiToWide(outside + "/keep");
  ASSERT_TRUE(Platform::WriteFileAtomically(keep, "x"));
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
  EXPECT_FALSE(Platform::IsPrivateDirectory(mine));
  ASSERT_EQ(symlink(Platform::WideToAnsi(mine).c_str(), Platform::WideToAnsi(dir_ + L"/alias").c_str()), 0);
  chmod(Platform::WideToAnsi(mine).c_str(), 0700);
  EXPECT_FALSE(Platform::IsPrivateDirectory(dir_ + L"/alias"));
}

TEST_F(FileTest, CopyKeepsBytesAndMode) {
  const std::wstring from = dir_ + L"/a.bin";
  std::string data(200000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(Platform::WriteFileAtomically(from, data));
  ASSERT_TRUE(Platform::MakeExecutable(from));
  ASSERT_TRUE(Platform::CopyFileReplace(from, dir_ + L"/b.bin"));
  EXPECT_EQ(Platform::ReadWholeFile(dir_ + L"/b.bin").value_or(""), data);
  struct stat st;
  ASSERT_EQ(stat(Platform::WideToAnsi(dir_ + L"/b.bin").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_FALSE(Platform::CopyFileReplace(dir_ + L"/missing", dir_ + L"/c.bin"));
  EXPECT_FALSE(Platform::PathExists(dir_ + L"/c.bin"));
}

}  // namespace
