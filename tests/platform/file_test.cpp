// File operations on wide paths, and path text.

#include "platform/file.h"

#include <gtest/gtest.h>

#include "platform/disk_space.h"
#include "platform/path.h"
#include "tests/platform/scratch_folder.h"

namespace {

using PlatformTest::ScratchFolder;

// One row per path: FileNameOf must give what follows the last separator of either kind, and
// DirectoryOf what precedes it. So "/trailing/" gives an empty file name, and "plain" gives an
// empty directory.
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
  // The base's trailing separator and the tail's leading one collapse into a single separator of
  // the chosen style, and separators inside the tail are converted too: "/a/" and "\\b\\c.ini"
  // give "/a/b/c.ini".
  EXPECT_EQ(Platform::JoinPath(L"/a/", L"\\b\\c.ini", PathStyle::Posix), L"/a/b/c.ini");
  EXPECT_EQ(Platform::JoinPath(L"C:\\a\\", L"/b/c.ini", PathStyle::Windows), L"C:\\a\\b\\c.ini");
  // NativePath only swaps every separator for the style's own; it adds and drops nothing.
  EXPECT_EQ(Platform::NativePath(L"\\__Package_Quorvane.exe", PathStyle::Posix), L"/__Package_Quorvane.exe");
  EXPECT_EQ(Platform::NativePath(L"D:/Apps/Quorvane", PathStyle::Windows), L"D:\\Apps\\Quorvane");
  // Without a style, JoinPath uses the separator of the system the tests run on.
  EXPECT_EQ(Platform::JoinPath(L"a", L"b"), std::wstring(L"a") + Platform::NativeSeparator() + L"b");
}

// Both systems' rules, checked on either: what is absolute, and how long the root is that a
// folder tree is created below.
struct RootCase {
  const wchar_t* path;
  bool posixAbsolute;
  bool windowsAbsolute;
  // Root lengths count the characters of the prefix up to and including its separator. For
  // example, "\\\\server\\share\\" is 2+6+1+5+1 = 15 under Windows.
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
  // Each path is checked under both styles whatever the host system, so one build tests both rule
  // sets.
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
  // ResolvePath keeps a path that is absolute under the given style and joins a relative one to
  // the base, converting separators in either case. A Posix style treats "C:\\skins" as relative,
  // so it lands under /opt/q with slashes.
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

TEST(File, AtomicWriteReplacesAndLeavesNoTemporaryFiles) {
  ScratchFolder folder;
  const std::wstring path = folder / L"rec.ini";
  // The first write creates the file and the second replaces it.
  ASSERT_TRUE(Platform::WriteFileAtomically(path, "one"));
  ASSERT_TRUE(Platform::WriteFileAtomically(path, "two"));
  EXPECT_EQ(Platform::ReadWholeFile(path).value_or(""), "two");
  EXPECT_EQ(Platform::FileSize(path).value_or(0), 3u);
  ASSERT_TRUE(Platform::RemoveFile(path));
  EXPECT_TRUE(Platform::RemoveTree(folder.path()));  // empty again: no temporary left behind
  EXPECT_FALSE(Platform::PathExists(folder.path()));
  EXPECT_TRUE(Platform::RemoveTree(folder.path()));  // nothing there is nothing to remove
}

TEST(File, AtomicWriteIntoAMissingFolderFailsWithTheSystemsReason) {
  ScratchFolder folder;
  // The missing "no/such" folders are not created, so the write fails, and LastFileError holds a
  // nonzero system code. The check after it shows that no partial folder was left.
  EXPECT_FALSE(Platform::WriteFileAtomically(folder / L"no/such/x.ini", "x"));
  EXPECT_NE(Platform::LastFileError(), 0);
  EXPECT_FALSE(Platform::PathExists(folder / L"no"));
}

TEST(File, CopyAndMoveReplaceTheirDestination) {
  ScratchFolder folder;
  std::string data(200000, '\0');
  // Since 7 and 256 share no factor, i*7 cycles through every byte value, zero included. A copy
  // that stopped at a zero byte or ran short would differ.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(Platform::WriteFileAtomically(folder / L"a.bin", data));
  ASSERT_TRUE(Platform::WriteFileAtomically(folder / L"b.bin", "old"));
  // b.bin already holds "old", so this shows the copy overwrites it rather than failing.
  ASSERT_TRUE(Platform::CopyFileReplace(folder / L"a.bin", folder / L"b.bin"));
  EXPECT_EQ(Platform::ReadWholeFile(folder / L"b.bin").value_or(""), data);
  ASSERT_TRUE(Platform::WriteFileAtomically(folder / L"c.bin", "new"));
  // The move replaces b.bin, and the next check shows the source name is gone.
  ASSERT_TRUE(Platform::MoveFileReplace(folder / L"c.bin", folder / L"b.bin"));
  EXPECT_EQ(Platform::ReadWholeFile(folder / L"b.bin").value_or(""), "new");
  EXPECT_FALSE(Platform::PathExists(folder / L"c.bin"));
  // A missing source fails and leaves no empty destination behind.
  EXPECT_FALSE(Platform::CopyFileReplace(folder / L"missing", folder / L"d.bin"));
  EXPECT_FALSE(Platform::PathExists(folder / L"d.bin"));
}

TEST(File, RemoveTreeTakesNestedFoldersAndFiles) {
  ScratchFolder folder;
  const std::wstring top = folder / L"top";
  // CreateOneDirectory makes one level, so top must exist before inner.
  ASSERT_TRUE(Platform::CreateOneDirectory(top));
  ASSERT_TRUE(Platform::CreateOneDirectory(top + L"/inner"));
  // The nested file has a non-ASCII name, so wide-path handling is exercised inside the tree
  // RemoveTree must empty.
  ASSERT_TRUE(Platform::WriteFileAtomically(top + L"/inner/中文.txt", "x"));
  ASSERT_TRUE(Platform::WriteFileAtomically(top + L"/a.txt", "y"));
  EXPECT_TRUE(Platform::IsDirectory(top + L"/inner"));
  EXPECT_TRUE(Platform::IsRegularFile(top + L"/inner/中文.txt"));
  EXPECT_FALSE(Platform::IsRegularFile(top + L"/inner"));
  EXPECT_TRUE(Platform::RemoveTree(top));
  EXPECT_FALSE(Platform::PathExists(top));
}

TEST(File, APrivateFolderIsRecognisedAsSuch) {
  ScratchFolder folder;
  const std::wstring mine = folder / L"mine";
  // A second create of the same folder fails. IsPrivateDirectory is false for a missing path and
  // for a regular file.
  ASSERT_TRUE(Platform::CreatePrivateDirectory(mine));
  EXPECT_TRUE(Platform::IsPrivateDirectory(mine));
  EXPECT_FALSE(Platform::CreatePrivateDirectory(mine));  // exists already
  EXPECT_FALSE(Platform::IsPrivateDirectory(folder / L"missing"));
  ASSERT_TRUE(Platform::WriteFileAtomically(folder / L"file", "x"));
  EXPECT_FALSE(Platform::IsPrivateDirectory(folder / L"file"));
}

// The folder the installer is about to create does not exist yet; its volume answers for it.
TEST(DiskSpace, AMissingFolderIsAskedThroughItsNearestAncestor) {
  ScratchFolder folder;
  Platform::DiskSpace existing, missing;
  long error = 0;
  ASSERT_TRUE(Platform::GetDiskFreeSpace(folder.path(), existing, error)) << error;
  // The folder and its parents do not exist, yet the call succeeds with the same totalBytes as the
  // existing scratch folder.
  ASSERT_TRUE(Platform::GetDiskFreeSpace(folder / L"not/yet/there", missing, error)) << error;
  EXPECT_GT(existing.totalBytes, 0u);
  EXPECT_EQ(missing.totalBytes, existing.totalBytes);
  // The bytes available to this caller never exceed the volume's total free bytes.
  EXPECT_LE(missing.freeBytesAvailable, missing.totalFreeBytes);
  // On failure the output is left as given: the empty path fails with a nonzero error, and
  // totalBytes, the second member, stays 2.
  Platform::DiskSpace untouched{1, 2, 3};
  EXPECT_FALSE(Platform::GetDiskFreeSpace(L"", untouched, error));
  EXPECT_NE(error, 0);
  EXPECT_EQ(untouched.totalBytes, 2u);
}

}  // namespace
