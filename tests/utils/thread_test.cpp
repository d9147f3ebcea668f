/*
 * Tests Utils::Thread's life cycle. A thread starts suspended and runs its function once, with its
 * argument, only after Resume. Destroying or joining it must work whether the body never ran,
 * already returned or still runs. The begin and end of a run are logged to the error stream, which
 * is captured here.
 */
#include "utils/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "tests/utils/error_stream_capture.h"

namespace {

using namespace std::chrono_literals;

TEST(ThreadTest, ResumedThreadRunsItsFunctionWithTheArgumentAndLogsBeginAndEnd) {
  int argument = 0;
  void* seen = nullptr;
  ErrorStreamCapture capture;
  {
    Utils::Thread thread(&argument, L"ABDEF", [&](void* a) {
      seen = a;
      return 7u;
    });
    thread.Resume();
    thread.Join();
    EXPECT_EQ(thread.Id(), Utils::Thread::kNoThread);
  }
  const std::string log = capture.Stop();
  EXPECT_EQ(seen, &argument);
  // The log must name the callback and put THREAD BEGIN before THREAD END, each line ending in
  // CRLF.
  const size_t begin = log.find("(Utils::Thread::CallBack)");
  ASSERT_NE(begin, std::string::npos) << log;
  const size_t first = log.find(": THREAD BEGIN\r\n");
  const size_t second = log.find(": THREAD END\r\n");
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_LT(first, second);
}

TEST(ThreadTest, DestroyingWaitsOnlyForABodyThatStillRuns) {
  // Never resumed: the function never runs and destruction does not wait for it.
  {
    bool ran = false;
    {
      Utils::Thread thread(nullptr, L"", [&](void*) {
        ran = true;
        return 0u;
      });
    }
    EXPECT_FALSE(ran);
  }
  // Already returned: destruction completes at once.
  {
    std::atomic<bool> done{false};
    auto thread = std::make_unique<Utils::Thread>(nullptr, L"ABDEF", [&](void*) {
      done = true;
      return 0u;
    });
    thread->Resume();
    while (!done) std::this_thread::sleep_for(1ms);
    const auto start = std::chrono::steady_clock::now();
    // A body that has already returned must not hold up destruction; one second leaves a wide
    // margin.
    thread.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  }
  // Still running: destruction returns only after the body has.
  {
    std::atomic<bool> started{false}, finished{false};
    auto thread = std::make_unique<Utils::Thread>(nullptr, L"ABDEF", [&](void*) {
      started = true;
      std::this_thread::sleep_for(150ms);
      finished = true;
      return 0u;
    });
    thread->Resume();
    while (!started) std::this_thread::sleep_for(1ms);
    // The reset comes after the body has started and while it sleeps, so finished being true
    // proves that the destructor waited for it.
    thread.reset();
    EXPECT_TRUE(finished);
  }
}

TEST(ThreadTest, ResumeTwiceRunsOnceAndJoinTwiceIsHarmless) {
  std::atomic<int> calls{0};
  Utils::Thread thread(nullptr, L"ABDEF", [&](void*) {
    ++calls;
    return 0u;
  });
  thread.Resume();
  thread.Resume();
  thread.Join();
  thread.Join();
  // Two Resumes run the body once, and the second Join must neither block nor fail.
  EXPECT_EQ(calls, 1);
}

}  // namespace
