// The name a suspended thread gets before it runs, as Linux keeps it (/proc/self/task/<id>/comm).
// Windows names a thread only for a debugger that listens.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>

#include "utils/thread.h"

namespace {

using namespace std::chrono_literals;

// The name the system keeps for a thread of this process.
std::string SystemThreadName(uint32_t id) {
  std::ifstream comm("/proc/self/task/" + std::to_string(id) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

TEST(ThreadTest, SuspendedThreadIsNamedBeforeItRuns) {
  struct Case {
    std::wstring name;
    std::string expected;  // empty: "t" and the thread id
  } cases[] = {{L"ABDEF", "ABDEF"}, {L"UnInstaller", "UnInstaller"}, {L"", ""}};
  for (const Case& c : cases) {
    std::atomic<int> calls{0};
    Utils::Thread thread(nullptr, c.name, [&](void*) {
      ++calls;
      return 0u;
    });
    ASSERT_TRUE(thread.IsValid());
    ASSERT_NE(thread.Id(), Utils::Thread::kNoThread);
    const std::string expected = c.expected.empty() ? "t" + std::to_string(thread.Id()) : c.expected;
    EXPECT_EQ(SystemThreadName(thread.Id()), expected);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(calls, 0) << "a suspended thread ran before it was resumed";
  }
}

}  // namespace
