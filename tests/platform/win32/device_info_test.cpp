// What usage analytics reports about a Windows machine: the version names, the locale and the
// screen, and the ANSI code page behind narrow text.

#include "platform/device_info.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/win32/os_version_names.h"
#include "platform/win32/windows_api.h"
#include "tests/platform/win32/wine.h"

namespace {

struct VersionCase {
  bool read;
  uint32_t major, minor, build;
  bool is64, r2;
  const wchar_t* name;
};

TEST(DeviceInfo, VersionNamesFollowTheAnalyticsTable) {
  const VersionCase cases[] = {
      {false, 0, 0, 0, true, false, L"XP-"},       {true, 4, 0, 1381, false, false, L"XP-"},
      {true, 5, 0, 2195, false, false, L"2K"},     {true, 5, 1, 2600, false, false, L"XP"},
      {true, 5, 2, 3790, true, false, L"XP64"},    {true, 5, 2, 3790, false, true, L"Server 2003 R2"},
      {true, 5, 2, 3790, false, false, L"Server 2003"}, {true, 5, 3, 0, false, false, L"XP+"},
      {true, 6, 0, 6002, true, false, L"Vista64"}, {true, 6, 0, 6002, false, false, L"Vista"},
      {true, 6, 1, 7601, true, false, L"7"},       {true, 6, 1, 7601, false, false, L"7-32"},
      {true, 6, 2, 9200, true, false, L"8"},       {true, 6, 2, 9200, false, false, L"8-32"},
      {true, 6, 3, 9600, false, false, L"8.1"},    {true, 6, 4, 0, true, false, L"8.1+"},
      {true, 10, 0, 19045, true, false, L"10"},    {true, 10, 0, 22000, true, false, L"11"},
      {true, 10, 1, 0, true, false, L"11+"},       {true, 11, 0, 0xF0005A3C, true, false, L"11.0.23100"},
  };
  for (const VersionCase& c : cases)
    EXPECT_EQ(Platform::Win32::AnalyticsOsVersionName(c.read, c.major, c.minor, c.build, c.is64, c.r2), c.name)
        << c.major << "." << c.minor << "." << c.build << (c.is64 ? " 64-bit" : " 32-bit");
}

// Wine's default prefix is Windows 7 on a 64-bit system, where this 32-bit program runs emulated.
TEST(DeviceInfo, WinesDefaultPrefixIsSeven) {
  EXPECT_EQ(Platform::DeviceInfo::OperatingSystemName(), L"Windows");
  if (!PlatformTest::RunningUnderWine()) GTEST_SKIP() << "the running Windows may be any version";
  EXPECT_EQ(Platform::DeviceInfo::OperatingSystemVersion(), L"7");
  EXPECT_TRUE(Platform::DeviceInfo::IsSystem64Bit());
}

// The test run says what it set up: QV_EXPECT_LOCALE ("zh_CN") and QV_EXPECT_SCREEN ("1280x1024").
TEST(DeviceInfo, LocaleAndScreenComeFromTheSystem) {
  const Platform::DeviceInfo::LocaleNames locale = Platform::DeviceInfo::UserLocale();
  EXPECT_EQ(locale.language.size(), 2u);
  if (const auto expected = Platform::GetEnvironmentVariable(L"QV_EXPECT_LOCALE")) {
    EXPECT_EQ(locale.language + L"_" + locale.country, *expected);
  }
  const Platform::DeviceInfo::ScreenSize screen = Platform::DeviceInfo::PrimaryScreenSize();
  EXPECT_GT(screen.width, 0);
  if (const auto expected = Platform::GetEnvironmentVariable(L"QV_EXPECT_SCREEN")) {
    EXPECT_EQ(std::to_wstring(screen.width) + L"x" + std::to_wstring(screen.height), *expected);
  }
}

// Code page 0 is the system's ANSI page: "中文" in GBK reads as Chinese where the page is 936, and
// as four Latin letters where it is 1252.
TEST(DeviceInfo, TheAnsiPageIsTheSystems) {
  const std::string gbk = "\xD6\xD0\xCE\xC4";
  switch (::GetACP()) {
    case 936:
      EXPECT_EQ(Platform::AnsiToWide(gbk), L"中文");
      EXPECT_EQ(Platform::WideToAnsi(L"中文"), gbk);
      break;
    case 1252:
      EXPECT_EQ(Platform::AnsiToWide(gbk), L"\u00D6\u00D0\u00CE\u00C4");
      EXPECT_EQ(Platform::WideToAnsi(L"中文"), "??");
      break;
    default:
      GTEST_SKIP() << "ANSI code page " << ::GetACP();
  }
}

}  // namespace
