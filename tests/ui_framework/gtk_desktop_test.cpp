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
#include <thread>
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

constexpr UINT kIconResource = 145;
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

// The file chooser GTK shows for the picker, once it is on the screen.
GtkWidget* OpenFolderPicker() {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
  g_list_free(toplevels);
  return found;
}

std::string ButtonLabel(GtkWidget* dialog, int response) {
  GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
  const gchar* label = button ? gtk_button_get_label(GTK_BUTTON(button)) : nullptr;
  return label ? label : "";
}

// The picker on a 1280×800 screen under zh_CN.UTF-8: Chinese buttons, inside the screen, and the
// framework's timers and posted messages handled while it waits for the user. Its screenshot is
// left in the test's build folder. Skips when the locale is not generated (scripts/setup does).
TEST_F(GtkDesktop, TheFolderPickerFitsAChineseDesktopAndTheQueueKeepsRunning) {
  if (!chinese_) GTEST_SKIP() << "the zh_CN.UTF-8 locale is not generated (scripts/setup generates it)";
  Frame main(L"MainWnd.xml");
  OpenMain(main, 340, 200);
  const fs::path chosen = fs::temp_directory_path() / ("qv-picked-" + std::to_string(::getpid()));
  fs::create_directories(chosen);

  constexpr UINT kTick = 77, kFromWorker = WM_APP + 5;
  int ticks = 0;
  bool posted = false, ownerDisabled = false;
  std::string cancelLabel, selectLabel;
  std::optional<Rect> picker;
  const std::string screenshot = std::string(QV_SCREENSHOT_DIR) + "/folder-picker-zh_CN.png";
  PaintManager& pm = main.GetPaintManager();
  main.onMessage = [&](UINT m) {
    if (m != kFromWorker) return false;
    posted = true;
    return true;
  };
  main.onNotify = [&](TNotifyUI& msg) {
    if (msg.sType != kNotifyTimer || msg.wParam != kTick) return;
    ++ticks;
    GtkWidget* dialog = OpenFolderPicker();
    if (!dialog || ticks < 5 || !posted) return;
    if (picker) {
      // The user's choice is in once the chooser has loaded the folder: then they press 选择.
      gchar* current = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
      const bool there = current && chosen == current;
      g_free(current);
      if (!there) return;
      pm.KillTimer(pm.GetRoot(), kTick);
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
      return;
    }
    ownerDisabled = !main.IsWindowEnabled();
    cancelLabel = ButtonLabel(dialog, GTK_RESPONSE_CANCEL);
    selectLabel = ButtonLabel(dialog, GTK_RESPONSE_ACCEPT);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gtk_widget_get_window(dialog), &frame);
    picker = Rect{frame.x, frame.y, frame.x + frame.width, frame.y + frame.height};
    gdk_display_sync(gdk_display_get_default());
    CommandOutput("import -window root '" + screenshot + "'");
    // The user picks the folder.
    gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), chosen.c_str());
  };
  pm.SetTimer(pm.GetRoot(), kTick, 50);
  // Should the queue stand still while the picker is open, nobody would answer it: cancel it after
  // a while, so the test fails instead of hanging.
  const guint safetyNet = g_timeout_add_seconds(
      20,
      [](gpointer) -> gboolean {
        if (GtkWidget* dialog = OpenFolderPicker()) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return G_SOURCE_CONTINUE;
      },
      nullptr);
  const HWND hwnd = main.GetHWND();
  std::thread worker([hwnd] { PostMessage(hwnd, kFromWorker, 0, 0); });
  const std::optional<std::wstring> folder = host_->BrowseForFolder(main, L"选择一个文件夹");
  worker.join();
  g_source_remove(safetyNet);
  std::printf("screenshot: %s\n", screenshot.c_str());

  EXPECT_GE(ticks, 5) << "the framework's timer stood still while the picker was open";
  EXPECT_TRUE(posted) << "a message posted to the window waited for the picker";
  EXPECT_EQ(folder, Platform::Utf8ToWide(chosen.string()));
  EXPECT_EQ(cancelLabel, "取消(_C)");
  EXPECT_EQ(selectLabel, "选择(_S)");
  ASSERT_TRUE(picker) << "the picker never showed";
  const Rect screen{0, 0, 1280, 800};
  EXPECT_EQ(picker->Intersect(screen), *picker) << "the picker " << picker->Width() << "x" << picker->Height() << "+"
                                               << picker->left << "+" << picker->top << " leaves the screen";
  EXPECT_LE(picker->Height(), 800 * 4 / 5) << "no room left for a window manager's title bar";
  EXPECT_TRUE(ownerDisabled) << "the owner took input while the picker was open";
  EXPECT_TRUE(main.IsWindowEnabled()) << "the owner stays disabled after the picker";
  fs::remove_all(chosen);
}

// The main window shows the program's icon: the window manager gets both sizes.
TEST_F(GtkDesktop, SetIconGivesTheWindowItsLargeAndSmallIcon) {
  Frame main(L"MainWnd.xml");
  OpenMain(main, 60, 60);
  main.SetIcon(kIconResource);
  gdk_display_sync(gdk_display_get_default());
  const std::optional<Stacked> window = OnScreen(main.GetWindowRect());
  ASSERT_TRUE(window);
  const std::string icon = CommandOutput("xprop -id " + window->id + " _NET_WM_ICON");
  EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << icon.substr(0, 200);
  EXPECT_NE(icon.find("Icon (16 x 16)"), std::string::npos) << icon.substr(0, 200);
}

}  // namespace
}  // namespace SkinUI
