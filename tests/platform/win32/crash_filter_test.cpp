// The last-chance handler on Windows: an unhandled exception anywhere, or abort(), runs the
// reporter once and the process still ends the way the failure would have ended it: with the
// exception's code, or abort's 3.

#include "platform/crash_filter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/win32/windows_api.h"

namespace {

constexpr int kAccessViolation = static_cast<int>(0xC0000005u);
constexpr int kIllegalInstruction = static_cast<int>(0xC000001Du);

void ReportToStderr() {
  std::fputs("crash reported\n", stderr);
  std::fflush(stderr);
}

[[gnu::noinline]] void WriteToForbiddenPage() {
  void* page = ::VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
  *static_cast<volatile int*>(page) = 1;
}

void CrashInsideReporter() {
  ReportToStderr();
  WriteToForbiddenPage();
}

void HangInsideReporter() {
  ReportToStderr();
  for (;;) ::Sleep(INFINITE);
}

TEST(CrashFilterDeathTest, ReportsOnceThenEndsWithTheFailuresCode) {
  const struct {
    const char* name;
    int code;
    void (*crash)();
  } cases[] = {
      {"forbidden write", kAccessViolation, [] { WriteToForbiddenPage(); }},
      {"illegal instruction", kIllegalInstruction, [] { ::RaiseException(0xC000001Du, 0, 0, nullptr); }},
      {"abort", 3, [] { std::abort(); }},
      {"worker thread", kAccessViolation, [] { std::thread([] { WriteToForbiddenPage(); }).join(); }},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          Platform::InstallCrashFilter(ReportToStderr);
          c.crash();
        },
        ::testing::ExitedWithCode(c.code), "crash reported")
        << c.name;
  }
}

// A crash inside the reporter, or a reporter that never returns, still ends the process with the
// code of the crash that started the report.
TEST(CrashFilterDeathTest, AFailingReporterStillEndsTheProcessWithTheOriginalCode) {
  EXPECT_EXIT(
      {
        Platform::InstallCrashFilter(CrashInsideReporter);
        std::abort();
      },
      ::testing::ExitedWithCode(3), "crash reported");
  EXPECT_EXIT(
      {
        Platform::InstallCrashFilter(HangInsideReporter);
        ::RaiseException(0xC000001Du, 0, 0, nullptr);
      },
      ::testing::ExitedWithCode(kIllegalInstruction), "crash reported");
}

TEST(CrashFilter, HardeningTheLibrarySearchKeepsSystemLibrariesLoadable) {
  Platform::HardenLibrarySearch();
  // The preloads are in, by full path from the system folder.
  const HMODULE version = ::GetModuleHandleW(L"version.dll");
  ASSERT_NE(version, nullptr);
  wchar_t path[MAX_PATH] = {}, system[MAX_PATH] = {};
  ::GetModuleFileNameW(version, path, MAX_PATH);
  ::GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(::_wcsnicmp(path, system, wcslen(system)), 0);
  // A library by bare name still comes from the system folder.
  EXPECT_NE(::LoadLibraryW(L"shlwapi.dll"), nullptr);
}

}  // namespace
