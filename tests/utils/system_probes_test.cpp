// The probes that ask the system: version names, running programs, GUID text. What each system
// answers of itself is in posix/ and win32/.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/codepage.h"
#include "platform/file.h"
#include "tests/utils/temp_folder.h"
#include "utils/find_process.h"
#include "utils/guid_string.h"
#include "utils/os_version.h"
#include "utils/process.h"

namespace {

namespace fs = std::filesystem;

TEST(OsVersionTest, WindowsVersionNames) {
  struct Case {
    uint32_t major, minor, build;
    bool serverR2;
    const wchar_t* name;
  } cases[] = {
      {0, 0, 0, false, L"XP-"},           {4, 10, 1998, false, L"XP-"},
      {5, 0, 2195, false, L"2K"},         {5, 1, 2600, false, L"XP"},
      {5, 2, 3790, false, L"Server 2003"}, {5, 2, 3790, true, L"Server 2003 R2"},
      {5, 3, 0, false, L"XP+"},           {6, 0, 6002, false, L"Vista"},
      {6, 1, 7601, false, L"7"},          {6, 2, 9200, false, L"8"},
      {6, 3, 9600, false, L"8.1"},        {6, 4, 9841, false, L"8.1+"},
      {10, 0, 19045, false, L"10"},       {10, 0, 22000, false, L"10"},  // Windows 11 says 10.0
      {10, 1, 0, false, L"10+"},          {7, 0, 1, false, L"7.0.1"},
      {11, 0, 22000, false, L"11.0.22000"},
      // The build number arrives with flag bits above its low 16 bits.
      {12, 3, 0xF0005A3Cu, false, L"12.3.23100"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utils::WindowsVersionName(c.major, c.minor, c.build, c.serverR2), c.name)
        << c.major << "." << c.minor << "." << c.build;
}

TEST(GuidStringTest, ThirtyTwoHexDigitsWithTheThirdGroupInLowerCase) {
  std::set<std::wstring> seen;
  for (int i = 0; i < 200; ++i) {
    const std::wstring guid = Utils::CreateGuidString();
    ASSERT_EQ(guid.size(), 32u) << Platform::WideToUtf8(guid);
    for (size_t at = 0; at < guid.size(); ++at) {
      const bool lower = at >= 12 && at < 16;
      const wchar_t* digits = lower ? L"0123456789abcdef" : L"0123456789ABCDEF";
      EXPECT_NE(std::wcschr(digits, guid[at]), nullptr) << Platform::WideToUtf8(guid) << " at " << at;
    }
    EXPECT_EQ(guid[12], L'4');  // random GUIDs are version 4
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(FindProcessTest, MatchesTheWholeExecutableNameCaseIncluded) {
  TempFolder temp;
  // Longer than the 15 bytes the kernel keeps as the process name.
  const fs::path program = temp / "QuorvaneProbeChild.exe";
  fs::copy_file(QV_TEST_CHILD, program);
  Platform::MakeExecutable(program.wstring());

  Utils::Process child;
  child.CreatePipes();
  child.Start(L"\"" + program.wstring() + L"\" sleep");
  struct Case {
    const wchar_t* name;
    bool found;
  } cases[] = {
      {L"QuorvaneProbeChild.exe", true},  {L"quorvaneprobechild.exe", false},
      {L"QUORVANEPROBECHILD.EXE", false}, {L"QuorvaneProbeCh", false},
      {L"QuorvaneProbeChild", false},     {L"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utils::FindProcess(c.name), c.found ? child.ProcessId() : 0u) << Platform::WideToUtf8(c.name);

  // Still running after its file was removed, as during an update (Windows keeps the file of a
  // running program: there it stays).
  std::error_code kept;
  fs::remove(program, kept);
  EXPECT_EQ(Utils::FindProcess(L"QuorvaneProbeChild.exe"), child.ProcessId());

  ASSERT_TRUE(child.Kill());
  ASSERT_TRUE(child.Wait());
  EXPECT_EQ(Utils::FindProcess(L"QuorvaneProbeChild.exe"), 0u);
}

}  // namespace
