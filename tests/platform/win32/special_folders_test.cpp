// The special folders and the process's own facts, as Windows names them.

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "platform/command_line.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/os_version.h"
#include "platform/path.h"
#include "platform/win32/windows_api.h"
#include "tests/platform/scratch_folder.h"

namespace {

// Only drive-letter paths count: a letter, a colon and a backslash, as in "C:\Users". A UNC path
// such as "\\server\share" or a relative path fails.
bool IsFullPath(const std::wstring& path) {
  return path.size() >= 3 && path[1] == L':' && path[2] == L'\\' && ::iswalpha(path[0]);
}

TEST(SpecialFolders, AreFullPathsOfExistingFoldersWithoutATrailingSeparator) {
  // Each folder is paired with its name, so a failing expectation says which folder it was.
  const struct {
    Platform::SpecialFolder folder;
    const char* name;
  } folders[] = {
      {Platform::SpecialFolder::RoamingAppData, "RoamingAppData"},
      {Platform::SpecialFolder::LocalAppData, "LocalAppData"},
      {Platform::SpecialFolder::ProgramFiles, "ProgramFiles"},
      {Platform::SpecialFolder::CommonDocuments, "CommonDocuments"},
      {Platform::SpecialFolder::Desktop, "Desktop"},
      {Platform::SpecialFolder::Applications, "Applications"},
      {Platform::SpecialFolder::Config, "Config"},
  };
  for (const auto& f : folders) {
    const std::wstring path = Platform::GetSpecialFolder(f.folder);
    EXPECT_TRUE(IsFullPath(path)) << f.name;
    // Special folders end without a separator, unlike the temporary path checked further down.
    EXPECT_NE(path.back(), L'\\') << f.name;
    EXPECT_TRUE(Platform::IsDirectory(path)) << f.name;
  }
}

// A 32-bit program is installed among the 32-bit programs of a 64-bit system.
TEST(SpecialFolders, ProgramFilesIsTheOneFor32BitPrograms) {
  // FileNameOf takes the last component, so "C:\Program Files (x86)" gives "Program Files (x86)".
  const std::wstring folder = Platform::FileNameOf(Platform::GetSpecialFolder(Platform::SpecialFolder::ProgramFiles));
  EXPECT_EQ(folder, Platform::Is64BitSystem() ? L"Program Files (x86)" : L"Program Files");
}

// The install records read APPDATA from its variable and choose another folder when it is not set.
TEST(SpecialFolders, RoamingAppDataIsTheVariable) {
  PlatformTest::ScratchFolder scratch;
  // The old value is kept to be set back at the end, since the environment is the process's own
  // and later tests share it.
  const std::wstring saved = Platform::GetEnvironmentVariable(L"APPDATA").value_or(L"");
  // The variable is given with a trailing backslash; the folder must come back without it, equal
  // to the scratch path.
  ASSERT_TRUE(::SetEnvironmentVariableW(L"APPDATA", (scratch.path() + L"\\").c_str()));
  EXPECT_EQ(Platform::GetSpecialFolder(Platform::SpecialFolder::RoamingAppData), scratch.path());
  // A null value removes the variable; then no folder is chosen from it and the result is empty.
  ASSERT_TRUE(::SetEnvironmentVariableW(L"APPDATA", nullptr));
  EXPECT_EQ(Platform::GetSpecialFolder(Platform::SpecialFolder::RoamingAppData), L"");
  ::SetEnvironmentVariableW(L"APPDATA", saved.c_str());
}

TEST(ProcessFacts, TempPathModuleAndCommandLine) {
  const std::wstring temp = Platform::GetTempPath();
  EXPECT_TRUE(IsFullPath(temp));
  // The temporary path keeps its trailing backslash, unlike the special folders.
  EXPECT_EQ(temp.back(), L'\\');
  EXPECT_TRUE(Platform::IsDirectory(temp));
  const std::wstring self = Platform::ModuleFileName();
  EXPECT_TRUE(IsFullPath(self)) << Platform::WideToUtf8(self);
  EXPECT_EQ(Platform::FileNameOf(self), L"platform_tests.exe");
  // The first argument split from the process's command line must name the test program itself, as
  // the module name does.
  const auto arguments = Platform::SplitCommandLine(Platform::ProcessCommandLine());
  ASSERT_FALSE(arguments.empty());
  EXPECT_EQ(Platform::FileNameOf(arguments[0]), L"platform_tests.exe");
  // A set variable that is empty is there; an unset one is not.
  ASSERT_TRUE(::SetEnvironmentVariableW(L"QV_TEST_EMPTY", L""));
  // A variable set to the empty text is present and gives an empty string; an unset one gives no
  // value at all.
  EXPECT_EQ(Platform::GetEnvironmentVariable(L"QV_TEST_EMPTY"), std::optional<std::wstring>(L""));
  EXPECT_FALSE(Platform::GetEnvironmentVariable(L"QV_TEST_NEVER_SET").has_value());
}

}  // namespace
