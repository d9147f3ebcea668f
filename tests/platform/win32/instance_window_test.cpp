// The instance channel on Windows is a window other processes find and post to; the system's own
// messages are not numbers for the installer, and none of them (WM_CLOSE, WM_QUIT) ends the channel.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/instance_channel.h"
#include "platform/win32/windows_api.h"
#include "tests/platform/scratch_folder.h"

namespace {

TEST(InstanceWindow, SystemMessagesAreNotNumbersAndDoNotCloseTheChannel) {
  const std::wstring name = PlatformTest::UniqueName(L"Window");
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<uint32_t> seen;
  Platform::InstanceMessageReceiver receiver(name, [&](uint32_t m) {
    std::lock_guard<std::mutex> lock(mutex);
    seen.push_back(m);
    arrived.notify_all();
  });
  ASSERT_TRUE(receiver.IsListening());
  EXPECT_FALSE(Platform::SendInstanceMessage(name, 0x0007));  // WM_SETFOCUS
  EXPECT_FALSE(Platform::SendInstanceMessage(name, 0xC123));  // a registered message's number
  // What another program does: find the window by its class and post to it, here WM_CLOSE first.
  const std::wstring windowClass = L"Quorvane.InstanceChannel." + name;
  const HWND window = ::FindWindowExW(HWND_MESSAGE, nullptr, windowClass.c_str(), nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(::PostMessageW(window, 0x0010, 0, 0));  // WM_CLOSE
  ASSERT_TRUE(::PostMessageW(window, 0x0012, 0, 0));  // WM_QUIT
  ASSERT_TRUE(::PostMessageW(window, 1224, 0, 0));
  std::unique_lock<std::mutex> lock(mutex);
  ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return !seen.empty(); }));
  EXPECT_EQ(seen, std::vector<uint32_t>{1224});
  EXPECT_TRUE(::IsWindow(window));
}

}  // namespace
