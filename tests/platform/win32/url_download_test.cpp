// The system's URL download against a real HTTP server on loopback (a Linux program the test run
// starts; QV_HTTP_PORT_FILE names the file with its port, QV_HTTP_DATA the folder it serves).

#include "platform/url_download.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/file.h"
#include "platform/win32/windows_api.h"
#include "tests/platform/scratch_folder.h"
#include "tests/platform/win32/wine.h"

namespace {

// Records every call in order; OnProgress fails once `abortAtData` data steps have been seen.
class Recorder final : public Platform::IBindStatusCallback {
 public:
  // The default of -1 never aborts; 0 aborts on the first data step.
  explicit Recorder(int abortAtData = -1) : abortAtData_(abortAtData) {}
  Platform::HResult OnStartBinding(uint32_t, void*) override { return Note("start"); }
  Platform::HResult GetPriority(int32_t*) override { return Platform::kE_NOTIMPL; }
  Platform::HResult OnLowResource(uint32_t) override { return Platform::kS_OK; }
  Platform::HResult OnProgress(uint32_t progress, uint32_t maximum, uint32_t status, const wchar_t*) override {
    // Only the downloading and end-of-download statuses are counted as data steps and keep their
    // progress; any other status is passed over.
    if (status == Platform::kBindStatusDownloadingData || status == Platform::kBindStatusEndDownloadData) {
      lastProgress = progress;
      lastMaximum = maximum;
      // The post-increment compares the count before this step: with abortAtData 2, steps 0 and 1
      // pass and the third returns kE_ABORT.
      if (abortAtData_ >= 0 && dataSteps++ >= abortAtData_) return Platform::kE_ABORT;
    }
    return Platform::kS_OK;
  }
  Platform::HResult OnStopBinding(Platform::HResult result, const wchar_t*) override {
    stopResult = result;
    return Note("stop");
  }
  // Every download started with this recorder asks for code page 65001, UTF-8.
  Platform::HResult GetBindInfo(uint32_t*, Platform::BindInfo* info) override {
    if (info) info->codePage = 65001;
    return Note("bindinfo");
  }

  // OnProgress is not noted here, so calls shows only the order of bind info, start and stop.
  std::vector<std::string> calls;
  uint32_t lastProgress = 0, lastMaximum = 0;
  int dataSteps = 0;
  Platform::HResult stopResult = 1;

 private:
  Platform::HResult Note(const char* call) {
    calls.push_back(call);
    return Platform::kS_OK;
  }
  int abortAtData_;
};

class UrlDownloadTest : public ::testing::Test {
 protected:
  // A test whose server variables are missing is skipped from SetUp, so its body never runs.
  void SetUp() override {
    const auto portFile = Platform::GetEnvironmentVariable(L"QV_HTTP_PORT_FILE");
    const auto data = Platform::GetEnvironmentVariable(L"QV_HTTP_DATA");
    if (!portFile || !data) GTEST_SKIP() << "no HTTP server given (QV_HTTP_PORT_FILE, QV_HTTP_DATA)";
    // The port file may end in a line feed or CR LF; those are trimmed before the port is used.
    std::string port = Platform::ReadWholeFile(*portFile).value_or("");
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
    ASSERT_FALSE(port.empty());
    // The port's characters are widened one by one, which is enough for its ASCII digits.
    base_ = L"http://127.0.0.1:" + std::wstring(port.begin(), port.end());
    data_ = *data;
  }
  std::wstring base_, data_;
  PlatformTest::ScratchFolder folder_;
};

TEST_F(UrlDownloadTest, AWholeBodyLandsAtTheDestinationWithProgressInOrder) {
  const std::wstring destination = folder_ / L"package.exe";
  Recorder recorder;
  EXPECT_EQ(Platform::UrlDownloadToFile(nullptr, base_ + L"/payload.bin", destination, 0, &recorder), Platform::kS_OK);
  const std::string expected = Platform::ReadWholeFile(data_ + L"\\payload.bin").value_or("<missing>");
  EXPECT_EQ(Platform::ReadWholeFile(destination).value_or(""), expected);
  // Bind info must be asked for before the binding starts, and stop must come last.
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"bindinfo", "start", "stop"}));
  EXPECT_EQ(recorder.stopResult, Platform::kS_OK);
  // The last data step reports the whole body: progress and maximum both equal the file's size.
  EXPECT_EQ(recorder.lastProgress, expected.size());
  EXPECT_EQ(recorder.lastMaximum, expected.size());
}

TEST_F(UrlDownloadTest, RedirectsAreFollowed) {
  const std::wstring destination = folder_ / L"index.html";
  // A null callback is accepted; the request for /sub must end at the served text "sub folder
  // index".
  EXPECT_EQ(Platform::UrlDownloadToFile(nullptr, base_ + L"/sub", destination, 0, nullptr), Platform::kS_OK);
  EXPECT_EQ(Platform::ReadWholeFile(destination).value_or(""), "sub folder index\n");
}

// Failures leave nothing behind: not the destination, not a part of the body beside it.
TEST_F(UrlDownloadTest, FailuresAndAbortsLeaveNoFile) {
  // Each case names the URL, when the recorder aborts (-1 for never) and the result both the call
  // and OnStopBinding must report.
  const struct {
    const char* name;
    std::wstring url;
    int abortAtData;
    Platform::HResult result;
  } cases[] = {
      {"missing on the server", base_ + L"/missing.bin", -1, Platform::kINET_E_RESOURCE_NOT_FOUND},
      {"aborted by the callback", base_ + L"/payload.bin", 0, Platform::kE_ABORT},
  };
  for (const auto& c : cases) {
    // Each case downloads to the same destination in a folder that starts empty.
    const std::wstring destination = folder_ / L"package.exe";
    Recorder recorder(c.abortAtData);
    EXPECT_EQ(Platform::UrlDownloadToFile(nullptr, c.url, destination, 0, &recorder), c.result) << c.name;
    EXPECT_EQ(recorder.stopResult, c.result) << c.name;
    EXPECT_FALSE(Platform::PathExists(destination)) << c.name;
    // The folder is empty again (only an empty folder can be removed): no part file was left.
    EXPECT_TRUE(::RemoveDirectoryW(folder_.path().c_str())) << c.name;
    // The folder is made again so the next case, and the download below, have a folder to write
    // in.
    ASSERT_TRUE(Platform::CreateOneDirectory(folder_.path()));
  }
  // A destination whose folders do not exist fails the download as a whole with
  // kINET_E_DOWNLOAD_FAILURE.
  EXPECT_EQ(Platform::UrlDownloadToFile(nullptr, base_ + L"/payload.bin", folder_ / L"no\\such\\folder\\x", 0, nullptr),
            Platform::kINET_E_DOWNLOAD_FAILURE);
}

// Windows: a port where nothing listens refuses the connection, INET_E_CANNOT_CONNECT.
TEST_F(UrlDownloadTest, ARefusedConnectionCannotConnect) {
  QV_SKIP_UNDER_WINE("a refused connection gives INET_E_DOWNLOAD_FAILURE");
  // Port 1 on loopback is taken to have nothing listening.
  EXPECT_EQ(Platform::UrlDownloadToFile(nullptr, L"http://127.0.0.1:1/x", folder_ / L"x", 0, nullptr),
            Platform::kINET_E_CANNOT_CONNECT);
}

}  // namespace
