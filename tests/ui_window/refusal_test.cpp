// Refusals that need a machine of their own: too little free space on the target's volume (a
// small tmpfs in a mount namespace) and no connectivity with the network check on (an empty
// network namespace). The test program runs itself again inside the namespace; the inner run
// does the checking, the outer one only reports its outcome.

#include <sys/wait.h>

#include <cstdlib>

#include "install/install_records.h"
#include "platform/ini.h"
#include "platform/registry.h"
#include "ui/framework/button.h"
#include "ui/framework/edit.h"
#include "utils/directory_tree.h"
#include "window_fixture.h"

namespace WindowTest {
namespace {

constexpr char kInnerRun[] = "QV_WINDOW_INNER_RUN";

std::string SelfProgram() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// Runs this test again as `wrapper` + the program, with the inner-run marker set; the exit status.
int RunInside(const std::string& wrapper, const std::string& testName) {
  const std::string command = std::string(kInnerRun) + "=1 " + wrapper + " '" + SelfProgram() +
                              "' --gtest_filter=" + testName + " >inner-" + testName.substr(testName.find('.') + 1) +
                              ".log 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

bool Inner() { return std::getenv(kInnerRun) != nullptr; }

class RefusalTest : public MainWindowTest {
 protected:
  void SetUp() override {
    if (Inner()) MainWindowTest::SetUp();
  }
  void TearDown() override {
    if (Inner()) MainWindowTest::TearDown();
  }
  // The refusal's box, drawn into `picture` (in the working folder) when one is named.
  void ExpectRefusedWith(const std::wstring& folder, const std::wstring& expectedText, const std::string& picture = "") {
    CMainWnd& w = Open();
    ASSERT_TRUE(host_.Click(w, L"customeBtn"));
    w.GetPaintManager().FindControl<SkinUI::CEditUI>(L"installDirEdit")->SetText(folder);
    std::wstring text;
    AnswerNextBox(L"MessageBox2Wnd", L"closebtn", &text, [&] {
      if (!picture.empty()) host_.SavePng(*host_.FindWindow(L"MessageBox2Wnd"), Platform::Utf8ToWide(picture));
    });
    ASSERT_TRUE(host_.Click(w, L"customeInstallBtn"));
    ASSERT_TRUE(WaitUntil([&] { return !text.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(text, expectedText);
    EXPECT_EQ(w.CurrentPage(), SkinUI::kPageCustom);
    EXPECT_TRUE(w.GetPaintManager().FindControl(L"customeInstallBtn")->IsEnabled());
  }
  using CMainWnd = SkinUI::CMainWnd;
};

// The box's caption is Chinese like every layout of the skin; its text from the language file
// speaks the same language unless the command line chose another one.
TEST_F(RefusalTest, LessThanAGigabyteFreeIsRefusedWithTheLowSpaceTextInTheWindowsLanguage) {
  if (!Inner()) {
    if (std::system("unshare --mount true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mount namespaces here";
    TestSupport::TempDir small("qv-small-volume");
    const std::string wrapper = "unshare --mount sh -c 'mount -t tmpfs -o size=64m tmpfs " + small.path().string() +
                                " && QV_SMALL_VOLUME=" + small.path().string() + " exec \"$0\" \"$@\"'";
    const std::string name = "RefusalTest.LessThanAGigabyteFreeIsRefusedWithTheLowSpaceTextInTheWindowsLanguage";
    EXPECT_EQ(RunInside(wrapper, name), 0) << "see inner-" << name.substr(name.find('.') + 1) << ".log";
    return;
  }
  const char* volume = std::getenv("QV_SMALL_VOLUME");
  ASSERT_NE(volume, nullptr);
  const std::wstring folder = Platform::Utf8ToWide(volume) + L"/apps";
  constexpr wchar_t kSimplified[] = L"磁盘空间不足，请选择其他安装位置";
  constexpr wchar_t kEnglish[] = L"Not enough free disk space. Please choose another folder.";
  constexpr wchar_t kTraditional[] = L"磁碟空間不足，請選擇其他安裝位置";
  const struct Case {
    const wchar_t* switches;        // the command line after the program
    const wchar_t* installedAs;     // config.ini of a version recorded in the folder; null: none
    const wchar_t* text;
  } cases[] = {
      {L"", nullptr, kSimplified},
      {L"-language=0", nullptr, kEnglish},
      {L"-language=2", nullptr, kTraditional},
      // What the installer records for every language but Traditional Chinese names none.
      {L"", L"en-US", kSimplified},
      {L"", L"zh-TW", kTraditional},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Platform::WideToUtf8(std::wstring(c.switches) + L" " + (c.installedAs ? c.installedAs : L"-")));
    Settings().Language = 0;
    Settings().LanguageFromCommandLine = false;
    Settings().ApplyCommandLine(std::wstring(L"quorvane-installer ") + c.switches);
    ASSERT_TRUE(Platform::RegistryWriteString(kInstallRecordKey, L"InstallPath", c.installedAs ? folder : L""));
    if (c.installedAs) {
      ASSERT_TRUE(Utils::CreateDirectoryTree(folder));
      ASSERT_TRUE(Platform::WritePrivateProfileString(L"Install", L"Language", c.installedAs, folder + L"/config.ini"));
      // 安装最新版本 installs into the recorded folder, where the space check refuses.
      AnswerNextBox(L"InstalledPathTipWnd", L"okBtn");
      std::wstring text;
      AnswerNextBox(L"MessageBox2Wnd", L"closebtn", &text);
      CMainWnd& w = Open();
      ASSERT_TRUE(WaitUntil([&] { return !text.empty(); }, std::chrono::seconds(10)));
      EXPECT_EQ(text, c.text);
      EXPECT_EQ(w.CurrentPage(), SkinUI::kPageQuick);
    } else {
      ExpectRefusedWith(folder, c.text, c.text == kSimplified ? "low-disk-box.png" : "");
    }
    window_.reset();
  }
  EXPECT_TRUE(server_->RequestLog().empty());
}

TEST_F(RefusalTest, NoConnectivityWithTheCheckOnIsRefused) {
  if (!Inner()) {
    if (std::system("unshare --net true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no network namespaces here";
    EXPECT_EQ(RunInside("unshare --net sh -c 'ip link set lo up && exec \"$0\" \"$@\"'", "RefusalTest.NoConnectivityWithTheCheckOnIsRefused"), 0)
        << "see inner-NoConnectivityWithTheCheckOnIsRefused.log";
    return;
  }
  Settings().IsCheckNet = true;
  ExpectRefusedWith(Scratch("apps"), SkinUI::kNoNetworkText);
}

}  // namespace
}  // namespace WindowTest
