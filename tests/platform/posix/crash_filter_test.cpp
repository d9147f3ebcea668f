/*
 * Death tests for InstallCrashFilter on POSIX. Each case runs in a separate child process: it
 * installs a reporter that writes one line to standard error, then raises a fault. The child must
 * die by the expected signal, having printed exactly one "crash reported" line. Further cases
 * cover a reporter that itself faults and one that never returns.
 */
#include "platform/crash_filter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace {

// Uses write rather than stdio because write is async-signal-safe and this runs inside a signal
// handler.
void ReportToStderr() {
  static const char kLine[] = "crash reported\n";
  (void)!write(STDERR_FILENO, kLine, sizeof(kLine) - 1);
}

void CrashInsideReporter() {
  ReportToStderr();
  raise(SIGSEGV);
}

void HangInsideReporter() {
  ReportToStderr();
  for (;;) pause();
}

// A real fault: a write to a page that allows no access.
[[gnu::noinline]] void WriteToForbiddenPage() {
  // The page is mapped PROT_NONE, so the store faults with SIGSEGV rather than being raised by
  // hand.
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
}

TEST(CrashFilterDeathTest, ReportsOnceThenDiesOfTheOriginalSignal) {
  // The threadsafe style re-runs the test binary for each death test, which the case that crashes
  // on a worker thread relies on.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    int signal;
    void (*crash)();
  } cases[] = {
      {"forbidden write", SIGSEGV, [] { WriteToForbiddenPage(); }},
      {"abort", SIGABRT, [] { std::abort(); }},
      {"arithmetic", SIGFPE, [] { raise(SIGFPE); }},
      {"worker thread", SIGBUS, [] { std::thread([] { raise(SIGBUS); }).join(); }},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          Platform::InstallCrashFilter(ReportToStderr);
          c.crash();
        },
        ::testing::KilledBySignal(c.signal), "^crash reported\n$")
        << c.name;
  }
}

// The reporter prints and then raises SIGSEGV. The process must still die, by SIGSEGV, and print
// the line only once.
TEST(CrashFilterDeathTest, CrashWhileReportingStillEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Platform::InstallCrashFilter(CrashInsideReporter);
        std::abort();
      },
      ::testing::KilledBySignal(SIGSEGV), "^crash reported\n$");
}

// The reporter never returns, yet the process must die by SIGILL, the signal raised before the
// report, so the filter cannot wait on the reporter forever.
TEST(CrashFilterDeathTest, HangingReporterIsCutOffWithTheOriginalSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Platform::InstallCrashFilter(HangInsideReporter);
        raise(SIGILL);
      },
      ::testing::KilledBySignal(SIGILL), "^crash reported\n$");
}

}  // namespace
