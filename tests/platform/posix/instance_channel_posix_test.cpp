// The POSIX channel: a datagram socket in the user's private runtime folder.

#include "platform/instance_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/file.h"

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
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    // Waits up to five seconds for at least count messages; the predicate runs under the lock.
    return arrived.wait_for(lock, std::chrono::seconds(5), [&] { return seen.size() >= count; });
  }
};

class InstanceChannelTest : public ::testing::Test {
 protected:
  // XDG_RUNTIME_DIR points at a fresh folder, so the receiver's socket path is runtime_/NAME.sock,
  // the path the tests build by hand.
  void SetUp() override {
    char pattern[] = "/tmp/qv-runtime-XXXXXX";
    runtime_ = mkdtemp(pattern);
    // The folder is set to 0700 explicitly, the closed mode that SharedRuntimeFolderIsNotUsed
    // opens up to show the difference.
    chmod(runtime_.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    Platform::RemoveTree(Platform::AnsiToWide(runtime_));
  }
  std::string runtime_;
};

TEST_F(InstanceChannelTest, MalformedDatagramsAreIgnored) {
  Inbox inbox;
  Platform::InstanceMessageReceiver receiver(L"QvTest_Junk", [&](uint32_t m) { inbox.Add(m); });
  ASSERT_TRUE(receiver.IsListening());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = runtime_ + "/QvTest_Junk.sock";
  std::strcpy(address.sun_path, path.c_str());
  const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  // Datagrams of 1, 0 and 64 bytes are sent straight to the socket. None must reach the callback,
  // and the receiver must keep listening.
  for (const std::string& junk : {std::string("x"), std::string(""), std::string(64, 'y')})
    sendto(fd, junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  close(fd);
  ASSERT_TRUE(Platform::SendInstanceMessage(L"QvTest_Junk", 7));
  ASSERT_TRUE(inbox.WaitFor(1));
  // Only 7 arrives, so the junk before it was dropped rather than decoded.
  EXPECT_EQ(inbox.seen, std::vector<uint32_t>{7});
}

TEST_F(InstanceChannelTest, TheSocketGoesWithTheReceiver) {
  {
    // A null callback is accepted. The socket file exists while the receiver lives and is gone
    // once it is destroyed.
    Platform::InstanceMessageReceiver receiver(L"QvTest_None", nullptr);
    EXPECT_TRUE(Platform::PathExists(Platform::AnsiToWide(runtime_ + "/QvTest_None.sock")));
  }
  EXPECT_FALSE(Platform::PathExists(Platform::AnsiToWide(runtime_ + "/QvTest_None.sock")));
}

TEST_F(InstanceChannelTest, SharedRuntimeFolderIsNotUsed) {
  // A runtime folder open to everyone (0777) is refused, and no socket file is made there. The
  // mode is restored afterwards.
  chmod(runtime_.c_str(), 0777);
  Platform::InstanceMessageReceiver receiver(L"QvTest_Shared", nullptr);
  EXPECT_FALSE(Platform::PathExists(Platform::AnsiToWide(runtime_ + "/QvTest_Shared.sock")));
  chmod(runtime_.c_str(), 0700);
}

}  // namespace
