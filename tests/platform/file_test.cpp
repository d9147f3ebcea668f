// File operations on wide paths, and path text.

#include "platform/file.h"

#include <gtest/gtest.h>

#include "platform/disk_space.h"
#include "platform/path.h"
#include "tests/platform/scratch_folder.h"

namespace {

using PlatformTest::ScratchFolder;

// `path` written with "/" and spelled with the native separator.
std::wstring Native(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'/') c = Platform::kNativeSeparator;
  return path;
}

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
  EXPECT_EQ(Platform::JoinPath(L"/a/", L"\\b\\c.ini"), Native(L"/a/b/c.ini"));
  EXPECT_EQ(Platform::NativePath(L"\\__Package_Quorvane.exe"), Native(L"/__Package_Quorvane.exe"));
}

TEST(File, AtomicWriteReplacesAndLeavesNoTemporaryFiles) {
  ScratchFolder folder;
  const std::wstring path = folder / L"rec.ini";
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
  EXPECT_FALSE(Platform::WriteFileAtomically(folder / L"no/such/x.ini", "x"));
  EXPECT_NE(Platform::LastFileError(), 0);
  EXPECT_FALSE(Platform::PathExists(folder / L"no"));
}

TEST(File, CopyAndMoveReplaceTheirDestination) {
  ScratchFolder folder;
  std::string data(200000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(Platform::WriteFileAtomically(folder / L"a.bin", data));
  ASSERT_TRUE(Platform::WriteFileAtomically(folder / L"b.bin", "old"));
  ASSERT_TRUE(Platform::CopyFileReplace(folder / L"a.bin", folder / L"b.bin"));
  EXPECT_EQ(Platform::ReadWholeFile(folder / L"b.bin").value_or(""), data);
  ASSERT_TRUE(Platform::WriteFileAtomically(folder / L"c.bin", "new"));
  ASSERT_TRUE(Platform::MoveFileReplace(folder / L"c.bin", folder / L"b.bin"));
  EXPECT_EQ(Platform::ReadWholeFile(folder / L"b.bin").value_or(""), "new");
  EXPECT_FALSE(Platform::PathExists(folder / L"c.bin"));
  EXPECT_FALSE(Platform::CopyFileReplace(folder / L"missing", folder / L"d.bin"));
  EXPECT_FALSE(Platform::PathExists(folder / L"d.bin"));
}

TEST(File, RemoveTreeTakesNestedFoldersAndFiles) {
  ScratchFolder folder;
  const std::wstring top = folder / L"top";
  ASSERT_TRUE(Platform::CreateOneDirectory(top));
  ASSERT_TRUE(Platform::CreateOneDirectory(top + L"/inner"));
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
  ASSERT_TRUE(Platform::GetDiskFreeSpace(folder / L"not/yet/there", missing, error)) << error;
  EXPECT_GT(existing.totalBytes, 0u);
  EXPECT_EQ(missing.totalBytes, existing.totalBytes);
  EXPECT_LE(missing.freeBytesAvailable, missing.totalFreeBytes);
  Platform::DiskSpace untouched{1, 2, 3};
  EXPECT_FALSE(Platform::GetDiskFreeSpace(L"", untouched, error));
  EXPECT_NE(error, 0);
  EXPECT_EQ(untouched.totalBytes, 2u);
}

}  // namespace
