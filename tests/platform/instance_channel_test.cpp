// Numbered messages from other processes to the running installer.

#include "platform/instance_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "tests/platform/scratch_folder.h"
#include "tests/platform/test_child.h"

namespace {

// Messages the receiver thread hands over; `mutex` guards `seen`.
struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<uint32_t> seen;

  void Add(uint32_t m) {
    std::lock_guard<std::mutex> lock(mutex);
    seen.push_back(m);
    arrived.notify_all();
  }
  // Waits up to ten seconds for at least count messages and returns false on timeout. The
  // predicate is checked under the lock, so messages already added before the wait still count.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() >= count; });
  }
};

TEST(InstanceChannel, MessagesFromAnotherProcessArriveInOrder) {
  const std::wstring name = PlatformTest::UniqueName(L"Channel");
  Inbox inbox;
  Platform::InstanceMessageReceiver receiver(name, [&](uint32_t m) { inbox.Add(m); });
  ASSERT_TRUE(receiver.IsListening());
  PlatformTest::HelperChild sender;
  // The child's send mode sends each number in turn and exits 0 only if every send succeeded.
  ASSERT_TRUE(sender.Start({L"send", name, L"1224", L"1225", L"2024"}));
  EXPECT_EQ(sender.Wait(), 0u);
  ASSERT_TRUE(inbox.WaitFor(3));
  EXPECT_EQ(inbox.seen, (std::vector<uint32_t>{1224, 1225, 2024}));
}

TEST(InstanceChannel, NobodyListeningBeforeOrAfterTheReceiver) {
  const std::wstring name = PlatformTest::UniqueName(L"None");
  // With no receiver yet, the send fails. After the receiver's scope ends, it fails again, so the
  // channel closes with the receiver.
  EXPECT_FALSE(Platform::SendInstanceMessage(name, 1224));
  {
    Inbox inbox;
    Platform::InstanceMessageReceiver receiver(name, [&](uint32_t m) { inbox.Add(m); });
    ASSERT_TRUE(receiver.IsListening());
    EXPECT_TRUE(Platform::SendInstanceMessage(name, 1224));
    EXPECT_TRUE(inbox.WaitFor(1));
  }
  EXPECT_FALSE(Platform::SendInstanceMessage(name, 1224));
  // A name holding a path component is refused even though no such receiver could exist.
  EXPECT_FALSE(Platform::SendInstanceMessage(L"../escape", 1224));
}

}  // namespace
