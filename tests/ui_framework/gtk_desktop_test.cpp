// The GTK host on a Chinese desktop of 1280×800, where only a real display shows what a window
// does: an X server of its own (Xvfb, no window manager), the built-in skin's windows, the user
// played with xdotool, the screen read with xwininfo, xprop and import. Skips when one of those
// programs is missing.

#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tests/support/x_display.h"
#include "ui/framework/edit.h"
#include "ui/framework/gtk/gtk_host.h"
#include "ui/framework/tab_layout.h"
#include "ui/framework/window_registry.h"
#include "ui/skin_frame.h"

namespace SkinUI {
namespace {

namespace fs = std::filesystem;

using TestSupport::CommandOutput;

constexpr UINT kTopShowTimer = 10;

class Frame : public CSkinFrame {
 public:
  explicit Frame(std::wstring_view layout) : CSkinFrame(MakeFrameDescriptor(layout)) {}
  void Notify(TNotifyUI& msg) override {
    if (onNotify) onNotify(msg);
    CSkinFrame::Notify(msg);
  }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
    if (onMessage && onMessage(uMsg)) {
      bHandled = true;
      return 0;
    }
    return CSkinFrame::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }
  std::function<void(TNotifyUI&)> onNotify;
  std::function<bool(UINT)> onMessage;
};

// The X window showing exactly `rect`, and how deep it stands below the topmost window.
struct Stacked {
  std::string id;
  size_t depth = 0;
};
std::optional<Stacked> OnScreen(const Rect& rect) {
  const std::vector<TestSupport::XWindow> windows = TestSupport::RootChildren();
  for (size_t i = 0; i < windows.size(); ++i) {
    const TestSupport::XWindow& w = windows[i];
    if (Rect{w.x, w.y, w.x + w.width, w.y + w.height} == rect && TestSupport::IsViewable(w.id)) return Stacked{w.id, i};
  }
  return std::nullopt;
}

class GtkDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* program : {"Xvfb", "xdotool", "xwininfo", "xprop", "import"})
      if (!TestSupport::HaveProgram(program)) {
        missing_ = program;
        return;
      }
    server_ = std::make_unique<TestSupport::XServer>("1280x800x24");
    ::setenv("DISPLAY", server_->Display().c_str(), 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    // GTK's own input method, whatever the machine has installed, and settings kept in memory
    // (the file chooser remembers its size there), not in the user's configuration.
    ::setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // GTK's start takes the process locale from the environment.
    chinese_ = std::setlocale(LC_ALL, "zh_CN.UTF-8") != nullptr;
    if (chinese_) ::setenv("LC_ALL", "zh_CN.UTF-8", 1);
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    if (missing_) GTEST_SKIP() << missing_ << " is not installed";
    ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start";
    host_ = std::make_unique<GtkHost>();
    ASSERT_TRUE(host_->IsAvailable());
  }
  void TearDown() override { host_.reset(); }

  // Creates and shows the main layout at (x, y) and waits until it is on the screen.
  void OpenMain(Frame& main, int x, int y) {
    ASSERT_TRUE(main.Create(nullptr, L"Quorvane", WS_OVERLAPPEDWINDOW, 0, x, y));
    main.ShowWindow(true, true);
    ASSERT_TRUE(host_->RunUntil([&] { return host_->HasDrawn(main) && host_->NativeFrame(main); }, 10000));
  }

  static inline const char* missing_ = nullptr;
  static inline bool chinese_ = false;
  static inline std::unique_ptr<TestSupport::XServer> server_;
  std::unique_ptr<GtkHost> host_;
};

// The finished page brings the main window to the front (timer 10) while a package message box
// runs its modal loop over it: the box must stay on top and keep the keyboard, or the installer
// looks frozen behind a disabled window.
TEST_F(GtkDesktop, AnOwnedBoxStaysAboveItsOwnerBroughtToTheFront) {
  Frame main(L"MainWnd.xml");
  OpenMain(main, 60, 60);
  Frame box(L"MessageBox1Wnd.xml");
  ASSERT_TRUE(box.Create(main, L"消息框", WS_OVERLAPPEDWINDOW, 0));
  box.CenterWindow();
  std::optional<Stacked> boxOnScreen, mainOnScreen;
  std::string focused;
  PaintManager& pm = main.GetPaintManager();
  main.onNotify = [&](TNotifyUI& msg) {
    if (msg.sType != kNotifyTimer || msg.wParam != kTopShowTimer) return;
    if (!host_->HasDrawn(box) || !host_->NativeFrame(box)) return;  // the box is not up yet: next tick
    pm.KillTimer(pm.GetRoot(), kTopShowTimer);
    main.BringToFront();
    gdk_display_sync(gdk_display_get_default());  // the X server has done what was asked
    boxOnScreen = OnScreen(box.GetWindowRect());
    mainOnScreen = OnScreen(main.GetWindowRect());
    focused = CommandOutput("xdotool getwindowfocus");
    box.Close();
  };
  pm.SetTimer(pm.GetRoot(), kTopShowTimer, 100);
  box.ShowModal();
  ASSERT_TRUE(boxOnScreen && mainOnScreen) << "the windows were not found on the screen";
  EXPECT_LT(boxOnScreen->depth, mainOnScreen->depth) << "the box went behind the window that waits for it";
  EXPECT_EQ(std::strtoul(focused.c_str(), nullptr, 10), std::strtoul(boxOnScreen->id.c_str(), nullptr, 16))
      << "the keyboard left the box";
}

// Chinese users type folder names through an input method; GTK's simple one enters a character
// by its code: Ctrl+Shift+U, the hexadecimal digits, Space. The code is composed at the caret and
// only the character goes into the text.
TEST_F(GtkDesktop, AnInputMethodComposesInTheFolderBox) {
  Frame main(L"MainWnd.xml");
  OpenMain(main, 60, 60);
  PaintManager& pm = main.GetPaintManager();
  pm.FindControl<CTabLayoutUI>(L"mainTabLt")->SelectItem(1);
  auto* edit = pm.FindControl<CEditUI>(L"installDirEdit");
  edit->SetText(L"/opt/");
  pm.UpdateLayout();
  const Rect box = edit->GetPos().Offset(main.GetWindowRect().left, main.GetWindowRect().top);
  CommandOutput("xdotool mousemove --sync " + std::to_string(box.right - 4) + " " +
                std::to_string((box.top + box.bottom) / 2) + " click 1");
  ASSERT_TRUE(host_->RunUntil([&] { return edit->IsFocused(); }, 10000)) << "the click did not reach the box";

  CommandOutput("xdotool key ctrl+shift+u 4 e 2 d");
  EXPECT_TRUE(host_->RunUntil([&] { return edit->GetPreedit() == L"u4e2d"; }, 10000))
      << "no composition; the box holds \"" << Platform::WideToUtf8(edit->GetText()) << "\"";
  EXPECT_EQ(edit->GetText(), L"/opt/") << "the code is not part of the text while it is composed";
  CommandOutput("xdotool key space");
  EXPECT_TRUE(host_->RunUntil([&] { return edit->GetText() == L"/opt/中"; }, 10000))
      << "the box holds \"" << Platform::WideToUtf8(edit->GetText()) << "\"";
  EXPECT_EQ(edit->GetPreedit(), L"");

  // Keys the method does not use still edit: Backspace removes the composed character.
  CommandOutput("xdotool key BackSpace");
  EXPECT_TRUE(host_->RunUntil([&] { return edit->GetText() == L"/opt/"; }, 10000));
}

}  // namespace
}  // namespace SkinUI
