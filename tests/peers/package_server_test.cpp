// The package server and the nginx configuration, driven with libcurl: redirects, byte ranges,
// HEAD, every fault switch, the request log, publishing and a clean stop.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/peers/http_fetch.h"
#include "tests/support/peers.h"

namespace {

using namespace TestSupport;
using namespace std::chrono_literals;

// The published file is expected to hold PatternByte(offset) at every offset, so any answer can be
// checked against Pattern. Its size makes 300000 the last valid byte index, which the range cases
// below rely on.
constexpr uint64_t kPackageSize = 300001;
const std::string kFileName = "Quorvane setup.exe";
// The space in the file name appears percent-encoded in redirect locations, digest paths and
// logged targets.
const std::string kEncodedName = "Quorvane%20setup.exe";

// Builds the bytes expected from offset `first` on, so that any slice of the file can be compared
// exactly. A count of zero gives an empty string, which is what refused ranges are compared with.
std::string Pattern(uint64_t first, uint64_t count) {
  std::string bytes;
  for (uint64_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>(PatternByte(first + i)));
  return bytes;
}

// A published package in a publish folder of its own.
struct PublishFolder {
  // Members are initialised in declaration order: `root` is derived from `dir`, and `package` is
  // filled in the constructor after both exist.
  TempDir dir{"qv-packages"};
  std::filesystem::path root = dir / "publish";
  PublishedPackage package;

  PublishFolder() {
    // The source file stays beside the publish root, not inside it, so a request for
    // "/../package.bin" names a real file outside the served folder.
    MakeTestFile(dir / "package.bin", kPackageSize);
    package = PublishPackage(dir / "package.bin", "387", root, {.fileName = kFileName});
  }
};

// What a contract test needs from a server: the package server or nginx.
class ServerUnderTest {
 public:
  // Virtual so that destroying the unique_ptr also destroys the concrete Running<Server> and the
  // server it owns.
  virtual ~ServerUnderTest() = default;
  virtual std::string Url(std::string_view path) const = 0;
};

// Adapts any server type that can be constructed from a publish root and has Url(path) to the
// common interface, so one fixture drives both servers without them sharing a base class.
template <typename Server>
class Running : public ServerUnderTest {
 public:
  explicit Running(const std::filesystem::path& root) : server_(root) {}
  std::string Url(std::string_view path) const override { return server_.Url(path); }

 private:
  Server server_;
};

using ServerFactory = std::unique_ptr<ServerUnderTest> (*)(const std::filesystem::path&);

// `name` becomes the suffix of each parameterised test name, through the generator passed to
// INSTANTIATE_TEST_SUITE_P.
struct ServerKind {
  const char* name;
  ServerFactory start;
};

class PackageContractTest : public ::testing::TestWithParam<ServerKind> {
 protected:
  PublishFolder folder;
  // `folder` is declared first, so the publish root and its map exist before the parameter's
  // factory starts the server on them.
  std::unique_ptr<ServerUnderTest> server = GetParam().start(folder.root);
};

TEST_P(PackageContractTest, RedirectsThePublishedIdToTheDigestPathAndServesTheFile) {
  // A HEAD request that does not follow redirects exposes the 302 itself, so its Location can be
  // checked before any body is fetched.
  const FetchResult head = Fetch(server->Url("/software/387"), {.method = "HEAD", .follow = false});
  EXPECT_EQ(head.status, 302);
  EXPECT_TRUE(head.Header("location").ends_with("/" + folder.package.md5 + "/" + kEncodedName))
      << head.Header("location");
  // Checks that the digest segment of the redirect is the real MD5 of the file, not just whatever
  // PublishPackage reported.
  EXPECT_EQ(folder.package.md5, FileMd5(folder.dir / "package.bin"));

  const FetchResult get = Fetch(server->Url("/software/387"));
  EXPECT_EQ(get.code, CURLE_OK);
  EXPECT_EQ(get.status, 200);
  // Following the redirect takes exactly one hop, from the published id to the digest path.
  EXPECT_EQ(get.redirects, 1);
  EXPECT_TRUE(get.effectiveUrl.ends_with(folder.package.targetPath)) << get.effectiveUrl;
  EXPECT_EQ(get.body, Pattern(0, kPackageSize));
  EXPECT_EQ(get.contentLength, static_cast<curl_off_t>(kPackageSize));

  // An id that was never published gets 404 rather than a redirect.
  EXPECT_EQ(Fetch(server->Url("/software/388")).status, 404);
}

TEST_P(PackageContractTest, HeadAnnouncesTheLengthAndTheBodyIsNeverEncoded) {
  const FetchResult head = Fetch(server->Url(folder.package.targetPath), {.method = "HEAD"});
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.Header("content-length"), std::to_string(kPackageSize));
  EXPECT_TRUE(head.body.empty());

  // gzip is offered on purpose; the package must still arrive unencoded, with its raw byte count.
  const FetchResult get =
      Fetch(server->Url(folder.package.targetPath), {.acceptEncoding = "gzip, deflate"});
  EXPECT_EQ(get.Header("content-encoding"), "");
  EXPECT_EQ(get.body.size(), kPackageSize);
}

struct RangeCase {
  const char* name;
  std::string range;
  long status;
  // `first` and `count` describe the expected body and only matter for 206 answers.
  uint64_t first;  // of the expected body
  uint64_t count;
};

TEST_P(PackageContractTest, AnswersByteRangesWithExactlyTheRequestedBytes) {
  // Size 300001 traced: "299000-" gives 300001 − 299000 = 1001 bytes; "299990-999999999" is
  // clamped at byte 300000, giving 11 bytes; a first byte at 300001 or later is unsatisfiable and
  // gets 416.
  const RangeCase cases[] = {
      {"first byte", "0-0", 206, 0, 1},
      {"middle", "150000-150999", 206, 150000, 1000},
      {"last byte", "300000-300000", 206, 300000, 1},
      {"from an offset on", "299000-", 206, 299000, 1001},
      {"last byte beyond the end", "299990-999999999", 206, 299990, 11},
      {"first byte at the end", "300001-", 416, 0, 0},
      {"first byte beyond the end", "999999-1000000", 416, 0, 0},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FetchResult got = Fetch(server->Url(folder.package.targetPath), {.range = c.range});
    EXPECT_EQ(got.status, c.status);
    if (c.status == 206) {
      EXPECT_EQ(got.body, Pattern(c.first, c.count));
      // The expected header is rebuilt from the case, e.g. "middle" gives "bytes
      // 150000-150999/300001".
      EXPECT_EQ(got.Header("content-range"), "bytes " + std::to_string(c.first) + "-" +
                                                 std::to_string(c.first + c.count - 1) + "/" +
                                                 std::to_string(kPackageSize));
    } else {
      EXPECT_EQ(got.Header("content-range"), "bytes */" + std::to_string(kPackageSize));
    }
  }
}

// The same contract cases run once against the test package server and once against nginx, under
// the names "PackageServer" and "Nginx".
INSTANTIATE_TEST_SUITE_P(
    Servers, PackageContractTest,
    ::testing::Values(
        ServerKind{"PackageServer",
                   [](const std::filesystem::path& root) -> std::unique_ptr<ServerUnderTest> {
                     return std::make_unique<Running<PackageServer>>(root);
                   }},
        ServerKind{"Nginx",
                   [](const std::filesystem::path& root) -> std::unique_ptr<ServerUnderTest> {
                     return std::make_unique<Running<NginxPackageServer>>(root);
                   }}),
    [](const ::testing::TestParamInfo<ServerKind>& info) { return std::string(info.param.name); });

class PackageServerTest : public ::testing::Test {
 protected:
  PublishFolder folder;
  PackageServer server{folder.root};
  // Relies on declaration order: `server` needs `folder.root`, and `fileUrl` needs the running
  // `server`.
  std::string fileUrl = server.Url(folder.package.targetPath);
};

// Body comparison covers refusals as well: Pattern(0, 0) is empty, so a 416 answer must carry no
// file bytes. "-10" is a suffix range and gives bytes 299991 to 300000.
TEST_F(PackageServerTest, NeverAnswersOtherBytesThanARangeAsks) {
  // Malformed ranges are refused; several ranges are answered with the whole body, as HTTP allows.
  const RangeCase cases[] = {
      {"last before first", "5-2", 416, 0, 0},
      {"not numbers", "x-y", 416, 0, 0},
      {"several ranges", "0-1,5-6", 200, 0, kPackageSize},
      {"suffix", "-10", 206, kPackageSize - 10, 10},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FetchResult got = Fetch(fileUrl, {.range = c.range});
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.body, Pattern(c.first, c.count));
  }
}

TEST_F(PackageServerTest, ServesOffsetsBeyondFourGibibytesOfASparseFile) {
  // 5 GiB + 7 bytes, so offsets do not fit in 32 bits.
  const uint64_t size = (5ull << 30) + 7;  // beyond 32-bit sizes and offsets
  std::filesystem::create_directories(folder.root / "big");
  MakeTestFile(folder.root / "big" / "package.exe", size, FileFill::Sparse);
  const std::string url = server.Url("/big/package.exe");

  EXPECT_EQ(Fetch(url, {.method = "HEAD"}).Header("content-length"), std::to_string(size));
  const FetchResult tail = Fetch(url, {.range = std::to_string(size - 3) + "-"});
  EXPECT_EQ(tail.status, 206);
  // The tail must hold pattern bytes at offsets above 5 GiB.
  EXPECT_EQ(tail.body, Pattern(size - 3, 3));
  // 3221225472 is 3 · 2^30. The test expects the sparse fill to read as zeros there, so a wrong
  // 64-bit offset would show up as the wrong bytes.
  const FetchResult middle = Fetch(url, {.range = "3221225472-3221225475"});
  EXPECT_EQ(middle.body, std::string(4, '\0'));
}

// Each path tries a different way out: a plain dot-dot, a percent-encoded dot-dot, a symlink from
// inside the root to a file outside it, the publish map itself, and the root. All must give 404
// without leaking the file's content.
TEST_F(PackageServerTest, ServesNothingOutsideThePublishFolder) {
  TempDir outside;
  WriteFileBytes(outside / "secret", "secret");
  std::filesystem::create_symlink(outside / "secret", folder.root / "link");
  for (const char* path : {"/../package.bin", "/%2e%2e/package.bin", "/link", "/packages.map/", "/"}) {
    SCOPED_TRACE(path);
    const FetchResult got = Fetch(server.Url(path));
    EXPECT_EQ(got.status, 404);
    EXPECT_EQ(got.body.find("secret"), std::string::npos);
  }
}

struct FaultCase {
  const char* name;
  PackageFault fault;
  FetchOptions request;
  CURLcode code;
  long status;
  uint64_t bodySize;
  // The fault name the server writes into the request log for this request.
  const char* loggedFault;
};

TEST_F(PackageServerTest, CommitsEachFaultOnTheFaultedPathOnly) {
  // The "status" cases come with a 4-byte body; "drop" cuts the body after `dropAfter` bytes, so
  // curl reports a partial file; "stall" pauses 300 ms and then completes.
  const FaultCase cases[] = {
      {"status 404", {.status = 404}, {}, CURLE_OK, 404, 4, "status"},
      {"status 500", {.status = 500}, {}, CURLE_OK, 500, 4, "status"},
      {"status 201 keeps the body", {.status = 201}, {}, CURLE_OK, 201, kPackageSize, "status"},
      {"status 416", {.status = 416}, {.range = "0-9"}, CURLE_OK, 416, 4, "status"},
      {"drop after 1000 bytes", {.dropAfter = 1000}, {}, CURLE_PARTIAL_FILE, 200, 1000, "drop"},
      {"drop inside a range", {.dropAfter = 10}, {.range = "100-199"}, CURLE_PARTIAL_FILE, 206, 10, "drop"},
      {"drop before the body", {.dropAfter = 0}, {}, CURLE_PARTIAL_FILE, 200, 0, "drop"},
      {"ignore Range", {.ignoreRange = true}, {.range = "10-19"}, CURLE_OK, 200, kPackageSize, "ignore_range"},
      {"no Content-Length", {.noLength = true}, {}, CURLE_OK, 200, kPackageSize, "no_length"},
      {"stall released after a pause", {.stallAfter = 5000, .stallMs = 300}, {}, CURLE_OK, 200, kPackageSize, "stall"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset clears faults and the request log, so each case starts with an empty log and the log
    // size check below holds per case.
    server.Reset();
    server.SetFault(folder.package.targetPath, c.fault);
    // The file URL is fetched directly, so the faulted path is the first request and the redirect
    // is the second.
    const FetchResult got = Fetch(fileUrl, c.request);
    EXPECT_LT(got.elapsed, 3s);  // a body without a length ends with the connection, at once
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.body.size(), c.bodySize);
    // Content is compared only for whole bodies and cut bodies; error bodies are not file bytes.
    // Range cases start at offset 100 unless the fault ignores Range, as in "ignore Range", which
    // starts at 0.
    if (got.body.size() == kPackageSize || c.code == CURLE_PARTIAL_FILE) {
      EXPECT_EQ(got.body, Pattern(c.request.range.empty() || c.fault.ignoreRange ? 0 : 100, got.body.size()));
    }
    // The redirect path is not faulted.
    EXPECT_EQ(Fetch(server.Url("/software/387"), {.follow = false}).status, 302);

    const std::vector<ServedRequest> log = server.RequestLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].target, "/" + folder.package.md5 + "/" + kEncodedName);
    EXPECT_EQ(log[0].range, c.request.range.empty() ? "" : "bytes=" + c.request.range);
    EXPECT_EQ(log[0].status, c.status);
    EXPECT_EQ(log[0].faults, c.loggedFault);
    // `sent` is checked only for answers that carry file bytes.
    if (c.status < 300) {
      EXPECT_EQ(log[0].sent, c.bodySize);
    }
    EXPECT_EQ(log[1].faults, "");
  }
  // Checked separately that the no_length fault really omits the header, not just that the body
  // size came out right.
  const FetchResult unlengthed = [&] {
    server.SetFault(folder.package.targetPath, {.noLength = true});
    return Fetch(fileUrl);
  }();
  EXPECT_EQ(unlengthed.Header("content-length"), "");
}

TEST_F(PackageServerTest, ShortAnswersNameTheBytesTheyCarry) {
  struct ShortCase {
    const char* name;
    std::string range;
    std::string contentRange;  // of the answer; "" for a whole body
    uint64_t first, count;
  };
  // A short answer caps the body at 1000 bytes and always answers 206, even without a Range
  // header. "100-" becomes bytes 100 to 1099; a range already under the cap is left unchanged.
  const ShortCase cases[] = {
      {"range longer than the limit", "100-", "bytes 100-1099/300001", 100, 1000},
      {"no Range: from byte 0", "", "bytes 0-999/300001", 0, 1000},
      {"range within the limit", "100-199", "bytes 100-199/300001", 100, 100},
  };
  server.SetFault(folder.package.targetPath, {.shortAnswer = 1000});
  for (const ShortCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FetchResult got = Fetch(fileUrl, {.range = c.range});
    EXPECT_EQ(got.code, CURLE_OK);
    EXPECT_EQ(got.status, 206);
    EXPECT_EQ(got.Header("content-range"), c.contentRange);
    EXPECT_EQ(got.body, Pattern(c.first, c.count));
  }
  // HEAD still announces the whole file.
  EXPECT_EQ(Fetch(fileUrl, {.method = "HEAD"}).Header("content-length"), std::to_string(kPackageSize));
}

TEST_F(PackageServerTest, DropCountCutsOnlyTheFirstBodiesAndHeadLengthOnlyChangesHead) {
  // HEAD is counted neither for `dropCount` nor as a body, so the two cut bodies are the first two
  // GETs and the third GET arrives whole.
  server.SetFault(folder.package.targetPath, {.dropAfter = 1000, .dropCount = 2, .headLength = 5});
  // HEAD requests carry no body and are not counted.
  EXPECT_EQ(Fetch(fileUrl, {.method = "HEAD"}).Header("content-length"), "5");
  std::vector<uint64_t> sizes;
  for (int i = 0; i < 3; ++i) sizes.push_back(Fetch(fileUrl).body.size());
  EXPECT_EQ(sizes, (std::vector<uint64_t>{1000, 1000, kPackageSize}));
  const std::vector<ServedRequest> log = server.RequestLog();
  // One HEAD plus three GETs gives four log entries; the last GET carries no fault once the drop
  // count is used up.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].faults, "head_length");
  EXPECT_EQ(log[1].faults, "drop");
  EXPECT_EQ(log[3].faults, "");
}

TEST_F(PackageServerTest, FailsTheFirstRequestsThenSucceeds) {
  // The "*" fault applies to every path: the first two requests get 503, and the third is served
  // normally.
  server.SetFault("*", {.failFirst = 2, .failStatus = 503});
  std::vector<long> statuses;
  for (int i = 0; i < 3; ++i) statuses.push_back(Fetch(fileUrl).status);
  EXPECT_EQ(statuses, (std::vector<long>{503, 503, 200}));

  // A path with faults of its own is not counted against "*".
  server.Reset();
  // No failStatus is given here, and the test expects 500. The redirect path has a fault of its
  // own, so its request does not use up the single "*" failure, and the first file fetch gets it.
  server.SetFault("*", {.failFirst = 1});
  server.SetFault("/software/387", {.redirects = 1});
  EXPECT_EQ(Fetch(server.Url("/software/387"), {.follow = false}).status, 302);
  EXPECT_EQ(Fetch(fileUrl).status, 500);
  EXPECT_EQ(Fetch(fileUrl).status, 200);
}

TEST_F(PackageServerTest, RedirectChainsAddHopsBeforeTheNormalAnswer) {
  server.SetFault("/software/387", {.redirects = 3});
  const FetchResult got = Fetch(server.Url("/software/387"));
  EXPECT_EQ(got.code, CURLE_OK);
  // Three added hops plus the normal redirect to the digest path make four redirects.
  EXPECT_EQ(got.redirects, 4);  // three hops, then the digest path
  EXPECT_TRUE(got.effectiveUrl.ends_with(folder.package.targetPath)) << got.effectiveUrl;
  EXPECT_EQ(got.body.size(), kPackageSize);

  // With a limit of two, curl gives up before reaching the digest path.
  EXPECT_EQ(Fetch(server.Url("/software/387"), {.maxRedirects = 2}).code, CURLE_TOO_MANY_REDIRECTS);

  // A chain on the file keeps its last two segments, digest and name.
  server.SetFault(folder.package.targetPath, {.redirects = 2});
  const FetchResult file = Fetch(fileUrl);
  EXPECT_EQ(file.redirects, 2);
  // The last hop keeps the digest and the name after its "/_hop/0" prefix.
  EXPECT_TRUE(file.effectiveUrl.ends_with("/_hop/0" + folder.package.targetPath)) << file.effectiveUrl;
  EXPECT_EQ(file.body.size(), kPackageSize);
}

TEST_F(PackageServerTest, DigestFaultsChangeTheRedirectButTheFileStillArrives) {
  std::string wrong = folder.package.md5;
  // Changes the last hex digit to another valid lowercase one: 'f' becomes '0', '9' becomes 'a',
  // and any other digit is incremented (e.g. '3' becomes '4').
  wrong.back() = wrong.back() == 'f' ? '0' : static_cast<char>(wrong.back() == '9' ? 'a' : wrong.back() + 1);
  std::string upper = folder.package.md5;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Each digest fault sets the redirect's digest segment: a wrong one, an upper-case one, none
  // ("_nodigest"), or an explicit one. In every case the body must still be the whole file.
  const std::pair<std::string, std::string> cases[] = {
      {"wrong", "/" + wrong + "/" + kEncodedName},
      {"upper", "/" + upper + "/" + kEncodedName},
      {"none", "/_nodigest/" + kEncodedName},
      {"0123456789abcdef0123456789abcdef", "/0123456789abcdef0123456789abcdef/" + kEncodedName},
  };
  for (const auto& [digest, path] : cases) {
    SCOPED_TRACE(digest);
    server.SetFault("/software/387", {.digest = digest});
    const FetchResult got = Fetch(server.Url("/software/387"));
    EXPECT_TRUE(got.effectiveUrl.ends_with(path)) << got.effectiveUrl;
    EXPECT_EQ(got.body, Pattern(0, kPackageSize));
  }
}

TEST_F(PackageServerTest, LimitsTheRateOfEachConnection) {
  // 300001 bytes at 600000 bytes per second takes about 0.5 s, so the lower bound of 400 ms leaves
  // room for timer slack.
  server.SetFault(folder.package.targetPath, {.rate = 600000});  // about half a second for the file
  const FetchResult got = Fetch(fileUrl);
  EXPECT_EQ(got.body.size(), kPackageSize);
  EXPECT_GE(got.elapsed, 400ms);
  EXPECT_LT(got.elapsed, 3s);
}

TEST_F(PackageServerTest, AStallHoldsTheConnectionUntilTheFaultsChange) {
  server.SetFault(folder.package.targetPath, {.stallAfter = 2000});
  // The server sends 2000 bytes and then holds the connection. The 500 ms client timeout ends the
  // fetch with exactly those bytes.
  const FetchResult stalled = Fetch(fileUrl, {.timeoutMs = 500});
  EXPECT_EQ(stalled.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(stalled.body.size(), 2000u);
  EXPECT_EQ(server.RequestLog().at(0).faults, "stall");

  // Clearing the fault lets the next fetch of the same path arrive whole.
  server.ClearFault(folder.package.targetPath);
  EXPECT_EQ(Fetch(fileUrl).body.size(), kPackageSize);
}

TEST(PackageServerStartTest, AppliesFaultsGivenAtStartAndRefusesBadOnes) {
  PublishFolder folder;
  // Faults given at start use query syntax. A malformed digest, an unknown key, or a missing
  // publish root each throw std::runtime_error.
  PackageServer server(folder.root, {"path=*&status=500"});
  EXPECT_EQ(Fetch(server.Url("/software/387")).status, 500);
  EXPECT_THROW(server.SetFault("*", {.digest = "not-a-digest"}), std::runtime_error);
  EXPECT_THROW(PackageServer(folder.root, {"path=*&bogus=1"}), std::runtime_error);
  EXPECT_THROW(PackageServer(folder.dir / "missing"), std::runtime_error);
}

TEST(PackageServerStartTest, StopsPromptlyWithIdleAndStalledConnections) {
  PublishFolder folder;
  PackageServer server(folder.root);
  server.SetFault(folder.package.targetPath, {.stallAfter = 10});
  // This fetch stalls after 10 bytes, with a 20 s timeout. Joining it only after Stop requires the
  // server to end it.
  std::thread stalled([&] { Fetch(server.Url(folder.package.targetPath), {.timeoutMs = 20000}); });
  // Not cleaned up until after Stop, so its connection stays open and idle while the server stops.
  CURL* idle = curl_easy_init();  // keeps its connection open after the answer
  curl_easy_setopt(idle, CURLOPT_URL, server.Url("/software/387").c_str());
  curl_easy_setopt(idle, CURLOPT_NOBODY, 1L);
  curl_easy_perform(idle);
  // Gives both connections time to settle into their stalled and idle states before Stop is timed.
  std::this_thread::sleep_for(100ms);

  const auto started = std::chrono::steady_clock::now();
  // Stop must return 0 within two seconds even with both connections still open.
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  stalled.join();
  curl_easy_cleanup(idle);
}

TEST(PublishTest, RepublishingAnIdReplacesItsEntry) {
  TempDir dir;
  MakeTestFile(dir / "one.exe", 1000);
  WriteFileBytes(dir / "two.exe", "second package");
  const PublishedPackage first = PublishPackage(dir / "one.exe", "387", dir / "publish");
  // A path-shaped id is used as the request path itself, while a bare id like "387" becomes
  // "/software/387".
  PublishPackage(dir / "one.exe", "/download_silent/387", dir / "publish");
  const PublishedPackage second = PublishPackage(dir / "two.exe", "387", dir / "publish");
  EXPECT_EQ(second.requestPath, "/software/387");
  EXPECT_EQ(second.targetPath, "/" + FileMd5(dir / "two.exe") + "/two.exe");
  const std::string map = ReadFileBytes(dir / "publish" / "packages.map");
  // Republishing "387" must drop its old map line pointing at the first digest.
  EXPECT_EQ(map.find("/software/387 /" + first.md5), std::string::npos) << map;

  PackageServer server(dir / "publish");
  EXPECT_EQ(Fetch(server.Url("/software/387")).body, "second package");
  // The other id still points at the first file, so only the republished id's entry was replaced.
  EXPECT_EQ(Fetch(server.Url("/download_silent/387")).body.size(), 1000u);
}

TEST(PublishTest, KeepsLargeFilesSparseAndRefusesBadInput) {
  TempDir dir;
  MakeTestFile(dir / "big.exe", 3ull << 30, FileFill::Sparse);
  // A digest is supplied instead of computed, and becomes the folder name of the published copy.
  const PublishedPackage big =
      PublishPackage(dir / "big.exe", "1", dir / "publish", {.md5 = "0123456789abcdef0123456789abcdef"});
  struct stat info {};
  ASSERT_EQ(stat((dir / "publish" / big.md5 / "big.exe").c_str(), &info), 0);
  EXPECT_EQ(static_cast<uint64_t>(info.st_size), 3ull << 30);
  // st_blocks counts 512-byte units: under 1 MiB allocated for a 3 GiB copy shows that the copy
  // stayed sparse.
  EXPECT_LT(static_cast<uint64_t>(info.st_blocks) * 512, 1ull << 20);

  EXPECT_THROW(PublishPackage(dir / "missing.exe", "2", dir / "publish"), std::runtime_error);
  // An id containing ".." is refused, as are a missing source file and a digest that is not well
  // formed.
  EXPECT_THROW(PublishPackage(dir / "big.exe", "../2", dir / "publish", {.md5 = big.md5}), std::runtime_error);
  EXPECT_THROW(PublishPackage(dir / "big.exe", "2", dir / "publish", {.md5 = "ABC"}), std::runtime_error);
}

}  // namespace
