// The probes that ask the system, as Linux answers them: the kernel release, the accounts, the
// console user from logind's state and utmp.
#include <gtest/gtest.h>
#include <utmp.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/codepage.h"
#include "platform/posix/console_user.h"
#include "tests/utils/temp_folder.h"
#include "utils/accounts.h"
#include "utils/os_version.h"

namespace {

namespace fs = std::filesystem;

// Both outputs start as stale text so the test sees that they are overwritten; the version must
// equal the kernel release in /proc/sys/kernel/osrelease, converted to wide.
TEST(OsVersionTest, ThisSystemIsLinuxWithItsKernelRelease) {
  std::wstring family = L"stale", version = L"stale";
  Utils::GetOsVersionName(family, version);
  std::ifstream releaseFile("/proc/sys/kernel/osrelease");
  std::string release;
  std::getline(releaseFile, release);
  EXPECT_EQ(family, L"Linux");
  EXPECT_EQ(version, Platform::AnsiToWide(release));
  EXPECT_EQ(version.find(L"XP"), std::wstring::npos);
#if defined(__x86_64__) || defined(__aarch64__)
  // IsWow64 is expected to be true only on x86-64 and AArch64 builds; on other architectures
  // nothing is checked.
  EXPECT_TRUE(Utils::IsWow64());
#endif
}

TEST(AccountsTest, AdministratorLevelOfAccounts) {
  EXPECT_TRUE(Utils::IsAdminAccount(L"root"));
  EXPECT_FALSE(Utils::IsAdminAccount(L"nobody"));
  // Unknown and empty names are simply not administrators.
  EXPECT_FALSE(Utils::IsAdminAccount(L"no-such-account-quorvane"));
  EXPECT_FALSE(Utils::IsAdminAccount(L""));
  std::wstring console;
  EXPECT_TRUE(Utils::GetConsoleUserName(console));
  EXPECT_FALSE(console.empty());
}

// Builds a logind-style run folder: one session file, c2, with an active user, and a file outside
// sessions that a seat could reach through ../.
TEST(AccountsTest, ConsoleUserFromLogindState) {
  TempFolder run;
  fs::create_directories(run / "seats");
  fs::create_directories(run / "sessions");
  std::ofstream(run / "sessions" / "c2") << "UID=1000\nUSER=alice\nACTIVE=1\nSEAT=seat0\n";
  std::ofstream(run / "secret") << "USER=mallory\n";
  // Only a seat whose ACTIVE names an existing session yields that session's user; a path escaping
  // sessions, an unknown session, a seat without ACTIVE and a missing seat file each yield empty.
  struct Case {
    const char* seat;  // nullptr: no seat file
    const char* user;
  } cases[] = {
      {"ACTIVE=c2\nACTIVE_UID=1000\n", "alice"},
      {"ACTIVE=../secret\n", ""},
      {"ACTIVE=c9\n", ""},
      {"CAN_GRAPHICAL=1\n", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    // Removing the seat file first gives each case only its own content, and leaves none for the
    // last case.
    fs::remove(run / "seats" / "seat0");
    if (c.seat) std::ofstream(run / "seats" / "seat0") << c.seat;
    EXPECT_EQ(Platform::ConsoleUserFromLogind(run.Path().string()), c.user) << (c.seat ? c.seat : "no seat");
  }
}

TEST(AccountsTest, ConsoleUserFromUtmpRecords) {
  TempFolder temp;
  auto record = [](short type, const char* line, const char* user) {
    utmp r{};
    r.ut_type = type;
    std::strncpy(r.ut_line, line, sizeof(r.ut_line));
    std::strncpy(r.ut_user, user, sizeof(r.ut_user));
    return r;
  };
  // Of these records the expected pick is the user on tty2; the login record and the users on
  // pts/0, ttyS0 and :0 are passed over.
  const utmp records[] = {
      record(LOGIN_PROCESS, "tty1", "LOGIN"),
      record(USER_PROCESS, "pts/0", "bob"),
      record(USER_PROCESS, "ttyS0", "serial"),
      record(USER_PROCESS, "tty2", "carol"),
      record(USER_PROCESS, ":0", "dave"),
  };
  const fs::path path = temp / "utmp";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(records), sizeof(records));
  EXPECT_EQ(Platform::ConsoleUserFromUtmp(path.string()), "carol");
  // With only the first three records written, no record qualifies and the answer is empty, as it
  // is for a missing file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(records), 3 * sizeof(utmp));
  EXPECT_EQ(Platform::ConsoleUserFromUtmp(path.string()), "");
  EXPECT_EQ(Platform::ConsoleUserFromUtmp((temp / "missing").string()), "");
}

}  // namespace
