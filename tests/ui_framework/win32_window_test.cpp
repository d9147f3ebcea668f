// The Win32 host's real windows on the session's display (Wine's Xvfb): what the screen shows
// against the drawing of the same layout, the drop shadow as a layered window that follows its
// owner, messages from another process, and the framework's timers while the system's folder
// dialog runs its own loop. The pictures are left in the build folder for review.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/pipe.h"
#include "ui/drop_shadow.h"
#include "ui/framework/headless/headless_host.h"
#include "ui/framework/message_queue.h"
#include "ui/framework/tab_layout.h"
#include "ui/framework/win32/win32_host.h"
#include "ui/framework/window_registry.h"
#include "ui/skin_frame.h"

namespace SkinUI {
namespace {

// A window class no other program of the session uses.
constexpr wchar_t kTestClass[] = L"QuorvaneWin32HostTest";

class Frame : public CSkinFrame {
 public:
  explicit Frame(std::wstring_view layout, std::wstring className = {})
      : CSkinFrame([&] {
          FrameDescriptor d = MakeFrameDescriptor(layout);
          if (!className.empty()) d.windowClassName = std::move(className);
          return d;
        }()) {}
  HWND Open() { return Create(nullptr, L"Quorvane", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0); }
  void SelectPage(int page) {
    if (page < 0) return;
    if (auto* tab = m_pm.FindControl<CTabLayoutUI>(L"mainTabLt")) tab->SelectItem(page);
  }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
    if (uMsg >= WM_USER) received.insert(uMsg);
    return CSkinFrame::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }
  void Notify(TNotifyUI& msg) override {
    if (msg.sType == L"timer" && onTimer) onTimer();
    CSkinFrame::Notify(msg);
  }
  std::set<UINT> received;
  std::function<void()> onTimer;
};

std::string ScreenshotPath(const std::string& name) { return std::string(QV_SCREENSHOT_DIR) + "/" + name + ".png"; }

// Pixels whose channels all lie within `fuzz` of each other (ImageMagick's -fuzz in 8-bit steps).
int SamePixels(const Bitmap& a, const Bitmap& b, int fuzz) {
  int same = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
    const uint32_t p = a.pixels[i], q = b.pixels[i];
    bool close = true;
    for (int shift = 0; shift < 32; shift += 8)
      close = close && std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) <= fuzz;
    same += close;
  }
  return same;
}

// Runs `commandLine` to its end with pipes for its streams; its exit code, or -1 when it did not
// start.
int RunChild(const std::wstring& commandLine) {
  using Platform::NativeHandle;
  NativeHandle inRead = Platform::kInvalidHandle, inWrite = Platform::kInvalidHandle;
  NativeHandle outRead = Platform::kInvalidHandle, outWrite = Platform::kInvalidHandle;
  NativeHandle errRead = Platform::kInvalidHandle, errWrite = Platform::kInvalidHandle;
  if (!Platform::CreatePipe(inRead, inWrite) || !Platform::CreatePipe(outRead, outWrite) ||
      !Platform::CreatePipe(errRead, errWrite))
    return -1;
  Platform::ChildProcess child;
  const bool started = child.Start(commandLine, {inRead, outWrite, errWrite});
  for (NativeHandle* h : {&inRead, &outWrite, &errWrite, &inWrite}) Platform::CloseNativeHandle(*h);
  uint32_t code = 0;
  const bool ended = started && child.Wait() && child.GetExitCode(code);
  for (NativeHandle* h : {&outRead, &errRead}) Platform::CloseNativeHandle(*h);
  return ended ? static_cast<int>(code) : -1;
}

Bitmap HeadlessDrawing(const std::wstring& layout, int page) {
  HeadlessHost host;
  Frame frame(layout);
  if (!frame.Open()) return {};
  frame.SelectPage(page);
  host.Pump();
  return host.Render(frame);
}

// Every layout and every page of the main window, on the screen and as drawn headless.
TEST(Win32Window, EachLayoutOnTheScreenMatchesItsDrawing) {
  struct Case {
    const wchar_t* layout;
    int page;
    const char* name;
  } cases[] = {
      {L"MainWnd.xml", 0, "MainWnd-0"},          {L"MainWnd.xml", 1, "MainWnd-1"},
      {L"MainWnd.xml", 2, "MainWnd-2"},          {L"MainWnd.xml", 3, "MainWnd-3"},
      {L"exitTipWnd.xml", -1, "exitTipWnd"},     {L"InstalledPathTipWnd.xml", -1, "InstalledPathTipWnd"},
      {L"NetworkTipWnd.xml", -1, "NetworkTipWnd"}, {L"MessageBox1Wnd.xml", -1, "MessageBox1Wnd"},
      {L"MessageBox2Wnd.xml", -1, "MessageBox2Wnd"},
  };
  for (const Case& c : cases) {
    const Bitmap drawn = HeadlessDrawing(c.layout, c.page);
    ASSERT_FALSE(drawn.Empty()) << c.name;
    Win32Host host;
    ASSERT_TRUE(host.IsAvailable());
    Frame frame(c.layout, kTestClass);
    ASSERT_TRUE(frame.Open()) << c.name;
    frame.SelectPage(c.page);
    // The animations stay at their first frame, as in the drawing.
    MessageQueue::ForCurrentThread().KillTimers(frame);
    frame.CenterWindow();
    ASSERT_TRUE(host.RunUntil([&] { return host.HasDrawn(frame); }, 5000)) << c.name << " never painted";
    host.RunUntil([] { return false; }, 50);  // whatever the first paint invalidated
    const std::optional<Bitmap> shown = host.CaptureNativeWindow(frame);
    ASSERT_TRUE(shown) << c.name;
    ASSERT_EQ(shown->width, drawn.width) << c.name;
    ASSERT_EQ(shown->height, drawn.height) << c.name;
    Platform::WriteFileAtomically(Platform::AnsiToWide(ScreenshotPath("win32-" + std::string(c.name))), EncodePng(*shown));
    Platform::WriteFileAtomically(Platform::AnsiToWide(ScreenshotPath("gdiplus-" + std::string(c.name))), EncodePng(drawn));
    const int same = SamePixels(*shown, drawn, 38);
    const int total = drawn.width * drawn.height;
    std::printf("%s: %d of %d pixels differ\n", c.name, total - same, total);
    // The screen shows exactly the drawing, save for the animations that moved on meanwhile.
    EXPECT_GE(same, total * 995 / 1000) << c.name;
  }
}

TEST(Win32Window, TheShadowFollowsItsOwnerAndHidesWhileItIsMinimised) {
  Win32Host host;
  ASSERT_TRUE(host.IsAvailable());
  CDropShadow::RegisterShadowClass();
  Frame frame(L"MainWnd.xml", kTestClass);
  ASSERT_TRUE(frame.Open());
  frame.CenterWindow();
  ASSERT_TRUE(host.RunUntil([&] { return host.HasDrawn(frame); }, 5000));
  const HWND shadow = frame.GetShadow().GetShadowWindow();
  ASSERT_TRUE(IsWindow(shadow)) << "the main layout asks for a shadow";
  ASSERT_TRUE(host.RunUntil([&] { return host.NativeFrame(shadow).has_value(); }, 3000)) << "shown with its owner";
  const Rect owner = *host.NativeFrame(frame);
  Rect around = *host.NativeFrame(shadow);
  EXPECT_TRUE(around.left <= owner.left && around.top <= owner.top && around.right >= owner.right &&
              around.bottom >= owner.bottom)
      << "the shadow lies around its owner";

  frame.MoveWindow(owner.left + 40, owner.top + 30, owner.Width(), owner.Height());
  host.RunUntil([] { return false; }, 100);
  const Rect moved = *host.NativeFrame(shadow);
  EXPECT_EQ(moved.left - around.left, 40);
  EXPECT_EQ(moved.top - around.top, 30);

  frame.Minimize();
  EXPECT_TRUE(host.RunUntil([&] { return !host.NativeFrame(shadow); }, 3000)) << "hidden while its owner is minimised";
  frame.Restore();
  EXPECT_TRUE(host.RunUntil([&] { return host.NativeFrame(shadow).has_value(); }, 3000)) << "back with its owner";
  frame.ShowWindow(false);
  EXPECT_TRUE(host.RunUntil([&] { return !host.NativeFrame(shadow); }, 3000)) << "hidden with its owner";
}

TEST(Win32Window, AnotherProcessReachesTheWindowOnlyWithTheMessagesItAccepts) {
  Win32Host host;
  ASSERT_TRUE(host.IsAvailable());
  Frame frame(L"MainWnd.xml", kTestClass);
  ASSERT_TRUE(frame.Open());
  frame.AcceptMessageFromOtherProcesses(1224);
  const std::wstring child =
      Platform::JoinPath(Platform::DirectoryOf(Platform::ModuleFileName()), L"ui_win32_post_child.exe");
  for (const wchar_t* message : {L"1225", L"1224"})
    EXPECT_EQ(RunChild(L"\"" + child + L"\" " + kTestClass + L" " + message), 0)
        << "the child finds the window by its class: " << Platform::WideToUtf8(child);
  EXPECT_TRUE(host.RunUntil([&] { return frame.received.count(1224) > 0; }, 5000)) << "1224 never arrived";
  host.RunUntil([] { return false; }, 200);
  EXPECT_EQ(frame.received.count(1225), 0u) << "a message the window does not accept reached it";
}

// The folder dialog runs the system's own loop; the framework's timer keeps ticking meanwhile, and
// the program ending (WM_QUIT) closes the dialog unanswered.
TEST(Win32Window, TimersRunWhileTheFolderPickerIsOpen) {
  Win32Host host;
  ASSERT_TRUE(host.IsAvailable());
  Frame frame(L"MainWnd.xml", kTestClass);
  ASSERT_TRUE(frame.Open());
  ASSERT_TRUE(host.RunUntil([&] { return host.HasDrawn(frame); }, 5000));
  int ticks = 0;
  bool pickerOpen = false;
  frame.onTimer = [&] {
    if (pickerOpen && ++ticks == 5) PostQuitMessage(0);
  };
  frame.GetPaintManager().SetTimer(frame.GetPaintManager().GetRoot(), 77, 40);
  pickerOpen = true;
  const std::optional<std::wstring> chosen = host.BrowseForFolder(frame, L"选择一个文件夹");
  pickerOpen = false;
  EXPECT_FALSE(chosen);
  EXPECT_GE(ticks, 5) << "the timer stalled while the picker was open";
  MSG next;
  bool quitPosted = false;
  while (!quitPosted && MessageQueue::ForCurrentThread().PeekMessage(next)) quitPosted = next.message == WM_QUIT;
  EXPECT_TRUE(quitPosted) << "the quit stays posted for the loop outside";
  EXPECT_TRUE(frame.IsWindowEnabled()) << "the owner is enabled again";
}

}  // namespace
}  // namespace SkinUI
