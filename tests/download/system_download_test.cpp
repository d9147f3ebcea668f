// The system URL downloader and the platform's download of a URL to a file.

#include <gtest/gtest.h>

#include <chrono>

#include "download/win_downloader.h"
#include "platform/codepage.h"
#include "platform/url_download.h"
#include "tests/download/download_harness.h"
#include "tests/support/wine.h"

namespace {

using namespace DownloadTest;
using TestSupport::FileMd5;

// A loopback port with nothing listening: a package server started and stopped again.
int ClosedPort() {
  // The server takes a loopback port; stopping it before returning leaves that port without a
  // listener, which the refused-connection cases below depend on.
  TestSupport::TempDir dir;
  std::filesystem::create_directories(dir / "publish");
  TestSupport::PackageServer server(dir / "publish");
  const int port = server.port();
  server.Stop();
  return port;
}

// Cases: a space becomes "+", non-ASCII characters become percent-escaped UTF-8 bytes, printable
// ASCII punctuation (an existing "%41" included) passes unchanged so nothing is escaped twice, tab
// and DEL are escaped, and an empty URL stays empty.
TEST(CWinDownloader, UrlEscapeKeepsPrintableAsciiAndEscapesTheRest) {
  struct Case {
    const char* url;
    const char* escaped;
  };
  for (const Case& c : {
           Case{"http://h/a b", "http://h/a+b"},
           Case{"http://h/安装.exe", "http://h/%E5%AE%89%E8%A3%85.exe"},
           Case{"http://h/x?a=%41&b=~!*'();:@&=+$,/?#[]", "http://h/x?a=%41&b=~!*'();:@&=+$,/?#[]"},
           Case{"http://h/\t\x7f", "http://h/%09%7F"},
           Case{"", ""},
       }) {
    EXPECT_EQ(CWinDownloader::UrlEscape(Wide(c.url)), Wide(c.escaped)) << c.url;
  }
}

TEST(CWinDownloader, BindCallbackForwardsProgressWithAKnownMaximum) {
  struct Step {
    uint32_t progress, maximum;
    std::vector<double> reported;
  };
  // OnProgress reports progress divided by maximum: 5 of 10 gives 0.5, a maximum of 0 gives no
  // notification at all, and 4,000,000,000 of 4,000,000,000 gives 1.0, so values beyond the signed
  // 32-bit range still work as unsigned.
  for (const Step& s : {Step{5, 10, {0.5}}, Step{5, 0, {}}, Step{4'000'000'000u, 4'000'000'000u, {1.0}}}) {
    Owner owner;
    CWinDownloader::CBindCallback bind;
    bind.SetCallback(owner.Callback());
    EXPECT_EQ(bind.OnProgress(s.progress, s.maximum, Platform::kBindStatusDownloadingData, L""), Platform::kS_OK);
    std::vector<double> reported;
    for (const Notification& n : owner.Notifications()) reported.push_back(n.value);
    EXPECT_EQ(reported, s.reported) << s.progress << "/" << s.maximum;
  }
  // A fresh callback with no owner: after Abort the next OnProgress returns kE_ABORT instead of
  // kS_OK, and GetBindInfo fills in a code page of 65001 even with a null flags pointer.
  CWinDownloader::CBindCallback bind;
  bind.Abort();
  EXPECT_EQ(bind.OnProgress(1, 2, Platform::kBindStatusDownloadingData, L""), Platform::kE_ABORT);
  Platform::BindInfo info;
  bind.GetBindInfo(nullptr, &info);
  EXPECT_EQ(info.codePage, 65001u);
}

// Windows answers a refused connection with INET_E_CANNOT_CONNECT.
constexpr char kWineRefusal[] = "Wine: a refused connection gives INET_E_DOWNLOAD_FAILURE, not INET_E_CANNOT_CONNECT";

TEST(CWinDownloader, FailingUrlGetsThreeAttemptsOneSecondApart) {
  struct Case {
    const char* name;
    bool refused;
    double value;
  };
  // Each HRESULT passes through int32_t so the notification's double holds the negative signed
  // value, not the unsigned bit pattern.
  for (const Case& c : {Case{"not found", false, static_cast<double>(static_cast<int32_t>(0x800C0005u))},
                        Case{"refused", true, static_cast<double>(static_cast<int32_t>(0x800C0004u))}}) {
    SCOPED_TRACE(c.name);
    // The last case.
    if (c.refused && TestSupport::RunningUnderWine()) GTEST_SKIP() << kWineRefusal;
    TestSupport::TempDir dir;
    std::filesystem::create_directories(dir / "publish");
    TestSupport::PackageServer server(dir / "publish");
    // The refused case aims at a closed port; the not-found case asks for a path with a space and
    // a non-ASCII character, whose escaped form the request log is checked against below.
    const std::string url =
        c.refused ? "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x" : server.Url("/missing/a b安.exe");
    const auto start = std::chrono::steady_clock::now();

    const auto notifications = Download(2, url, dir / "package.exe");

    // The lower bound on elapsed time shows the attempts are spaced apart instead of sent back to
    // back.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    // Exactly two notifications arrive; the second is the failure 1004, carrying the result as its
    // value and the platform call's name as its text.
    ASSERT_EQ(notifications.size(), 2u);
    EXPECT_EQ(notifications[1].code, 1004);
    EXPECT_EQ(notifications[1].value, c.value);
    EXPECT_EQ(notifications[1].text, L"URLDownloadToFile");
    EXPECT_FALSE(std::filesystem::exists(dir / "package.exe"));
    if (!c.refused) {
      const auto log = server.RequestLog();
      // Each of the three attempts reaches the server once, with the target escaped as UrlEscape
      // does it.
      ASSERT_EQ(log.size(), 3u);
      for (const auto& r : log) EXPECT_EQ(r.target, "/missing/a+b%E5%AE%89.exe");
    }
  }
}

// The owner may start again once a run has ended (a retry after 1004): every start is a run of its
// own, begun only after the previous one has ended.
TEST(CWinDownloader, EveryStartIsARunOfItsOwnAfterThePreviousOne) {
  struct Case {
    const char* name;
    bool failFirstRun;  // the server fails the first run's three attempts
    bool local;         // a "file:///" URL, taken as it is
    std::vector<int32_t> outline;
  };
  for (const Case& c : {Case{"retry after a failed run", true, false, {1001, 1004, 1001, 1003}},
                        Case{"two starts in a row", false, true, {1001, 1003, 1001, 1003}}}) {
    SCOPED_TRACE(c.name);
    PackageSite site(300'000);
    // failFirst = 3 fails only the first run's three attempts, so the second run succeeds on its
    // first request: 3 + 1 = 4 package requests, checked below.
    if (c.failFirstRun) site.server->SetFault(site.package.targetPath, {.failFirst = 3});
    const std::string url = c.local ? TestSupport::FileUrl(site.source) : site.Url();
    Owner owner;
    CWinDownloader downloader(owner.Callback(), Wide(url), site.Destination().wstring());
    downloader.StartDownload();
    // Waiting for the first end makes the second start a retry; in the local case the second start
    // comes at once and its run must still follow the first one.
    if (c.failFirstRun) {
      ASSERT_TRUE(owner.WaitForEnd());  // the owner retries once it has the failure
    }
    downloader.StartDownload();
    ASSERT_TRUE(owner.WaitForEnds(2));
    EXPECT_EQ(owner.Outline(), c.outline);
    EXPECT_EQ(site.DestinationMd5(), site.package.md5);
    // A file URL sends no request to the server, so package requests are counted only for the HTTP
    // case.
    if (!c.local) {
      EXPECT_EQ(site.PackageGets().size(), 4u);
    }
  }
}

// The platform call on its own: results, and nothing at the destination unless it succeeded.
class CountingCallback : public Platform::IBindStatusCallback {
 public:
  // With abortAfter -1 every OnProgress returns kS_OK; with n at 0 or above the first n calls
  // succeed and each later one aborts, e.g. n = 2 lets calls 1 and 2 through and aborts on the
  // 3rd.
  explicit CountingCallback(int abortAfter = -1) : abortAfter_(abortAfter) {}
  Platform::HResult OnStartBinding(uint32_t, void*) override { return Platform::kE_NOTIMPL; }
  Platform::HResult GetPriority(int32_t*) override { return Platform::kE_NOTIMPL; }
  Platform::HResult OnLowResource(uint32_t) override { return Platform::kE_NOTIMPL; }
  Platform::HResult OnProgress(uint32_t progress, uint32_t maximum, uint32_t, const wchar_t*) override {
    // last changes only when a maximum is known, so a final 1.0 shows the whole body was reported
    // as progress.
    if (maximum) last = static_cast<double>(progress) / maximum;
    return abortAfter_ >= 0 && ++calls > abortAfter_ ? Platform::kE_ABORT : Platform::kS_OK;
  }
  Platform::HResult OnStopBinding(Platform::HResult result, const wchar_t*) override {
    stopped = result;
    return Platform::kE_NOTIMPL;
  }
  Platform::HResult GetBindInfo(uint32_t*, Platform::BindInfo*) override { return Platform::kE_NOTIMPL; }

  int calls = 0;
  double last = -1;
  // Records the result passed to OnStopBinding, which each case expects to equal what
  // UrlDownloadToFile returned.
  Platform::HResult stopped = 1;

 private:
  int abortAfter_;
};

TEST(UrlDownloadToFile, ResultsAndWhatReachesTheDestination) {
  PackageSite site(2 << 20);
  // Only this path is given the 500 status, so the other cases get the server's normal answers.
  site.server->SetFault("/software/500", {.status = 500});
  struct Case {
    const char* name;
    std::string url;
    int abortAfter;
    Platform::HResult result;
  };
  const std::vector<Case> cases{
      {"success", site.Url(), -1, Platform::kS_OK},
      {"not found", site.server->Url("/nothing"), -1, Platform::kINET_E_RESOURCE_NOT_FOUND},
      {"server error", site.server->Url("/software/500"), -1, Platform::kINET_E_DOWNLOAD_FAILURE},
      {"aborted", site.server->Url(site.package.targetPath), 2, Platform::kE_ABORT},
      {"refused", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", -1, Platform::kINET_E_CANNOT_CONNECT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last case.
    if (c.result == Platform::kINET_E_CANNOT_CONNECT && TestSupport::RunningUnderWine()) GTEST_SKIP() << kWineRefusal;
    TestSupport::TempDir dir;
    const std::filesystem::path destination = dir / "package.exe";
    CountingCallback callback(c.abortAfter);
    EXPECT_EQ(Platform::UrlDownloadToFile(nullptr, Wide(c.url), destination.wstring(), 0, &callback), c.result);
    EXPECT_EQ(callback.stopped, c.result);
    if (c.result == Platform::kS_OK) {
      EXPECT_EQ(FileMd5(destination), site.package.md5);
      EXPECT_EQ(callback.last, 1.0);
    } else {
      EXPECT_FALSE(std::filesystem::exists(destination));
    }
    // After success the directory must hold exactly the package and after a failure nothing, so
    // any temporary or partial file written during the transfer breaks this check.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), c.result == 0 ? 1 : 0)
        << "a temporary file was left behind";
  }
}

}  // namespace
