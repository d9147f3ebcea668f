// Administrator rights and the console's user, asked of the system's security calls.

#include "platform/accounts.h"

#include <gtest/gtest.h>

#include "platform/environment.h"
#include "tests/platform/win32/wine.h"

namespace {

TEST(Accounts, TheConsoleUserIsTheUserRunningTheTests) {
  std::wstring console;
  ASSERT_TRUE(Platform::GetConsoleUserName(console));
  EXPECT_EQ(console, Platform::GetEnvironmentVariable(L"USERNAME").value_or(L"<unset>"));
}

TEST(Accounts, AnUnknownAccountIsNoAdministrator) {
  EXPECT_FALSE(Platform::IsAdministratorAccount(L"QvTest_no_such_account"));
  EXPECT_FALSE(Platform::IsAdministratorAccount(L""));
}

// Windows: the built-in Administrator account has the administrator privilege level, enabled or not.
TEST(Accounts, TheBuiltInAdministratorIsAnAdministrator) {
  QV_SKIP_UNDER_WINE("NetUserGetInfo reports every account as a guest");
  EXPECT_TRUE(Platform::IsAdministratorAccount(L"Administrator"));
}

// Windows: an administrator's token holds the Administrators group (unelevated, for denying only).
// The test's own process is what it is; the two answers must agree about the running user.
TEST(Accounts, TheProcessAndItsAccountAgreeWithoutUac) {
  QV_SKIP_UNDER_WINE("NetUserGetInfo says guest while the token says administrator");
  std::wstring user;
  ASSERT_TRUE(Platform::GetConsoleUserName(user));
  if (Platform::IsProcessAdministrator()) {
    EXPECT_TRUE(Platform::IsAdministratorAccount(user));
  }
}

}  // namespace
