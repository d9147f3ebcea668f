// What every downloader promises its owner, checked against the package server on loopback.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "download/curl_downloader.h"
#include "download/downloader_factory.h"
#include "download/mt_curl_downloader.h"
#include "download/win_downloader.h"
#include "platform/codepage.h"
#include "tests/download/download_harness.h"

namespace {

using namespace DownloadTest;
using TestSupport::FileMd5;
using TestSupport::PackageFault;

// One downloader kind: `type` is what CreateDownloader receives, `name` becomes the gtest
// parameter name, and `text` is what the final success notification must carry.
struct Kind {
  int32_t type;
  const char* name;
  const wchar_t* text;  // sent with 1003
};

const Kind kSingleStream{1, "single_stream", L"LibCurl"};
const Kind kSystem{2, "system", L"URLDownloadToFile"};
const Kind kSegmented{3, "segmented", L"LibCurl"};

std::string KindName(const testing::TestParamInfo<Kind>& info) { return info.param.name; }

class EveryDownloader : public testing::TestWithParam<Kind> {};

// A 3 MiB package served at 2.5 MB/s takes about a second, which leaves time for progress
// notifications before the end.
TEST_P(EveryDownloader, CleanDownloadIsByteIdenticalAndFollowsTheContract) {
  PackageSite site(3 << 20);
  // Slow enough for a few progress reports.
  site.server->SetFault(site.package.targetPath, {.rate = 2'500'000});
  // Stale content at the destination must be replaced, so the final digest check also proves that
  // the old file was not kept or appended to.
  TestSupport::WriteFileBytes(site.Destination(), "an older package");

  const auto notifications = Download(GetParam().type, site.Url(), site.Destination());

  ASSERT_FALSE(notifications.empty());
  EXPECT_EQ(notifications.back().code, DownloadCode::kSucceeded);
  // A success carries value 0.0 and the kind's text, as in the Kind table.
  EXPECT_EQ(notifications.back().value, 0.0);
  EXPECT_EQ(notifications.back().text, GetParam().text);
  int progress = 0;
  for (const Notification& n : notifications) {
    // kNotice is how a libcurl downloader reports a missing or mismatched digest; here the digest
    // is present and correct, so none may appear.
    EXPECT_NE(n.code, DownloadCode::kNotice) << "the digest is in the final URL";
    if (n.code == DownloadCode::kProgress) ++progress;
  }
  // At least one progress report shows that the rate limit worked and the downloader reports while
  // it transfers.
  EXPECT_GT(progress, 0);
  EXPECT_EQ(FileMd5(site.Destination()), site.package.md5);
}

// At 200,000 bytes per second a 4 MiB package takes about 20 seconds, so the reset below lands in
// the middle of the transfer.
TEST_P(EveryDownloader, DestructionDuringTransferReturnsPromptlyAndReportsNothingMore) {
  PackageSite site(4 << 20);
  site.server->SetFault(site.package.targetPath, {.rate = 200'000});
  const std::filesystem::path destination = site.Destination();

  Owner owner;
  auto downloader = CreateDownloader(GetParam().type, owner.Callback(), Platform::Utf8ToWide(site.Url()),
                                     Platform::AnsiToWide(destination.string()));
  owner.Attach(downloader.get());
  downloader->StartDownload();
  // Waiting for the first progress report ensures the transfer has begun before destruction.
  ASSERT_TRUE(owner.WaitFor(DownloadCode::kProgress));

  const size_t before = owner.Count();
  const auto start = std::chrono::steady_clock::now();
  // Destroying the downloader mid-transfer must stop it within 2 seconds and must not call the
  // owner's callback again.
  downloader.reset();
  const auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_LT(elapsed, std::chrono::seconds(2));
  EXPECT_EQ(owner.Count(), before) << "notified while being destroyed";
  // Partial data is never moved to the destination name.
  EXPECT_FALSE(std::filesystem::exists(destination));
  // The part files stay; the next downloader for the same destination discards them.
  const std::filesystem::path part =
      GetParam().type == 1 ? std::filesystem::path(destination.string() + ".part")
      : GetParam().type == 3 ? std::filesystem::path(CMTCurlDownloader::partFilePath(destination.wstring(), 0))
                             : std::filesystem::path();
  if (!part.empty()) {
    EXPECT_TRUE(std::filesystem::exists(part));
    // Only constructing a downloader for the same destination, never started, must remove the
    // leftover part file.
    auto next = CreateDownloader(GetParam().type, owner.Callback(), L"http://127.0.0.1:9/", destination.wstring());
    EXPECT_FALSE(std::filesystem::exists(part));
  }
}

// With an empty destination a run is only 1001 followed by 1004; the failure here carries value
// 1.0 and empty text, unlike the digest failures below (0.0, "LibCurl").
TEST_P(EveryDownloader, EmptyDestinationEndsTheRunWithOneFailure) {
  const auto notifications = Download(GetParam().type, "http://127.0.0.1:9/software/387", "");
  ASSERT_EQ(notifications.size(), 2u);
  EXPECT_EQ(notifications[1].code, DownloadCode::kFailed);
  EXPECT_EQ(notifications[1].value, 1.0);
  EXPECT_EQ(notifications[1].text, L"");
}

TEST_P(EveryDownloader, LocalFileUrlIsCopiedUnverified) {
  TestSupport::TempDir dir;
  const std::filesystem::path source = dir / "local_package.exe";
  // An odd size, 1 MiB plus 4097 bytes, so the copy cannot pass by matching whole blocks only.
  TestSupport::MakeTestFile(source, (1 << 20) + 4097);
  const std::filesystem::path destination = dir / "copy.exe";

  const auto notifications = Download(GetParam().type, TestSupport::FileUrl(source), destination);

  std::vector<std::wstring> notices;
  for (const Notification& n : notifications)
    if (n.code == DownloadCode::kNotice) notices.push_back(n.text);
  // A file URL has no digest segment, so the two libcurl downloaders each send one notice saying
  // the URL digest could not be got, while the system downloader sends none; all three still
  // succeed.
  const std::vector<std::wstring> expected =
      GetParam().type == 1   ? std::vector<std::wstring>{Wide("curl获取url-md5失败")}
      : GetParam().type == 3 ? std::vector<std::wstring>{Wide("mtcurl获取url-md5失败")}
                             : std::vector<std::wstring>{};
  EXPECT_EQ(notices, expected);
  EXPECT_EQ(notifications.back().code, DownloadCode::kSucceeded);
  EXPECT_EQ(FileMd5(destination), FileMd5(source));
}

INSTANTIATE_TEST_SUITE_P(Downloaders, EveryDownloader, testing::Values(kSingleStream, kSystem, kSegmented), KindName);

// The two libcurl downloaders take the expected digest from the final URL.
struct DigestCase {
  const char* name;
  Kind kind;
  const char* digest;  // the package server's digest fault
  std::vector<int32_t> outline;
  const char* notice;  // text of every 1006
};

class DigestFromFinalUrl : public testing::TestWithParam<DigestCase> {};

TEST_P(DigestFromFinalUrl, DecidesBetweenSuccessRetryAndFailure) {
  const DigestCase& c = GetParam();
  PackageSite site(2 << 20);
  // The digest fault changes the digest named in the redirect: "wrong" gives another value,
  // "upper" the true one in upper case, and "none" leaves no digest.
  site.server->SetFault(site.package.requestPath, {.digest = c.digest});

  const auto notifications = Download(c.kind.type, site.Url(), site.Destination());

  std::vector<int32_t> outline;
  for (const Notification& n : notifications) {
    if (n.code == DownloadCode::kProgress) continue;
    // Progress is left out so that the outline does not depend on timing.
    outline.push_back(n.code);
    if (n.code == DownloadCode::kNotice) {
      EXPECT_EQ(n.text, Wide(c.notice));
    }
    // Both the retry and the final failure carry value 0.0 and the text "LibCurl".
    if (n.code == DownloadCode::kFailed || n.code == DownloadCode::kRetry) {
      EXPECT_EQ(n.value, 0.0);
      EXPECT_EQ(n.text, L"LibCurl");
    }
  }
  EXPECT_EQ(outline, c.outline);
  const auto gets = site.PackageGets();
  if (notifications.back().code == DownloadCode::kSucceeded) {
    EXPECT_EQ(FileMd5(site.Destination()), site.package.md5);
  } else {
    // The retry fetched the whole file again, from byte 0.
    ASSERT_EQ(gets.size(), 2u);
    // With 2 << 20 bytes the whole file is bytes 0 to 2097151, so a retry that resumed would show
    // a different start.
    for (const auto& get : gets) EXPECT_TRUE(get.range.empty() || get.range == "bytes=0-2097151") << get.range;
  }
}

// A digest mismatch ends the first run with 1005; the owner restarts it, and the second mismatch
// ends with 1004. The "upper" cases share this outline, so the comparison is case-sensitive.
const std::vector<int32_t> kMismatchTwice{1001, 1006, 1005, 1001, 1006, 1004};
// Without a digest, the download is reported by a notice and then succeeds.
const std::vector<int32_t> kUnverified{1001, 1006, 1003};

INSTANTIATE_TEST_SUITE_P(
    LibCurlDownloaders, DigestFromFinalUrl,
    testing::Values(DigestCase{"single_wrong", kSingleStream, "wrong", kMismatchTwice, "curl文件md5校验失败"},
                    DigestCase{"single_upper_case", kSingleStream, "upper", kMismatchTwice, "curl文件md5校验失败"},
                    DigestCase{"single_none", kSingleStream, "none", kUnverified, "curl获取url-md5失败"},
                    DigestCase{"segmented_wrong", kSegmented, "wrong", kMismatchTwice, "mtcurl文件md5校验失败"},
                    DigestCase{"segmented_upper_case", kSegmented, "upper", kMismatchTwice, "mtcurl文件md5校验失败"},
                    DigestCase{"segmented_none", kSegmented, "none", kUnverified, "mtcurl获取url-md5失败"}),
    [](const testing::TestParamInfo<DigestCase>& info) { return std::string(info.param.name); });

// A server that answers with fewer bytes than a range asks for, naming them in a shorter
// Content-Range: each short answer is a cut attempt, charged to the budget and resumed where it
// stopped; the file is complete only when it holds the probed length, digest or not.
struct ShortAnswerCase {
  const char* name;
  Kind kind;
  uint64_t limit;      // bytes per answer
  const char* digest;  // the package server's digest fault ("" for the true digest)
  std::vector<std::string> ranges;  // what the server saw; empty: only `gets` is checked
  size_t gets;
  int32_t end;
  double value;  // of the last notification
};

class ShortAnswers : public testing::TestWithParam<ShortAnswerCase> {};

TEST_P(ShortAnswers, AreResumedUntilTheFileHoldsTheProbedLength) {
  const ShortAnswerCase& c = GetParam();
  // 3,000,000 bytes with answers cut at 1,000,000 take exactly three GETs, matching the three
  // ranges below.
  PackageSite site(3'000'000);
  // "*" applies the cut to every path, because a digest fault moves the file to another folder.
  site.server->SetFault("*", {.shortAnswer = c.limit});  // the file under whatever digest folder
  if (*c.digest) site.server->SetFault(site.package.requestPath, {.digest = c.digest});

  const auto notifications = Download(c.kind.type, site.Url(), site.Destination());

  const auto gets = site.PackageGets();
  EXPECT_EQ(gets.size(), c.gets);
  if (!c.ranges.empty()) {
    EXPECT_EQ(site.Ranges(), c.ranges);
  }
  // Both the final code and its value are fixed per case.
  EXPECT_EQ(notifications.back().code, c.end);
  EXPECT_EQ(notifications.back().value, c.value);
  // A short file is never checked against the digest: it is no download yet.
  for (const Notification& n : notifications) {
    EXPECT_NE(n.text, Wide("curl文件md5校验失败"));
    EXPECT_NE(n.text, Wide("mtcurl文件md5校验失败"));
  }
  // On success the delivered file must hold the package; on failure nothing may be left under the
  // destination name.
  if (c.end == DownloadCode::kSucceeded) {
    EXPECT_EQ(site.DestinationMd5(), site.package.md5);
  } else {
    EXPECT_FALSE(std::filesystem::exists(site.Destination()));
  }
}

// The single-stream downloader asks first without a Range and then resumes with open ranges, while
// the segmented one always names the last byte, 2999999.
const std::vector<std::string> kSingleThirds{"", "bytes=1000000-", "bytes=2000000-"};
const std::vector<std::string> kSegmentThirds{"bytes=0-2999999", "bytes=1000000-2999999", "bytes=2000000-2999999"};

INSTANTIATE_TEST_SUITE_P(
    LibCurlDownloaders, ShortAnswers,
    testing::Values(
        ShortAnswerCase{"single_unverified", kSingleStream, 1'000'000, "none", kSingleThirds, 3, 1003, 0.0},
        ShortAnswerCase{"single_verified", kSingleStream, 1'000'000, "", kSingleThirds, 3, 1003, 0.0},
        // 12 cut attempts spend the budget: 1,200,000 bytes of 3,000,000.
        ShortAnswerCase{"single_budget_spent", kSingleStream, 100'000, "none", {}, 12, 1004, 18.0},
        ShortAnswerCase{"segmented_unverified", kSegmented, 1'000'000, "none", kSegmentThirds, 3, 1003, 0.0},
        ShortAnswerCase{"segmented_verified", kSegmented, 1'000'000, "", kSegmentThirds, 3, 1003, 0.0},
        // 13 cut attempts per run, two runs: at most 2,600,000 bytes of 3,000,000.
        ShortAnswerCase{"segmented_budget_spent", kSegmented, 100'000, "none", {}, 26, 1004, 18.0}),
    [](const testing::TestParamInfo<ShortAnswerCase>& info) { return std::string(info.param.name); });

// Every type other than 2 and 3, including 0, negative values and unknown numbers, gives the
// single-stream downloader.
TEST(CreateDownloader, ChoosesByDownloadType) {
  struct Case {
    int32_t type;
    const char* expected;
  };
  for (const Case& c : {Case{0, "single"}, Case{1, "single"}, Case{2, "system"}, Case{3, "segmented"},
                        Case{4, "single"}, Case{7, "single"}, Case{-1, "single"}}) {
    // A null callback and an empty destination are enough here, since the downloader is only built
    // and never started.
    auto d = CreateDownloader(c.type, nullptr, L"http://127.0.0.1:9/", L"");
    const char* kind = dynamic_cast<CCurlDownloader*>(d.get())     ? "single"
                       : dynamic_cast<CWinDownloader*>(d.get())    ? "system"
                       : dynamic_cast<CMTCurlDownloader*>(d.get()) ? "segmented"
                                                                   : "?";
    EXPECT_STREQ(kind, c.expected) << "DownloadType " << c.type;
  }
}

}  // namespace
