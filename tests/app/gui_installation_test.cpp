// The installation a user sees: the installer's real window on an X server (no window manager),
// clicked with xdotool, against the package server and the collector on loopback. The installer
// is the Linux one, or the Windows one under Wine (installer_under_test.h says how it is chosen);
// the test is the same Linux program for both. Screenshots of every page and dialog it reaches are
// left in the test's build folder (QV_GUI_SCREENSHOT_DIR when set) for review.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "platform/ini.h"
#include "tests/app/installer_under_test.h"
#include "tests/install/scratch_folder.h"
#include "tests/support/peers.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;

using TestSupport::PixelOf;

bool IsInstallBlue(const TestSupport::Rgb& c) { return c.b > 200 && c.r < 120 && c.b - c.r > 100; }

bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The names of the events the collector received, in order: task names and click/view names.
std::vector<std::string> Funnel(const TestSupport::Collector& collector) {
  std::vector<std::string> funnel;
  for (const std::string& line : collector.Records()) {
    for (const char* key : {"\"pw_task_name\":\"", "\"pw_name\":\""}) {
      const size_t at = line.find(key);
      if (at == std::string::npos) continue;
      const size_t start = at + std::strlen(key);
      funnel.push_back(line.substr(start, line.find('"', start) - start));
    }
  }
  return funnel;
}

// Where the main window's controls are, from its top-left corner (mainWnd.xml).
struct Spot {
  int x, y;
};
constexpr Spot kInstallButton{300, 235};        // page 0: 立即安装
constexpr Spot kCustomLink{540, 371};           // page 0: 自定义安装
constexpr Spot kFolderEdit{300, 194};           // page 1: the folder
constexpr Spot kCustomInstallButton{300, 322};  // page 1: 立即安装
constexpr Spot kFinishedMark{300, 135};         // page 3: the blue tick
constexpr Spot kOpenProductButton{300, 325};    // page 3: 立即体验
constexpr Spot kCloseButton{573, 23};

class GuiInstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"Xvfb", "xdotool", "import", "convert"})
      if (!TestSupport::HaveProgram(program)) GTEST_SKIP() << program << " is not installed";
    try {
      target_ = InstallerUnderTest::FromEnvironment();
    } catch (const std::exception& e) {
      FAIL() << e.what();
    }
    display_ = target_.SessionDisplay();
    if (display_.empty()) {
      xserver_ = std::make_unique<TestSupport::XServer>("1280x800x24");
      display_ = xserver_->Display();
    }
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    target_.ForgetInstallation();
    // The main window is centred on the screen (which has no task bar: the work area is all of it).
    int screenWidth = 0, screenHeight = 0;
    std::istringstream(X("xdotool getdisplaygeometry")) >> screenWidth >> screenHeight;
    ASSERT_GT(screenWidth, 600);
    left_ = (screenWidth - 600) / 2;
    top_ = (screenHeight - 400) / 2;

    const TestSupport::PublishedPackage published =
        TestSupport::PublishPackage(target_.SamplePackage(), "387", folder_.native() + "/publish");
    server_ = std::make_unique<TestSupport::PackageServer>(folder_.native() + "/publish");
    // About four seconds of download, so the progress page can be seen.
    server_->SetFault(published.targetPath, {.rate = std::max<uint64_t>(fs::file_size(target_.SamplePackage()) / 4, 64 * 1024)});
    collector_ = std::make_unique<TestSupport::Collector>(folder_.native() + "/records.jsonl");

    installer_ = target_.CopyInto(folder_.native() + "/installer");
    const std::wstring settings = folder_ / L"installer/PlenwickInstallerConfig.ini";
    ASSERT_TRUE(Platform::WritePrivateProfileString(L"Install", L"DownloadUrl", Platform::Utf8ToWide(server_->Url("/software/387")), settings));
    ASSERT_TRUE(Platform::WritePrivateProfileString(L"Install", L"IsCheckNet", L"false", settings));
    ASSERT_TRUE(Platform::WritePrivateProfileString(L"Install", L"MetricsServerUrl", Platform::Utf8ToWide(collector_->Url("/collect?project=pc")), settings));
  }

  void TearDown() override {
    if (installer_process_) installer_process_->Terminate(std::chrono::seconds(2));
    xserver_.reset();
  }

  // Standard error (the diagnostic lines) goes to `errorsFile` when one is named, else nowhere.
  std::unique_ptr<TestSupport::ChildProcess> StartInstaller(const std::string& errorsFile = "") {
    TestSupport::ChildOptions options;
    options.environment = target_.Environment(display_);
    if (errorsFile.empty()) options.discardStderr = true;
    else options.errorFile = errorsFile;
    return std::make_unique<TestSupport::ChildProcess>(target_.Command(installer_), options);
  }
  // The top-left corner and size of the visible window titled `title`; nothing when there is none.
  std::optional<std::array<int, 4>> WindowGeometry(const std::string& title) {
    std::istringstream lines(X("xdotool search --onlyvisible --name '^" + title + "$' getwindowgeometry --shell"));
    std::array<int, 4> g = {-1, -1, -1, -1};
    for (std::string line; std::getline(lines, line);) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const int value = std::atoi(line.c_str() + eq + 1);
      if (key == "X") g[0] = value;
      else if (key == "Y") g[1] = value;
      else if (key == "WIDTH") g[2] = value;
      else if (key == "HEIGHT") g[3] = value;
    }
    if (g[2] <= 0) return std::nullopt;
    return g;
  }
  // The window's place once it has stopped moving (a box may show before it is centred): two
  // readings 200 ms apart agree. Nothing when no such window shows within 30 seconds.
  std::optional<std::array<int, 4>> SettledGeometry(const std::string& title) {
    std::optional<std::array<int, 4>> previous, current;
    const bool settled = WaitUntil(
        [&] {
          previous = current;
          current = WindowGeometry(title);
          if (current && current == previous) return true;
          std::this_thread::sleep_for(std::chrono::milliseconds(150));
          return false;
        },
        std::chrono::seconds(30));
    return settled ? current : std::nullopt;
  }
  size_t VisibleWindows() {
    std::istringstream ids(X("xdotool search --onlyvisible --name '^Quorvane$'"));
    size_t n = 0;
    for (std::string id; std::getline(ids, id);) n += !id.empty();
    return n;
  }
  bool WaitForWindows(size_t count) {
    return WaitUntil([&] { return VisibleWindows() == count; }, std::chrono::seconds(20));
  }
  // The main window is up, centred, and has drawn its first page.
  void WaitForMainWindow() {
    ASSERT_TRUE(WaitForWindows(1));
    const std::optional<std::array<int, 4>> g = SettledGeometry("Quorvane");
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(*g, (std::array<int, 4>{left_, top_, 600, 400})) << "the window is not centred on the screen";
    EXPECT_TRUE(WaitUntil([&] { return IsInstallBlue(PixelAt(Screenshot("page0.png"), kInstallButton)); },
                          std::chrono::seconds(10)))
        << "立即安装 is not where page 0 has it";
  }
  // The finished page: its tick and 立即体验, neither of which another page has in these places.
  bool IsFinishedPage(const std::string& png) {
    return IsInstallBlue(PixelAt(png, kFinishedMark)) && IsInstallBlue(PixelAt(png, kOpenProductButton));
  }
  bool WaitForFinishedPage(const std::string& screenshot) {
    return WaitUntil([&] { return IsFinishedPage(Screenshot(screenshot)); }, std::chrono::seconds(60));
  }
  // The install record names a folder where the product was installed and started.
  void ExpectInstalledAndStartedIn(const std::string& expectedFolder) {
    const std::optional<std::string> recorded = target_.RecordedInstallPath();
    ASSERT_TRUE(recorded.has_value()) << "no install record";
    if (!expectedFolder.empty()) {
      EXPECT_EQ(*recorded, expectedFolder);
    }
    const std::string folder = target_.LinuxPath(*recorded);
    EXPECT_TRUE(fs::exists(folder + "/Quorvane.exe")) << folder;
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(folder + "/product-runs.log"); }, std::chrono::seconds(10)))
        << "the product was never started";
  }
  // The close button of a finished page ends the installer normally.
  void CloseFinishedPage() {
    ClickAt(kCloseButton);
    EXPECT_EQ(installer_process_->WaitFor(std::chrono::seconds(20)).value_or(-1), 0);
    installer_process_.reset();
  }

  std::string X(const std::string& command) { return TestSupport::CommandOutput("DISPLAY=" + display_ + " " + command); }
  std::string Screenshot(const std::string& name) {
    const char* dir = std::getenv("QV_GUI_SCREENSHOT_DIR");
    const std::string path = std::string(dir && *dir ? dir : QV_SCREENSHOT_DIR) + "/" + target_.ScreenshotPrefix() + name;
    X("import -window root '" + path + "'");
    return path;
  }
  TestSupport::Rgb PixelAt(const std::string& png, Spot spot) { return PixelOf(png, left_ + spot.x, top_ + spot.y); }
  void ClickAt(int x, int y) { X("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }
  void ClickAt(Spot spot) { ClickAt(left_ + spot.x, top_ + spot.y); }

  ScratchFolder folder_;
  ScopedUserFolders userFolders_{folder_.native()};
  InstallerUnderTest target_;
  std::unique_ptr<TestSupport::XServer> xserver_;  // only when the installer brings no display of its own
  std::string display_;
  int left_ = 0, top_ = 0;  // the main window's top-left corner on the screen
  std::unique_ptr<TestSupport::PackageServer> server_;
  std::unique_ptr<TestSupport::Collector> collector_;
  std::string installer_;
  std::unique_ptr<TestSupport::ChildProcess> installer_process_;
};

TEST_F(GuiInstallationTest, QuickInstallFromTheRealWindow) {
  installer_process_ = StartInstaller();
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());
  EXPECT_FALSE(IsInstallBlue(PixelAt(Screenshot("page0.png"), kOpenProductButton)));

  // Another program announces the launch twice: only the first one is reported.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(target_.Notify(1224), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  ClickAt(kInstallButton);
  EXPECT_TRUE(WaitUntil([&] { return !IsInstallBlue(PixelAt(Screenshot("page2.png"), kInstallButton)); },
                        std::chrono::seconds(10)))
      << "still on page 0 after the click";
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // some progress to see
  const std::string page2 = Screenshot("page2.png");
  EXPECT_FALSE(IsFinishedPage(page2)) << "no progress page: the download was over too soon to see it";

  ASSERT_TRUE(WaitForFinishedPage("page3.png")) << "the finished page never showed";
  ExpectInstalledAndStartedIn("");
  CloseFinishedPage();

  EXPECT_EQ(Funnel(*collector_),
            (std::vector<std::string>{"下载器启动", "立即安装", "安装中", "开始下载大包", "大包下载完毕", "安装成功"}));
}

// The custom page installs into the folder the user typed (the product's own folder inside it).
TEST_F(GuiInstallationTest, CustomPageInstallsIntoTheTypedFolder) {
  const std::string typed = target_.InstallerPath(folder_.native() + "/typed folder");
  installer_process_ = StartInstaller();
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());

  ClickAt(kCustomLink);
  ASSERT_TRUE(WaitUntil([&] { return IsInstallBlue(PixelAt(Screenshot("page1.png"), kCustomInstallButton)); },
                        std::chrono::seconds(10)))
      << "the custom page did not show";
  ClickAt(kFolderEdit);
  X("xdotool key End shift+Home");
  X("xdotool type --delay 15 '" + typed + "'");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Screenshot("page1-typed.png");
  ClickAt(kCustomInstallButton);

  ASSERT_TRUE(WaitForFinishedPage("page3-custom.png")) << "the finished page never showed";
  const std::string separator = target_.UnderWine() ? "\\" : "/";
  ExpectInstalledAndStartedIn(typed + separator + "Quorvane");
  CloseFinishedPage();

  EXPECT_EQ(Funnel(*collector_), (std::vector<std::string>{"自定义安装", "自定义安装_立即安装", "安装中", "下载器启动",
                                                           "开始下载大包", "大包下载完毕", "安装成功"}));
}

// A download that fails offers 重新安装, which starts it again once the server answers.
TEST_F(GuiInstallationTest, FailedDownloadIsRetriedWithReinstall) {
  server_->SetFault("/software/387", {.status = 404});
  installer_process_ = StartInstaller();
  ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());

  ClickAt(kInstallButton);
  const std::optional<std::array<int, 4>> box = SettledGeometry("消息框");
  ASSERT_TRUE(box.has_value()) << "no failure box showed";
  EXPECT_EQ((*box)[2], 360);
  Screenshot("network-tip.png");
  server_->ClearFault("/software/387");
  // 重新安装: 76 x 32, 20 from the right edge, 126 from the top (NetworkTipWnd.xml).
  ClickAt((*box)[0] + 360 - 20 - 38, (*box)[1] + 126 + 16);

  ASSERT_TRUE(WaitForFinishedPage("page3-retried.png")) << "the finished page never showed after 重新安装";
  ExpectInstalledAndStartedIn("");
  CloseFinishedPage();

  // Two installations: the first one's failure (each attempt of the download reports its
  // reason) before the second one's view.
  const std::vector<std::string> funnel = Funnel(*collector_);
  const auto firstView = std::find(funnel.begin(), funnel.end(), "安装中");
  const auto secondView = std::find(firstView == funnel.end() ? firstView : firstView + 1, funnel.end(), "安装中");
  ASSERT_NE(secondView, funnel.end()) << "the retry is a second installation";
  EXPECT_GE(std::count(firstView, secondView, "下载失败原因"), 1);
  EXPECT_EQ(std::count(secondView, funnel.end(), "下载失败原因"), 0);
  EXPECT_EQ(funnel.back(), "安装成功");
}

TEST_F(GuiInstallationTest, OneInstallerPerLogonAndTheLockDiesWithItsProcess) {
  installer_process_ = StartInstaller();
  ASSERT_TRUE(WaitForWindows(1));

  // The second one ends at once with -1 (255 as the parent sees it).
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(StartInstaller()->WaitFor(std::chrono::seconds(10)).value_or(-1), 255);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_EQ(VisibleWindows(), 1u) << "the second installer showed something";

  // Killed outright, the first installer cannot release anything itself.
  ::kill(installer_process_->pid(), SIGKILL);
  installer_process_->WaitFor(std::chrono::seconds(10));
  ASSERT_TRUE(WaitForWindows(0));
  installer_process_ = StartInstaller();
  EXPECT_TRUE(WaitForWindows(1)) << "a killed installer blocked the next one";
}

// An installed version is recorded: the start shows the installed-version prompt, or, while the
// product runs, the running box, which closes the window from inside its own start (a normal
// run, exit 0). While either is open, another program's launch message already finds the
// installer and is reported.
TEST_F(GuiInstallationTest, StartUpPromptsHearTheLaunchMessageAndEndTheRunNormally) {
  const std::string installed = folder_.native() + "/appdata/Quorvane";
  const std::string product = installed + "/Quorvane.exe";
  fs::create_directories(installed);
  ASSERT_TRUE(Platform::CopyFileReplace(Platform::Utf8ToWide(target_.SampleProduct()), Platform::Utf8ToWide(product)));
  ASSERT_TRUE(Platform::MakeExecutable(Platform::Utf8ToWide(product)));
  ASSERT_TRUE(target_.RecordInstallPath(target_.InstallerPath(installed)));

  const struct {
    const char* name;
    bool productRuns;
  } cases[] = {{"installed-version prompt", false}, {"running box", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TestSupport::ChildProcess> running;
    if (c.productRuns) {
      TestSupport::ChildOptions lingering;
      lingering.environment = target_.Environment(display_);
      for (auto& [name, value] : lingering.environment)
        if (name == "QV_PRODUCT_LINGER_MS") value = "60000";
      running = std::make_unique<TestSupport::ChildProcess>(target_.Command(product), lingering);
      // The installer looks for the product by its program file; the product's first act is its
      // line in product-runs.log.
      ASSERT_TRUE(WaitUntil([&] { return fs::exists(installed + "/product-runs.log"); }, std::chrono::seconds(10)));
    }
    const std::string errors = folder_.native() + "/installer-errors.txt";
    installer_process_ = StartInstaller(errors);
    std::optional<std::array<int, 4>> box;
    ASSERT_TRUE(WaitUntil([&] { return (box = WindowGeometry("消息框")).has_value(); }, std::chrono::seconds(20)))
        << "no prompt showed: " << ReadText(Platform::Utf8ToWide(errors));
    EXPECT_EQ(target_.Notify(1224), 0) << "the installer was not found while its prompt was open";
    // The launch report is the tracker's first send request, which it announces on standard
    // error: the prompt's loop has handled the message once that line is there.
    EXPECT_TRUE(WaitUntil([&] { return ReadText(Platform::Utf8ToWide(errors)).find("[Metrics]") != std::string::npos; },
                          std::chrono::seconds(10)));
    Screenshot(c.productRuns ? "running-box.png" : "installed-prompt.png");
    box = SettledGeometry("消息框");
    ASSERT_TRUE(box.has_value());
    // The prompt's close button: 24 pixels square, 6 from the right edge and 3 from the top.
    ClickAt((*box)[0] + (*box)[2] - 6 - 12, (*box)[1] + 3 + 12);

    EXPECT_EQ(installer_process_->WaitFor(std::chrono::seconds(20)).value_or(-1), 0);
    installer_process_.reset();
    EXPECT_EQ(ReadText(Platform::Utf8ToWide(errors)).find("quorvane-installer: "), std::string::npos)
        << ReadText(Platform::Utf8ToWide(errors));
    if (running) running->Terminate(std::chrono::seconds(2));
  }
  size_t launchReports = 0;
  for (const std::string& line : collector_->Records()) launchReports += line.find("\"下载器启动\"") != std::string::npos;
  EXPECT_EQ(launchReports, 2u) << "one from each run";
}

}  // namespace
