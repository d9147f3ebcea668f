// The download-and-install coordinator against the package server serving the sample package:
// the stage sequences with and without a previous version, the package clean-up, the choice of
// downloader and the wait for a running product.

#include "install/download_installer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/installer_settings.h"
#include "notification_log.h"
#include "platform/file.h"
#include "platform/path.h"
#include "scratch_folder.h"
#include "tests/support/peers.h"
#include "utils/find_process.h"

namespace {

// Name of the private folder, under the temporary folder, where the coordinator puts its copy of
// the previous uninstaller; the tests build the copy's path from it and clear it between cases.
constexpr wchar_t kTempWorkFolder[] = L"~PlenwickTemp.92482B06FB471E17";

// Collapses runs of one repeated code into a single entry, e.g. {1001, 1001, 2002, 2002, 2003}
// gives {1001, 2002, 2003}; a code that comes back after a different one is kept again, so the
// result is not a set.
std::vector<int32_t> Distinct(const std::vector<int32_t>& codes) {
  std::vector<int32_t> out;
  for (int32_t c : codes)
    if (out.empty() || out.back() != c) out.push_back(c);
  return out;
}

// The clean-up follows the notification that calls for it, on the stage's thread.
bool BecomesMissing(const std::wstring& path) {
  // Polls every 10 ms for at most 5 seconds and returns false if the path still exists then, so a
  // test can wait on a clean-up that happens after its notification has arrived.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Platform::PathExists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Number of times code appears anywhere in codes, repeats included.
size_t Count(const std::vector<int32_t>& codes, int32_t code) {
  return static_cast<size_t>(std::count(codes.begin(), codes.end(), code));
}

// Each test gets its own scratch folder, the sample package published as "387" and served by a
// local package server, and the global DownloadType and InsNew settings saved before and restored
// after, since several tests change them.
class CoordinatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary folder must exist before a run, because the coordinator copies the previous
    // uninstaller into a folder below it.
    ASSERT_TRUE(Platform::CreateOneDirectory(folder_ / L"tmp"));
    TestSupport::PublishPackage(TestSupport::SamplePackageProgram(), "387", folder_.native() + "/publish");
    server_ = std::make_unique<TestSupport::PackageServer>(folder_.native() + "/publish");
    url_ = Platform::Utf8ToWide(server_->Url("/software/387"));
    // Settings() is shared by the whole process, so a value left changed here would leak into
    // later tests unless TearDown puts it back.
    savedType_ = Settings().DownloadType;
    savedInsNew_ = Settings().InsNew;
  }
  void TearDown() override {
    Settings().DownloadType = savedType_;
    Settings().InsNew = savedInsNew_;
  }

  // One run to its end, the coordinator destroyed (which waits for every stage): what it sent.
  std::vector<Notification> Run(const std::wstring& installDir, const std::wstring& prevUninstaller = L"") {
    NotificationLog log;
    {
      // The coordinator lives only inside this block: its destructor waits for every stage, so
      // nothing can be added to the log after the block ends.
      CDownloadInstaller coordinator(log.Callback(), L"", L"", L"", true, true, true);
      coordinator.SetParameters(url_, L"", prevUninstaller, installDir, true, true, false, false, L"");
      coordinator.Start();
      // WaitFor returns once any of these codes arrives; in the tests below 2003 ends a successful
      // run, 1004 a failed download and 5004 or 5005 a failed uninstall.
      EXPECT_TRUE(log.WaitFor({2003, 2004, 1004, 5004, 5005}));
      // Checked while the coordinator still exists; the package file is named inside the install
      // folder even when it has already been removed after installing.
      EXPECT_EQ(coordinator.PackagePath(), PathIn(installDir, L"__Package_Quorvane.exe"));
    }
    // Read only after the coordinator is destroyed, so the list is final.
    return log.Entries();
  }

  // Keeps only the codes, in order, dropping each notification's value and text.
  static std::vector<int32_t> Codes(const std::vector<Notification>& sent) {
    std::vector<int32_t> codes;
    for (const Notification& n : sent) codes.push_back(n.code);
    return codes;
  }

  // Declared before the ScopedEnv members, which read folder_.native(); members are built in
  // declaration order, so moving this below them would hand them an unbuilt folder.
  ScratchFolder folder_;
  // The temporary folder (where the uninstaller's copy goes): TMPDIR on POSIX, TMP and TEMP on Windows.
  ScopedEnv tmp_{"TMPDIR", folder_.native() + "/tmp"};
  ScopedEnv tmpWindows_{"TMP", folder_.native() + "/tmp"};
  ScopedEnv temp_{"TEMP", folder_.native() + "/tmp"};
  // The desktop and data folders point into the scratch folder too, so what a run writes there
  // stays inside it and goes with it.
  ScopedEnv desktop_{"XDG_DESKTOP_DIR", folder_.native() + "/desktop"};
  ScopedEnv data_{"XDG_DATA_HOME", folder_.native() + "/data"};
  // Created in SetUp once the publish folder holds the package; the tests reset its request log
  // and set faults on it.
  std::unique_ptr<TestSupport::PackageServer> server_;
  std::wstring url_;
  // Overwritten in SetUp with the current value; the initializer only matters if SetUp stops
  // before reaching it.
  int32_t savedType_ = 1;
  bool savedInsNew_ = false;
};

TEST_F(CoordinatorTest, WithoutAPreviousVersionTheRunBeginsWithTheDownload) {
  // A space in the name and a parent folder that does not exist yet; the run must still create the
  // folder and install into it.
  const std::wstring dir = folder_ / L"new folder/Quorvane";
  const auto sent = Run(dir);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front().code, 1001);
  // Each stage code must first appear in exactly this order; other codes and repeats are ignored
  // by the loop below.
  const std::vector<int32_t> stages = {1001, 1003, 2001, 2002, 2003};
  std::vector<int32_t> seen;
  // Keeps each stage code at its first appearance only, e.g. codes 1001, 1002, 1001, 1003 give
  // 1001, 1003.
  for (int32_t c : Distinct(Codes(sent)))
    if (std::find(stages.begin(), stages.end(), c) != stages.end() && std::find(seen.begin(), seen.end(), c) == seen.end())
      seen.push_back(c);
  EXPECT_EQ(seen, stages);
  // The run must end on exactly {2003, 0, ""}, not merely on code 2003.
  EXPECT_EQ(sent.back(), (Notification{2003, 0, L""}));
  const auto first2002 = std::find_if(sent.begin(), sent.end(), [](const Notification& n) { return n.code == 2002; });
  // The first 2002 must carry the value 0.0 before any later 2002.
  EXPECT_EQ(first2002->value, 0.0);
  EXPECT_TRUE(Platform::IsRegularFile(PathIn(dir, L"Quorvane.exe")));
  EXPECT_FALSE(Platform::PathExists(PathIn(dir, L"__Package_Quorvane.exe"))) << "the package is removed after installing";
}

TEST_F(CoordinatorTest, APreviousVersionIsUninstalledFromACopyFirst) {
  const std::wstring dir = folder_ / L"Quorvane";
  // The first run installs a version, so the second run has a previous uninstaller to remove.
  ASSERT_EQ(Run(dir).back().code, 2003);
  // Where the coordinator is expected to put its copy of the uninstaller; it is still there after
  // the run.
  const std::wstring copy = folder_ / (std::wstring(L"tmp/") + kTempWorkFolder + L"/Quorvane_un_asa.exe");
  const auto sent = Run(dir, PathIn(dir, L"uninst.ep"));
  const std::vector<int32_t> codes = Codes(sent);
  ASSERT_FALSE(codes.empty());
  // With a previous uninstaller the run opens with 5002 instead of 1001.
  EXPECT_EQ(sent.front(), (Notification{5002, 0, L""}));
  const auto success = std::find(codes.begin(), codes.end(), 5003);
  ASSERT_NE(success, codes.end());
  // The code right after the first 5003 must be 1001; any other notification in between fails this
  // check.
  EXPECT_EQ(*(success + 1), 1001) << "the download starts right after the uninstaller's success";
  // Everything before the success verdict is 5002, so no download or install stage begins earlier.
  EXPECT_TRUE(std::all_of(codes.begin(), success, [](int32_t c) { return c == 5002; }));
  EXPECT_EQ(codes.back(), 2003);
  EXPECT_TRUE(Platform::IsRegularFile(copy));
  EXPECT_TRUE(Platform::IsRegularFile(PathIn(dir, L"Quorvane.exe")));
}

TEST_F(CoordinatorTest, AFailedOrMissingUninstallerEndsTheRunBeforeTheDownload) {
  const std::wstring dir = folder_ / L"Quorvane";
  ASSERT_EQ(Run(dir).back().code, 2003);
  // Clears the requests of the first install; the log is not reset between cases, so any download
  // in one case would also fail every later one.
  server_->Reset();
  enum class Setup { None, FileAsTempFolder, RecordedIsFolderWithStaleCopy };
  struct Case {
    const char* name;
    const char* variable;
    const char* value;
    Setup setup;
    Notification last;
  };
  // The variables steer the sample uninstaller: one makes it report failure, the other makes it
  // exit with 3 and no verdict, and that 3 shows up as the last notification's value.
  const Case cases[] = {
      {"uninstaller reports failure", "QV_UNINSTALL_FAIL", "1", Setup::None, {5005, 0, L"安装包卸载失败"}},
      {"uninstaller exits 3 without a verdict", "QV_UNINSTALL_SILENT_EXIT", "3", Setup::None, {5005, 3, L"安装包卸载失败"}},
      {"no private temporary folder for the copy", nullptr, nullptr, Setup::FileAsTempFolder,
       {5004, 1, L"可执行卸载文件不存在"}},
      // The copy of an earlier run would remove the installed version although this run cannot go on.
      {"recorded uninstaller is a folder, an earlier copy is left", nullptr, nullptr,
       Setup::RecordedIsFolderWithStaleCopy, {5004, 1, L"可执行卸载文件不存在"}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ScopedEnv> env;
    // Held only for this iteration, so the variable is gone again before the next case runs.
    if (c.variable) env = std::make_unique<ScopedEnv>(c.variable, c.value);
    const std::wstring temp = folder_ / (std::wstring(L"tmp/") + kTempWorkFolder);
    // Each case starts without a copy or folder left by an earlier case.
    Platform::RemoveTree(temp);
    std::wstring recorded = PathIn(dir, L"uninst.ep");
    if (c.setup == Setup::FileAsTempFolder) {
      // A plain file where the private folder belongs, so the folder for the copy cannot be made.
      ASSERT_TRUE(Platform::WriteFileAtomically(temp, "not a folder"));
    } else if (c.setup == Setup::RecordedIsFolderWithStaleCopy) {
      // The installer's own private folder, as an earlier run left it (one open to others is not used).
      ASSERT_TRUE(Platform::CreatePrivateDirectory(temp));
      // An earlier copy of the real uninstaller, then the recorded uninstaller becomes the install
      // folder itself: the run must stop on the folder and must not fall back to the old copy.
      ASSERT_TRUE(Platform::CopyFileReplace(recorded, PathIn(temp, L"Quorvane_un_asa.exe")));
      recorded = dir;
    }
    const auto sent = Run(dir, recorded);
    ASSERT_FALSE(sent.empty()) << c.name;
    EXPECT_EQ(sent.back(), c.last) << c.name;
    // No 1001 means the download never started.
    EXPECT_EQ(Count(Codes(sent), 1001), 0u) << c.name;
    EXPECT_TRUE(server_->RequestLog().empty()) << c.name << ": nothing was downloaded";
    EXPECT_TRUE(Platform::IsRegularFile(PathIn(dir, L"Quorvane.exe"))) << c.name << ": the installed version stays";
    Platform::RemoveTree(temp);
  }
}

TEST_F(CoordinatorTest, TheDownloadWaitsForTheUninstallerToExit) {
  const std::wstring dir = folder_ / L"Quorvane";
  ASSERT_EQ(Run(dir).back().code, 2003);
  // The uninstaller gives its verdict, keeps working a while (a late failure line included, which
  // must not end the run), and only then exits.
  const std::wstring exited = folder_ / L"uninstaller exited";
  // The sample uninstaller keeps running 700 ms after its verdict, creates the marker file when it
  // exits and prints the late failure lines.
  const ScopedEnv linger("QV_UNINSTALL_LINGER_MS", "700");
  const ScopedEnv marker("QV_UNINSTALL_EXIT_MARKER", Platform::WideToUtf8(exited));
  const ScopedEnv late("QV_UNINSTALL_AFTER_LINES", "Error=late\nState=Fail");
  NotificationLog log;
  bool exitedBeforeDownload = false;
  {
    CDownloadInstaller coordinator(
        [&](int32_t code, double value, const wchar_t* text) {
          // Runs when 1001 is sent, so it records whether the uninstaller had already exited at
          // that moment.
          if (code == 1001) exitedBeforeDownload = Platform::PathExists(exited);
          log.Callback()(code, value, text);
        },
        L"", L"", L"", true, true, true);
    coordinator.SetParameters(url_, L"", PathIn(dir, L"uninst.ep"), dir, true, true, false, false, L"");
    coordinator.Start();
    EXPECT_TRUE(log.WaitFor({2003, 2004, 1004, 5004, 5005}));
  }
  const std::vector<int32_t> codes = log.Codes();
  EXPECT_EQ(Count(codes, 5003), 1u);
  // The late failure lines come after the 5003 verdict and must not turn into a 5005.
  EXPECT_EQ(Count(codes, 5005), 0u) << "a failure after the success verdict is not acted on";
  EXPECT_EQ(Count(codes, 1001), 1u);
  EXPECT_TRUE(exitedBeforeDownload) << "the download began while the uninstaller still ran";
  EXPECT_EQ(codes.back(), 2003);
}

TEST_F(CoordinatorTest, FailedDownloadsRemoveThePackageOfThisAndOfTheEarlierRun) {
  // Every request, whatever its path, is answered 404 while the single-stream downloader is
  // chosen.
  Settings().DownloadType = 1;
  server_->SetFault("*", {.status = 404});
  const std::wstring first = folder_ / L"first";
  const std::wstring second = folder_ / L"second";
  NotificationLog log;
  // One coordinator is started twice without being destroyed, so the second run can clean up what
  // the first left.
  CDownloadInstaller coordinator(log.Callback(), L"", L"", L"", true, true, true);
  coordinator.SetParameters(url_, L"", L"", first, true, true, false, false, L"");
  coordinator.Start();
  ASSERT_TRUE(log.WaitFor({1004}));
  // The clean-up runs on the stage's thread after 1004 is sent, so the test waits for the file to
  // go instead of checking at once.
  EXPECT_TRUE(BecomesMissing(PathIn(first, L"__Package_Quorvane.exe")));

  // Something left at the first path meanwhile goes with the second failure, as the path cleaned last.
  ASSERT_TRUE(Platform::WriteFileAtomically(PathIn(first, L"__Package_Quorvane.exe"), "stale"));
  ASSERT_TRUE(Platform::CreateOneDirectory(second));
  ASSERT_TRUE(Platform::WriteFileAtomically(PathIn(second, L"__Package_Quorvane.exe"), "stale"));
  coordinator.SetParameters(url_, L"", L"", second, true, true, false, false, L"");
  coordinator.Start();
  // The count 2 waits for the second 1004, the one from the run just started.
  ASSERT_TRUE(log.WaitFor({1004}, 2));
  EXPECT_TRUE(BecomesMissing(PathIn(second, L"__Package_Quorvane.exe")));
  EXPECT_TRUE(BecomesMissing(PathIn(first, L"__Package_Quorvane.exe")));
  // Neither failed run ever reached the install stage.
  EXPECT_EQ(Count(log.Codes(), 2001), 0u);
}

TEST_F(CoordinatorTest, ADownloadFailedForGoodLeavesNoSegmentFile) {
  // Resumed answers start at byte 0 again and are cut at the same place: the segmented
  // downloader keeps what it got for its retry until its attempts run out, then fails for good.
  Settings().DownloadType = 3;
  // Each answer is cut after 1 << 20 = 1,048,576 bytes and ignores the requested range, so a
  // resumed request restarts at byte 0 and never gets further.
  server_->SetFault("*", {.dropAfter = 1 << 20, .ignoreRange = true});
  const std::wstring dir = folder_ / L"apps";
  NotificationLog log;
  {
    CDownloadInstaller coordinator(log.Callback(), L"", L"", L"", true, true, true);
    coordinator.SetParameters(url_, L"", L"", dir, true, true, false, false, L"");
    coordinator.Start();
    ASSERT_TRUE(log.WaitFor({1004}));
  }
  // Exactly one 1005 is expected.
  EXPECT_EQ(Count(log.Codes(), 1005), 1u) << "the first failed run was retried, resuming its segment";
  const std::wstring package = PathIn(dir, L"__Package_Quorvane.exe");
  // The package and its possible partial and segment files must all be gone once the download
  // failed for good.
  for (const std::wstring& leftover : {package, package + L".part", package + L"_0", package + L"_1"})
    EXPECT_FALSE(Platform::PathExists(leftover)) << Platform::WideToUtf8(leftover);
}

TEST_F(CoordinatorTest, DownloadTypeChoosesTheDownloader) {
  // The segmented downloader asks for closed byte ranges; the single-stream one never does.
  const std::pair<int32_t, bool> cases[] = {{7, false}, {0, false}, {3, true}};
  for (const auto& [type, segmented] : cases) {
    Settings().DownloadType = type;
    // Clears the log so only this case's requests are inspected.
    server_->Reset();
    const std::wstring dir = folder_ / (L"type" + std::to_wstring(type));
    ASSERT_EQ(Run(dir).back().code, 2003) << type;
    bool closedRange = false;
    for (const TestSupport::ServedRequest& r : server_->RequestLog())
      if (r.range.size() > 7 && r.range.back() != '-') closedRange = true;
    EXPECT_EQ(closedRange, segmented) << "DownloadType " << type;
  }
}

TEST_F(CoordinatorTest, InsNewWaitsForTheRunningProductBeforeUninstalling) {
  const std::wstring dir = folder_ / L"Quorvane";
  ASSERT_EQ(Run(dir).back().code, 2003);
  // The product itself, started from another folder, running for about a second.
  const std::wstring product = folder_ / L"bin/Quorvane.exe";
  ASSERT_TRUE(Platform::CreateOneDirectory(folder_ / L"bin"));
  // A copy of the sample product under the product's own file name in another folder, so a lookup
  // by process name finds it.
  ASSERT_TRUE(Platform::CopyFileReplace(Platform::Utf8ToWide(TestSupport::SampleProductProgram().string()), product));
  ASSERT_TRUE(Platform::MakeExecutable(product));
  TestSupport::ChildProcess running({Platform::WideToUtf8(product)}, {.environment = {{"QV_PRODUCT_LINGER_MS", "1000"}}});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Busy-waits up to 5 seconds until the started process can be found by name.
  while (Utils::FindProcess(L"Quorvane.exe") == 0 && std::chrono::steady_clock::now() < deadline) {
  }
  ASSERT_NE(Utils::FindProcess(L"Quorvane.exe"), 0u);

  Settings().InsNew = true;
  NotificationLog log;
  CDownloadInstaller coordinator(log.Callback(), L"", L"", L"", true, true, true);
  coordinator.SetParameters(url_, L"", PathIn(dir, L"uninst.ep"), dir, true, true, false, false, L"");
  const auto before = std::chrono::steady_clock::now();
  coordinator.Start();
  // Start itself blocks while the product runs, for at least 500 ms of its 1000 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  // Polled with a zero timeout, the product must already have ended with 0 by the time Start
  // returned.
  EXPECT_EQ(running.WaitFor(std::chrono::milliseconds(0)), 0) << "Start returned while the product still ran";
  ASSERT_TRUE(log.WaitFor({2003, 2004, 1004, 5004, 5005}));
  // After the wait the run opens with the uninstall, 5002.
  EXPECT_EQ(log.Entries().front().code, 5002);
}

}  // namespace
