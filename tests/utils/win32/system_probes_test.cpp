// The probes that ask the system, as Windows answers them under the test prefix
// (scripts/wine-session): Wine's default, a 64-bit Windows 7.
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "utils/accounts.h"
#include "utils/os_version.h"

namespace {

TEST(OsVersionTest, ThisSystemIsWindowsSevenOnSixtyFourBits) {
  std::wstring family = L"stale", version = L"stale";
  Utils::GetOsVersionName(family, version);
  EXPECT_EQ(family, L"Windows");
  EXPECT_EQ(version, L"7") << Platform::WideToUtf8(version);
  EXPECT_TRUE(Utils::IsWow64()) << "the 32-bit installer runs as a WOW64 program on a 64-bit Windows";
}

TEST(AccountsTest, ConsoleUserAndAccountsThatDoNotExist) {
  std::wstring console;
  EXPECT_TRUE(Utils::GetConsoleUserName(console));
  EXPECT_FALSE(console.empty());
  EXPECT_FALSE(Utils::IsAdminAccount(L"no-such-account-quorvane"));
  EXPECT_FALSE(Utils::IsAdminAccount(L""));
}

}  // namespace
