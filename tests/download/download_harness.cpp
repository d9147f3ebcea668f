/*
 * Implements the download test harness declared in the header. Owner records each notification
 * with its thread under a mutex, wakes waiters through a condition variable, and answers a retry
 * by restarting the attached downloader. Download wires a downloader to an Owner, waits for the
 * end, destroys the downloader and then checks the record with ExpectContract. PackageSite
 * publishes a generated package behind a PackageServer and filters the server's request log for
 * the package file.
 */
#include "tests/download/download_harness.h"

#include "platform/curl_library.h"
#include <gtest/gtest.h>

#include "download/downloader_factory.h"
#include "platform/codepage.h"
#include "platform/thread_identity.h"

namespace DownloadTest {
namespace {

// libcurl's global set-up belongs to the program's entry point; in the tests it is this.
class CurlEnvironment : public testing::Environment {
 public:
  // ASSERT aborts the environment's set-up if libcurl cannot be initialised, so no downloader runs
  // without it.
  void SetUp() override { ASSERT_EQ(curl_global_init(CURL_GLOBAL_ALL), CURLE_OK); }
  void TearDown() override { curl_global_cleanup(); }
};

// The variable exists only so that registration runs during static initialisation; gtest takes
// ownership of the environment.
[[maybe_unused]] testing::Environment* const g_curl = testing::AddGlobalTestEnvironment(new CurlEnvironment);

bool IsEnd(int32_t code) { return code == DownloadCode::kSucceeded || code == DownloadCode::kFailed; }
// A retry ends the current run but not the whole download, so it counts here but not in IsEnd.
bool EndsRun(int32_t code) { return IsEnd(code) || code == DownloadCode::kRetry; }

}  // namespace

DownloadCallback Owner::Callback() {
  // The lambda captures `this`, so the Owner must outlive every downloader built with it.
  return [this](int32_t code, double value, const wchar_t* text) { Record(code, value, text); };
}

void Owner::Record(int32_t code, double value, const wchar_t* text) {
  CDownloader* retry = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A null text is stored as empty, and the thread id is kept for the contract's thread rule.
    notifications_.push_back({code, value, text ? text : L"", Platform::CurrentThreadId()});
    if (IsEnd(code)) ++ends_;
    if (code == DownloadCode::kRetry) retry = downloader_;
  }
  changed_.notify_all();
  if (retry) retry->StartDownload();
}

bool Owner::WaitForEnd(std::chrono::milliseconds timeout) { return WaitForEnds(1, timeout); }

bool Owner::WaitForEnds(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate guards against spurious wake-ups, and its value after the timeout is what is
  // returned.
  return changed_.wait_for(lock, timeout, [&] { return ends_ >= count; });
}

bool Owner::WaitFor(int32_t code, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    // Scans the whole record, so a code that arrived before the wait began still counts.
    for (const Notification& n : notifications_)
      if (n.code == code) return true;
    return false;
  });
}

std::vector<Notification> Owner::Notifications() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return notifications_;
}

std::vector<int32_t> Owner::Outline() const {
  std::vector<int32_t> codes;
  for (const Notification& n : Notifications())
    if (n.code != DownloadCode::kProgress) codes.push_back(n.code);
  return codes;
}

size_t Owner::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return notifications_.size();
}

std::vector<Notification> Download(int32_t type, const std::string& url, const std::filesystem::path& destination,
                                   std::chrono::milliseconds timeout) {
  Owner owner;
  std::unique_ptr<CDownloader> downloader =
      CreateDownloader(type, owner.Callback(), Platform::Utf8ToWide(url), Platform::AnsiToWide(destination.string()));
  owner.Attach(downloader.get());
  downloader->StartDownload();
  // EXPECT rather than ASSERT, so that a timed-out run is still destroyed and its record still
  // checked.
  EXPECT_TRUE(owner.WaitForEnd(timeout)) << "no 1003 or 1004 in time";
  // The record is read only after destruction, so it holds everything the downloader sent.
  downloader.reset();
  const std::vector<Notification> notifications = owner.Notifications();
  // The calling thread started the first run, so it is the starter no notification may come from.
  ExpectContract(notifications, Platform::CurrentThreadId());
  return notifications;
}

void ExpectContract(const std::vector<Notification>& notifications, uint32_t starter) {
  ASSERT_FALSE(notifications.empty());
  bool inRun = false;
  double lastProgress = 0.0;
  int retries = 0;
  // Each run is tracked through inRun: for example 1001, progress, notice, 1005, 1001, progress,
  // 1003 passes, while a progress report before any 1001, or a second 1001 before 1005, fails.
  for (size_t i = 0; i < notifications.size(); ++i) {
    const Notification& n = notifications[i];
    SCOPED_TRACE("notification " + std::to_string(i) + ": " + std::to_string(n.code));
    EXPECT_NE(n.thread, starter) << "called back on the thread that started the run";
    if (n.code == DownloadCode::kStarted) {
      EXPECT_FALSE(inRun) << "1001 inside a run";
      EXPECT_EQ(n.value, 1.0);
      EXPECT_EQ(n.text, L"");
      inRun = true;
      // Progress restarts at 0 in each run, so a retry may report lower values than the run before
      // it.
      lastProgress = 0.0;
      continue;
    }
    EXPECT_TRUE(inRun) << "notification outside a run";
    if (n.code == DownloadCode::kProgress) {
      EXPECT_GE(n.value, 0.0);
      EXPECT_LE(n.value, 1.0);
      EXPECT_GE(n.value, lastProgress) << "progress went back";
      lastProgress = n.value;
    } else if (EndsRun(n.code)) {
      inRun = false;
      if (n.code == DownloadCode::kRetry) ++retries;
    } else {
      // Whatever is not a start, a progress report or an end must be a notice.
      EXPECT_EQ(n.code, DownloadCode::kNotice);
    }
  }
  EXPECT_LE(retries, 1);
  EXPECT_TRUE(IsEnd(notifications.back().code)) << "last notification " << notifications.back().code;
}

PackageSite::PackageSite(uint64_t size, TestSupport::FileFill fill, const TestSupport::PublishOptions& options) {
  // `dir` is a member initialised before this body runs, so the source file can be created inside
  // it.
  source = dir / "Quorvane_setup.exe";
  TestSupport::MakeTestFile(source, size, fill);
  package = TestSupport::PublishPackage(source, "387", dir / "publish", options);
  server = std::make_unique<TestSupport::PackageServer>(dir / "publish");
}

std::string PackageSite::DestinationMd5() const {
  return std::filesystem::is_regular_file(Destination()) ? TestSupport::FileMd5(Destination()) : "";
}

std::vector<TestSupport::ServedRequest> PackageSite::PackageGets() const {
  // Matched by file name: a digest fault changes the folder the redirect names.
  const std::string fileName = package.targetPath.substr(package.targetPath.rfind('/'));
  std::vector<TestSupport::ServedRequest> gets;
  for (const TestSupport::ServedRequest& r : server->RequestLog())
    if (r.method == "GET" && r.target.ends_with(fileName)) gets.push_back(r);
  return gets;
}

std::vector<std::string> PackageSite::Ranges() const {
  std::vector<std::string> ranges;
  for (const TestSupport::ServedRequest& r : PackageGets()) ranges.push_back(r.range);
  return ranges;
}

std::wstring Wide(const std::string& utf8) { return Platform::Utf8ToWide(utf8); }

}  // namespace DownloadTest
