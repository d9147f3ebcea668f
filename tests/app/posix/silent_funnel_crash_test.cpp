// A crash of the installer program is reported before the process dies of it. A signal stands for
// the crash here; on Windows the crash filter itself is tested in the platform tests.

#include <signal.h>

#include <chrono>
#include <thread>

#include "tests/app/silent_funnel_fixture.h"
#include "utils/find_process.h"

namespace {

using SilentFunnel::Parse;
using SilentFunnel::SilentFunnelTest;

TEST_F(SilentFunnelTest, CrashIsReportedBeforeTheProcessDiesOfIt) {
  TestSupport::ChildOptions options;
  options.environment.emplace_back("QV_PACKAGE_HANG_AFTER", "1");
  TestSupport::ChildProcess child({installer_, "-silent=true", InstallDirSwitch()}, options);
  for (;;) {
    const std::optional<std::string> line = child.ReadLine(std::chrono::seconds(30));
    ASSERT_TRUE(line.has_value()) << "the installation never reached the install stage";
    if (line->rfind("2001\t", 0) == 0) break;
  }
  // The crash comes once the installer has handled the stage and waits for the hanging package. A
  // signal sent the moment the line arrives could land while the main thread still writes the
  // install's facts, inside the allocator, where the handler's own report would wait on the lock
  // its own thread holds until the time limit ends the process (a crash can do that too; the
  // report is best effort, and this test is about the report).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(::kill(child.pid(), SIGSEGV), 0);
  EXPECT_EQ(child.WaitFor(std::chrono::seconds(20)).value_or(-1), 128 + SIGSEGV);
  // The hanging package outlives the installer; it is ours to end.
  if (const uint32_t package = Utils::FindProcess(L"__Package_Quorvane.exe")) ::kill(static_cast<pid_t>(package), SIGKILL);

  std::vector<std::string> events;
  for (const std::string& line : collector_->Records()) {
    const Json::Value record = Parse(line);
    const std::string task = record["properties"]["pw_task_name"].asString();
    events.push_back(task.empty() ? record["event"].asString() : task);
  }
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], "崩溃退出");
  EXPECT_EQ(events.back(), "AppCrashed");
}

}  // namespace
