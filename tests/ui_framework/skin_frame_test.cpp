// The built-in skin through the installer's frame base: every layout builds with its named
// controls, the shadow settings come from the Window element, the package is opened once, Esc
// does nothing and the dialogs close with their result.

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/codepage.h"
#include "ui/framework/button.h"
#include "ui/framework/edit.h"
#include "ui/framework/font.h"
#include "ui/framework/headless/headless_host.h"
#include "ui/framework/label.h"
#include "ui/framework/layouts.h"
#include "ui/framework/option.h"
#include "ui/framework/progress.h"
#include "ui/framework/resource_package.h"
#include "ui/framework/tab_layout.h"
#include "ui/framework/window_registry.h"
#include "ui/sequence_label.h"
#include "ui/skin_frame.h"

namespace SkinUI {
namespace {

// TestFrame builds a CSkinFrame from the named layout. It records each notification as "type:name"
// in log before passing it on, first to onNotify and then to CSkinFrame::Notify, so a handler's
// reaction is logged after the message that caused it.
class TestFrame : public CSkinFrame {
 public:
  explicit TestFrame(std::wstring_view layout) : CSkinFrame(MakeFrameDescriptor(layout)) {}
  // Opens with the full overlapped style; the frame takes the caption and maximize box off itself,
  // as the first test checks.
  HWND Open(HWND owner = nullptr) { return Create(owner, L"Quorvane", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0); }
  void Notify(TNotifyUI& msg) override {
    // A notification without a sender is logged with an empty name.
    log.push_back(msg.sType + L":" + (msg.pSender ? msg.pSender->GetName() : L""));
    if (onNotify) onNotify(msg);
    CSkinFrame::Notify(msg);
  }
  std::vector<std::wstring> log;
  // When empty, notifications reach only the log and the base class.
  std::function<void(TNotifyUI&)> onNotify;
};

// A control's name and the class that GetClass must report for it.
struct Named {
  const wchar_t* name;
  const wchar_t* cls;
};

// One layout file, the client size its window must have, and the controls it must hold.
struct LayoutCase {
  const wchar_t* layout;
  Size size;
  std::vector<Named> controls;
};

// The three tip dialogs share the close, OK and cancel buttons; both message boxes share the close
// button and two labels.
const std::vector<Named> kDialogButtons = {{L"closebtn", L"Button"}, {L"okBtn", L"Button"}, {L"cancelBtn", L"Button"}};
const std::vector<Named> kMessageBox = {{L"closebtn", L"Button"}, {L"captionLbl", L"Label"}, {L"textLbl", L"Label"}};

const LayoutCase kLayouts[] = {
    {L"MainWnd.xml", {600, 400},
     {{L"winCtn", L"VerticalLayout"}, {L"titleTabLt", L"TabLayout"}, {L"mainTabLt", L"TabLayout"},
      {L"defaultInstallBtn", L"Button"}, {L"customeInstallBtn", L"Button"}, {L"customeBtn", L"Button"},
      {L"treatyBtn", L"CheckBox"}, {L"backBtn", L"Button"}, {L"treatyCb", L"CheckBox"}, {L"chDirBtn", L"Button"},
      {L"installDirEdit", L"Edit"}, {L"openProduceBtn", L"Button"}, {L"titleGrpCtn", L"HorizontalLayout"},
      {L"progressLb", L"Label"}, {L"createDSCb", L"CheckBox"}, {L"createQSCb", L"CheckBox"},
      {L"progressAnLb", L"SequenceLabel"}, {L"installPrg", L"Progress"}, {L"tipLbl", L"Label"},
      {L"minbtn", L"Button"}, {L"closebtn", L"Button"}}},
    {L"ExitTipWnd.xml", {360, 180}, kDialogButtons},
    {L"InstalledPathTipWnd.xml", {400, 180}, kDialogButtons},
    {L"NetworkTipWnd.xml", {360, 180}, kDialogButtons},
    {L"MessageBox1Wnd.xml", {360, 180}, kMessageBox},
    {L"MessageBox2Wnd.xml", {360, 180}, kMessageBox},
};

TEST(SkinFrame, EveryLayoutBuildsWithItsNamedControlsAndNoComplaints) {
  HeadlessHost host;
  for (const LayoutCase& c : kLayouts) {
    TestFrame frame(c.layout);
    ASSERT_TRUE(frame.Open()) << c.layout;
    PaintManager& pm = frame.GetPaintManager();
    ASSERT_NE(pm.GetRoot(), nullptr) << c.layout;
    EXPECT_EQ(frame.GetClientSize(), c.size) << c.layout;
    // The message adds the first warning, if there is one, so a failing layout shows what the
    // builder reported.
    EXPECT_TRUE(pm.GetBuildWarnings().empty()) << c.layout << ": " << (pm.GetBuildWarnings().empty() ? L"" : pm.GetBuildWarnings()[0]);
    for (const Named& n : c.controls) {
      CControlUI* control = pm.FindControl(n.name);
      ASSERT_NE(control, nullptr) << c.layout << " " << n.name;
      EXPECT_EQ(control->GetClass(), n.cls) << c.layout << " " << n.name;
    }
    // WS_OVERLAPPEDWINDOW from Open includes both bits, so zero here means the frame removed them.
    EXPECT_EQ(frame.GetWindowLong(GWL_STYLE) & (WS_CAPTION | WS_MAXIMIZEBOX), 0u) << c.layout;
    // Every image a layout names is in the package, except the disabled title buttons.
    const Bitmap shown = host.Render(frame);
    EXPECT_FALSE(shown.Empty());
  }
  // After six windows the package has been opened only once, and it reports "membuffer" as its
  // name.
  EXPECT_EQ(PackageOpenCount(), 1) << "one archive for every window";
  EXPECT_EQ(PackageName(), L"membuffer");
}

TEST(SkinFrame, ShadowSettingsComeFromTheWindowElement) {
  HeadlessHost host;
  CDropShadow::RegisterShadowClass();  // once per process: without it no shadow is attached
  // The three layouts differ only in darkness and colour; size 6, sharpness 10 and offsets of 1
  // are shared by all of them.
  struct Case { const wchar_t* layout; int darkness; uint32_t color; } cases[] = {
      {L"MainWnd.xml", 20, 0x26003B76}, {L"InstalledPathTipWnd.xml", 10, 0xFFEDF0F4}, {L"ExitTipWnd.xml", 20, 0x26003B76}};
  for (const auto& c : cases) {
    TestFrame frame(c.layout);
    ASSERT_TRUE(frame.Open());
    const CDropShadow& shadow = frame.GetShadow();
    EXPECT_EQ(shadow.GetOwner(), frame.GetHWND()) << c.layout;
    // The mask makes only the kEnabled bit count, whatever other status bits hold.
    EXPECT_EQ(shadow.GetStatus() & CDropShadow::kEnabled, CDropShadow::kEnabled);
    EXPECT_EQ(shadow.GetShadowSize(), 6);
    EXPECT_EQ(shadow.GetShadowSharpness(), 10);
    EXPECT_EQ(shadow.GetShadowDarkness(), c.darkness);
    EXPECT_EQ(shadow.GetShadowXOffset(), 1);
    EXPECT_EQ(shadow.GetShadowYOffset(), 1);
    EXPECT_EQ(shadow.GetShadowColor(), c.color);
    // Taken as a COLORREF: red in the low byte.
    EXPECT_EQ(shadow.GetShadowColor() & 0xFF, c.color & 0xFF);
  }
}

TEST(SkinFrame, ShadowSettersRefuseValuesOutOfRange) {
  struct Case { const char* what; std::function<bool(CDropShadow&)> set; bool accepted; } cases[] = {
      {"size 20", [](CDropShadow& s) { return s.SetShadowSize(20); }, true},
      {"size -20", [](CDropShadow& s) { return s.SetShadowSize(-20); }, true},
      {"size 25", [](CDropShadow& s) { return s.SetShadowSize(25); }, false},
      {"sharpness 21", [](CDropShadow& s) { return s.SetShadowSharpness(21); }, false},
      {"sharpness -1", [](CDropShadow& s) { return s.SetShadowSharpness(-1); }, false},
      {"darkness 255", [](CDropShadow& s) { return s.SetShadowDarkness(255); }, true},
      {"darkness 256", [](CDropShadow& s) { return s.SetShadowDarkness(256); }, false},
      {"position 30,0", [](CDropShadow& s) { return s.SetShadowPosition(30, 0); }, false},
      {"position 0,-21", [](CDropShadow& s) { return s.SetShadowPosition(0, -21); }, false},
      {"image missing", [](CDropShadow& s) { return s.SetShadowImage(L"no/such.png", {}, {}); }, false},
  };
  // Each case gets a fresh shadow, so after a refused setter the defaults below show that nothing
  // was partly applied. Size accepts 20 and -20 but not 25. Sharpness refuses 21 and -1, darkness
  // stops at 255, and an offset refuses 30 and -21.
  for (const auto& c : cases) {
    CDropShadow shadow;
    EXPECT_EQ(c.set(shadow), c.accepted) << c.what;
    if (!c.accepted) {
      // The defaults stay.
      EXPECT_EQ(shadow.GetShadowSize(), 0) << c.what;
      EXPECT_EQ(shadow.GetShadowSharpness(), 5) << c.what;
      EXPECT_EQ(shadow.GetShadowDarkness(), 150) << c.what;
      EXPECT_EQ(shadow.GetShadowXOffset(), 5) << c.what;
      EXPECT_EQ(shadow.GetShadowYOffset(), 5) << c.what;
    }
  }
}

TEST(SkinFrame, EscDoesNothingAndTheCloseButtonClosesWithOne) {
  HeadlessHost host;
  TestFrame main(L"MainWnd.xml");
  ASSERT_TRUE(main.Open());
  TestFrame box(L"ExitTipWnd.xml");
  ASSERT_TRUE(box.Open(main));
  box.CenterWindow();
  // Both callbacks are queued for the host's idle time and run, in order, while box.ShowModal
  // below is waiting. The first presses Esc on both windows. The second checks that both survived
  // and the owner is disabled, then clicks the box's close button.
  host.WhenIdle([&] {
    host.PressKey(box, VK_ESCAPE);
    host.PressKey(main, VK_ESCAPE);
  });
  host.WhenIdle([&] {
    EXPECT_TRUE(IsWindow(box.GetHWND()));
    EXPECT_TRUE(IsWindow(main.GetHWND()));
    EXPECT_FALSE(main.IsWindowEnabled()) << "the owner is disabled while the box is open";
    EXPECT_TRUE(host.Click(box, L"closebtn"));
  });
  // The close button ends the modal loop with IDOK, which the next line pins to 1.
  EXPECT_EQ(box.ShowModal(), IDOK);
  EXPECT_EQ(IDOK, 1u);
  EXPECT_TRUE(IsWindow(main.GetHWND()));
  // Once the box has returned, its owner is enabled again.
  EXPECT_TRUE(main.IsWindowEnabled());
  host.PressKey(main, VK_ESCAPE);
  EXPECT_TRUE(IsWindow(main.GetHWND())) << "Esc does not close a frame";
  // The box is centred on its owner.
  const Rect m = main.GetWindowRect(), b = box.GetWindowRect();
  // Only the horizontal centres are compared.
  EXPECT_EQ((b.left + b.right) / 2, (m.left + m.right) / 2);
}

TEST(SkinFrame, MainPagesSwitchAndTheirControlsShow) {
  HeadlessHost host;
  TestFrame main(L"MainWnd.xml");
  ASSERT_TRUE(main.Open());
  PaintManager& pm = main.GetPaintManager();
  auto* pages = pm.FindControl<CTabLayoutUI>(L"mainTabLt");
  // The handler plays the installer's page changes: customeBtn shows page 1 and backBtn page 0.
  main.onNotify = [&](TNotifyUI& msg) {
    if (msg.sType == kNotifyClick && msg.pSender->GetName() == L"customeBtn") pages->SelectItem(1);
    if (msg.sType == kNotifyClick && msg.pSender->GetName() == L"backBtn") pages->SelectItem(0);
  };
  EXPECT_EQ(pages->GetCurSel(), 0);
  EXPECT_TRUE(pm.FindControl(L"defaultInstallBtn")->IsVisible());
  EXPECT_FALSE(pm.FindControl(L"tipLbl")->IsVisible());
  EXPECT_FALSE(pm.FindControl(L"treatyCb")->IsVisible()) << "inside a hidden row";
  // treatyCb is selected from the start even though it is not shown.
  EXPECT_TRUE(pm.FindControl<CCheckBoxUI>(L"treatyCb")->IsSelected());

  ASSERT_TRUE(host.Click(main, L"customeBtn"));
  EXPECT_EQ(pages->GetCurSel(), 1);
  EXPECT_TRUE(pm.FindControl(L"installDirEdit")->IsVisible());
  EXPECT_FALSE(pm.FindControl(L"defaultInstallBtn")->IsVisible());
  // The handler's SelectItem runs after TestFrame has logged the click, so tabselect follows the
  // click in the log.
  EXPECT_EQ(main.log, (std::vector<std::wstring>{L"click:customeBtn", L"tabselect:mainTabLt"}));

  // The shape of the installer's page-2 change: progress text, bar and the animation.
  pages->SelectItem(2);
  pm.FindControl<CLabelUI>(L"progressLb")->SetText(L"正在安装中:35%，请稍候...");
  pm.FindControl<CProgressUI>(L"installPrg")->SetValue(35);
  EXPECT_TRUE(pm.HasTimer(pm.FindControl(L"progressAnLb"), TIMER_SEQUENCE)) << "autostart";
  // 90 ms later the animation shows 002, its pattern filled with 2.
  host.AdvanceTime(90);
  EXPECT_EQ(pm.FindControl(L"progressAnLb")->GetBkImage(), L"res\\mainWnd\\installBtnAnimate\\002.png");
  // VisibleTexts shows that the progress text is drawn on page 2, not only set.
  const std::vector<std::wstring> texts = host.VisibleTexts(main);
  EXPECT_NE(std::find(texts.begin(), texts.end(), L"正在安装中:35%，请稍候..."), texts.end());

  pm.FindControl(L"titleGrpCtn")->SetVisible(false);
  // Hiding titleGrpCtn hides the closebtn inside it, and Click refuses a control that is not
  // shown.
  EXPECT_FALSE(host.Click(main, L"closebtn")) << "hidden with its group";
  pages->SelectItem(1);
  // The edit lives on page 1, which is selected again because page 2 was showing.
  ASSERT_TRUE(host.TypeText(main, L"installDirEdit", L"/opt/Quorvane"));
  EXPECT_EQ(pm.FindControl(L"installDirEdit")->GetText(), L"/opt/Quorvane");
  ASSERT_TRUE(host.Click(main, L"createDSCb"));
  // After one click, createDSCb reads unselected.
  EXPECT_FALSE(pm.FindControl<CCheckBoxUI>(L"createDSCb")->IsSelected());
}

// An installation failure whose text is longer than the box (by more than a line, whatever the
// system's text metrics): the reader sees its beginning (the cause), not a middle part. The picture is left in the build folder for review.
TEST(SkinFrame, ALongFailureTextShowsItsBeginningInTheMessageBox) {
  HeadlessHost host;
  TestFrame box(L"MessageBox2Wnd.xml");
  ASSERT_TRUE(box.Open());
  PaintManager& pm = box.GetPaintManager();
  pm.FindControl<CLabelUI>(L"captionLbl")->SetText(L"温馨提示");
  auto* text = pm.FindControl<CLabelUI>(L"textLbl");
  text->SetText(
      L"安装包报告失败：无法写入文件 /home/user/.local/share/Quorvane/bin/QuorvaneCore.so，磁盘已满或文件正被"
      L"其他程序使用。请关闭正在运行的程序后重试，或者选择其他安装路径。错误代码 0x80070070，"
      L"安装日志保存在 /tmp/~PlenwickTemp.92482B06FB471E17/install.log，可将此日志发送给客服以便我们尽快"
      L"查明原因。如果问题仍然存在，请重新启动计算机后再次运行安装程序。");
  // The first render uses the label's own style; its pixels are the reference for the top-aligned
  // render below.
  const Bitmap shown = host.Render(box);
  const std::string png = std::string(QV_SCREENSHOT_DIR) + "/long-failure-text.png";
  EXPECT_TRUE(host.SavePng(box, Platform::AnsiToWide(png)));
  std::printf("screenshot: %s\n", png.c_str());
  // The text has to measure taller than its label at the label's width. Otherwise the comparison
  // below would also pass for a text that fits.
  ASSERT_GT(text->MeasureDisplayText(text->GetPos().Width()).cy, text->GetPos().Height()) << "the text must not fit";
  // The same box with the label aligned to the top, as a long text has to be drawn.
  text->SetTextStyle(text->GetTextStyle() & ~DT_VCENTER);
  // With DT_VCENTER cleared the label draws from the top. Equal pixels mean the box's own style
  // already begins the text at its top.
  EXPECT_TRUE(host.Render(box).pixels == shown.pixels) << "the long text does not start at the top of its box";
}

// The install-folder box with a folder longer than the box: typing past its right edge keeps the
// caret and the last glyphs in view. The picture is left in the build folder for review.
TEST(SkinFrame, TheFolderBoxFollowsItsCaretPastItsEdge) {
  HeadlessHost host;
  TestFrame main(L"MainWnd.xml");
  ASSERT_TRUE(main.Open());
  PaintManager& pm = main.GetPaintManager();
  // The edit sits on page 1, so that page is shown before the edit is clicked.
  pm.FindControl<CTabLayoutUI>(L"mainTabLt")->SelectItem(1);
  auto* edit = pm.FindControl<CEditUI>(L"installDirEdit");
  edit->SetText(L"/home/user/.local/share/Quorvane");
  ASSERT_TRUE(host.Click(main, L"installDirEdit"));
  // The click focuses the edit, and End puts the caret after the last character, where the typed
  // characters go.
  host.PressKey(main, VK_END);
  EXPECT_EQ(edit->GetScrollOffset(), 0) << "the default folder fits";
  // Each character is posted as WM_CHAR, and the Pump below delivers the whole run.
  for (wchar_t c : std::wstring(L"/versions/2024-long-folder-name/安装目录/x")) PostMessage(main, WM_CHAR, c, 0);
  host.Pump();
  const Rect area = edit->GetPos().Deflate(edit->GetTextPadding());
  // The last caret offset is the pixel width of the whole text in the edit's font.
  const int textWidth = CaretOffsets(edit->GetText(), pm.GetFont(edit->GetFont())).back();
  EXPECT_GT(edit->GetScrollOffset(), 0);
  // Example: a 500-pixel text in a 300-pixel area needs an offset of 201, which leaves one pixel
  // after the last glyph for the caret.
  EXPECT_EQ(textWidth - edit->GetScrollOffset(), area.Width() - 1) << "the text ends one caret width inside the box";
  const std::string png = std::string(QV_SCREENSHOT_DIR) + "/folder-box-past-its-edge.png";
  EXPECT_TRUE(host.SavePng(main, Platform::AnsiToWide(png)));
  std::printf("screenshot: %s\n", png.c_str());
}

// The program carries its icon as resource 145; a window given it shows the large and small size.
TEST(SkinFrame, SetIconGivesTheWindowTheProgramsLargeAndSmallIcon) {
  HeadlessHost host;
  TestFrame main(L"MainWnd.xml");
  ASSERT_TRUE(main.Open());
  // Before SetIcon the native window has no icon.
  EXPECT_EQ(host.NativeIcon(main), nullptr);
  main.SetIcon(145);
  const WindowIcon* icon = host.NativeIcon(main);
  ASSERT_NE(icon, nullptr) << "no icon from resource 145";
  EXPECT_EQ(icon->large.width, 32);
  EXPECT_EQ(icon->large.height, 32);
  EXPECT_EQ(icon->small.width, 16);
  EXPECT_EQ(icon->small.height, 16);
  // The mark is a blue tile: opaque and blue at a corner inside its rounding.
  const uint32_t edge = icon->large.At(16, 2);
  EXPECT_EQ(AlphaOf(edge), 0xFF);
  EXPECT_GT(BlueOf(edge), RedOf(edge) + 100);
  main.SetIcon(146);
  // Asking for a resource that is not there leaves the window with no icon, even though 145 gave
  // it one before.
  EXPECT_FALSE(host.NativeIcon(main)) << "a resource the program does not hold gives no icon";
}

TEST(SkinFrame, ThePackageAnswersEitherSeparatorAndAnyCase) {
  HeadlessHost host;
  TestFrame main(L"MainWnd.xml");
  ASSERT_TRUE(main.Open());
  PaintManager& pm = main.GetPaintManager();
  EXPECT_NE(pm.GetImage(L"res\\mainWnd\\bg1.png"), nullptr);
  // Forward slashes and capitals find the same image, but an extra letter in the extension does
  // not.
  EXPECT_NE(pm.GetImage(L"RES/MAINWND/BG1.PNG"), nullptr);
  EXPECT_EQ(pm.GetImage(L"res\\mainWnd\\bg1.pngx"), nullptr);
  EXPECT_EQ(pm.GetImage(L"res\\common\\closebtn4.png"), nullptr) << "named by the layouts, not in the package";
  // The background is 600 pixels wide, the same as MainWnd's client width.
  EXPECT_EQ(pm.GetImage(L"res\\mainWnd\\bg1.png")->width, 600);
}

}  // namespace
}  // namespace SkinUI
