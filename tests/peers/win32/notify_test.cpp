// quorvane-notify.exe under Wine, against a real receiver of the installer's channel in this
// process: the message reaches it as a window message, and the exit code says whether anyone
// took it.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/codepage.h"
#include "platform/command_line.h"
#include "platform/environment.h"
#include "platform/instance_channel.h"
#include "platform/pipe.h"

namespace {

constexpr wchar_t kChannel[] = L"D1A547DB89C0BC61_Installer_Quorvane";

// Runs quorvane-notify.exe with `arguments` and gives its exit code.
uint32_t Notify(const std::vector<std::wstring>& arguments) {
  const std::optional<std::wstring> folder = Platform::GetEnvironmentVariable(L"QV_PEER_BIN");
  std::vector<std::wstring> line{folder.value_or(L".") + L"\\quorvane-notify.exe"};
  line.insert(line.end(), arguments.begin(), arguments.end());
  Platform::NativeHandle inputRead, inputWrite, outputRead, outputWrite;
  Platform::CreatePipe(inputRead, inputWrite);
  Platform::CreatePipe(outputRead, outputWrite);
  Platform::ChildProcess child;
  // Its complaints go to the same pipe as its output; neither is looked at.
  const bool started = child.Start(Platform::JoinCommandLine(line), {inputRead, outputWrite, outputWrite});
  Platform::CloseNativeHandle(inputRead);
  Platform::CloseNativeHandle(outputWrite);
  Platform::CloseNativeHandle(inputWrite);
  uint32_t code = Platform::kStillActive;
  if (started) {
    const Platform::PipeDrain drain{outputRead, [](std::string_view) {}};
    child.Wait(&drain);
    child.GetExitCode(code);
  }
  Platform::CloseNativeHandle(outputRead);
  EXPECT_TRUE(started);
  return code;
}

// The numbers the receiver was handed, on its own thread.
class Received {
 public:
  void Add(uint32_t message) {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(message);
    arrived_.notify_all();
  }
  std::vector<uint32_t> WaitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
    return messages_;
  }

 private:
  std::mutex mutex_;  // guards messages_
  std::condition_variable arrived_;
  std::vector<uint32_t> messages_;
};

TEST(Notify, ReachesTheRunningInstallerAndSaysWhenNoneRuns) {
  EXPECT_EQ(Notify({}), 1u);  // nobody listens yet

  Received received;
  Platform::InstanceMessageReceiver receiver(kChannel, [&](uint32_t message) { received.Add(message); });
  ASSERT_TRUE(receiver.IsListening());
  EXPECT_EQ(Notify({}), 0u);
  EXPECT_EQ(Notify({L"49151"}), 0u);
  EXPECT_EQ(received.WaitFor(2), (std::vector<uint32_t>{1224, 49151}));

  // Numbers other programs may not send are refused as such, not reported as a missing installer.
  for (const wchar_t* refused : {L"16", L"1023", L"49152", L"12ab", L"-1224", L""}) {
    SCOPED_TRACE(Platform::WideToUtf8(refused));
    EXPECT_EQ(Notify({refused}), 2u);
  }
  EXPECT_EQ(Notify({L"1224", L"1225"}), 2u);
  // Whatever they had posted would have arrived while the later ones ran.
  EXPECT_EQ(received.WaitFor(3, std::chrono::milliseconds(200)).size(), 2u);
}

}  // namespace
