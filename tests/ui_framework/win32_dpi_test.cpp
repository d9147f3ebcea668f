// The installer's windows on a scaled display (run by run_at_dpi with the Wine prefix at
// QV_TEST_DPI dots per inch). The program carries the installer's manifest, so the system treats
// it as the installer: aware of each monitor's scaling, given screen pixels. A window must then be
// as large to the eye as at 100 %: its frame the layout's size times the scaling, the whole
// picture drawn at that size (not the 100 % picture in a corner of a larger window), centred on
// the screen. The screenshots are left in the build folder for review.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "ui/framework/headless/headless_host.h"
#include "ui/framework/message_queue.h"
#include "ui/framework/win32/win32_host.h"
#include "ui/skin_frame.h"

namespace SkinUI {
namespace {

constexpr wchar_t kTestClass[] = L"QuorvaneWin32ScalingTest";

class Frame : public CSkinFrame {
 public:
  explicit Frame(std::wstring_view layout, std::wstring className = {})
      : CSkinFrame([&] {
          FrameDescriptor d = MakeFrameDescriptor(layout);
          if (!className.empty()) d.windowClassName = std::move(className);
          return d;
        }()) {}
  HWND Open() { return Create(nullptr, L"Quorvane", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0); }
};

int ExpectedDpi() {
  const std::optional<std::wstring> dpi = Platform::GetEnvironmentVariable(L"QV_TEST_DPI");
  return dpi ? std::wcstol(dpi->c_str(), nullptr, 10) : 96;
}

// `shown` brought back to `width` × `height` by averaging the screen pixels that cover each
// layout pixel (the part of a screen pixel a layout pixel covers counts by its share).
Bitmap ScaledDown(const Bitmap& shown, int width, int height) {
  Bitmap out(width, height);
  const double sx = static_cast<double>(shown.width) / width, sy = static_cast<double>(shown.height) / height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double sum[4] = {0, 0, 0, 0}, weight = 0;
      for (int v = static_cast<int>(y * sy); v < std::min<double>(shown.height, std::ceil((y + 1) * sy)); ++v)
        for (int u = static_cast<int>(x * sx); u < std::min<double>(shown.width, std::ceil((x + 1) * sx)); ++u) {
          const double w = (std::min((x + 1) * sx, u + 1.0) - std::max(x * sx, static_cast<double>(u))) *
                           (std::min((y + 1) * sy, v + 1.0) - std::max(y * sy, static_cast<double>(v)));
          const uint32_t p = shown.At(u, v);
          for (int c = 0; c < 4; ++c) sum[c] += w * ((p >> (8 * c)) & 0xFF);
          weight += w;
        }
      uint32_t p = 0;
      for (int c = 0; c < 4; ++c) p |= static_cast<uint32_t>(std::lround(sum[c] / weight)) << (8 * c);
      out.At(x, y) = p;
    }
  return out;
}

// Pixels whose channels all lie within `fuzz` of each other (ImageMagick's -fuzz in 8-bit steps).
int SamePixels(const Bitmap& a, const Bitmap& b, int fuzz) {
  int same = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
    bool close = true;
    for (int shift = 0; shift < 32; shift += 8)
      close = close && std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) -
                                static_cast<int>((b.pixels[i] >> shift) & 0xFF)) <= fuzz;
    same += close;
  }
  return same;
}

Bitmap HeadlessDrawing(const std::wstring& layout) {
  HeadlessHost host;
  Frame frame(layout);
  if (!frame.Open()) return {};
  host.Pump();
  return host.Render(frame);
}

void Save(const Bitmap& picture, const std::string& name) {
  Platform::WriteFileAtomically(Platform::AnsiToWide(std::string(QV_SCREENSHOT_DIR) + "/" + name + ".png"),
                                EncodePng(picture));
}

TEST(Win32Scaling, EachWindowIsAsLargeOnTheScreenAsAtOneHundredPercent) {
  const int dpi = ExpectedDpi();
  const double scale = dpi / 96.0;
  for (const wchar_t* layout : {L"MainWnd.xml", L"exitTipWnd.xml", L"InstalledPathTipWnd.xml"}) {
    const std::string name = Platform::WideToUtf8(layout);
    const Bitmap drawn = HeadlessDrawing(layout);
    ASSERT_FALSE(drawn.Empty()) << name;
    Win32Host host;
    ASSERT_TRUE(host.IsAvailable());
    Frame frame(layout, kTestClass);
    ASSERT_TRUE(frame.Open()) << name;
    MessageQueue::ForCurrentThread().KillTimers(frame);  // the animations stay at their first frame
    frame.CenterWindow();
    ASSERT_TRUE(host.RunUntil([&] { return host.HasDrawn(frame); }, 5000)) << name << " never painted";
    host.RunUntil([] { return false; }, 50);
    EXPECT_DOUBLE_EQ(host.DisplayScale(frame), scale) << name << ": the system's scaling reached the window";

    const std::optional<Rect> native = host.NativeFrame(frame);
    ASSERT_TRUE(native) << name;
    EXPECT_EQ(native->Width(), std::lround(drawn.width * scale)) << name;
    EXPECT_EQ(native->Height(), std::lround(drawn.height * scale)) << name;
    // Centred on the screen in screen pixels, as at 100 % (within the rounding of the scaling).
    const Rect work = host.GetWorkArea(frame.GetWindowRect());
    const double centreX = (work.left + work.right) / 2.0 * scale, centreY = (work.top + work.bottom) / 2.0 * scale;
    if (native->Width() <= work.Width() * scale && native->Height() <= work.Height() * scale) {
      EXPECT_NEAR((native->left + native->right) / 2.0, centreX, 1 + scale) << name;
      EXPECT_NEAR((native->top + native->bottom) / 2.0, centreY, 1 + scale) << name;
    }

    const std::optional<Bitmap> shown = host.CaptureNativeWindow(frame);
    ASSERT_TRUE(shown) << name;
    ASSERT_EQ(shown->width, native->Width()) << name;
    Save(*shown, "win32-" + std::to_string(dpi) + "dpi-" + name);
    // The whole layout fills the window: brought back to 100 %, the screen shows the drawing. Edges
    // and text differ in their anti-aliasing only (at 125 % up to 5.4 % of a dialog's pixels, at
    // 200 % 0.4 %); a picture left at 100 % or cut off differs in most of its text and buttons.
    const Bitmap back = ScaledDown(*shown, drawn.width, drawn.height);
    const int total = drawn.width * drawn.height, same = SamePixels(back, drawn, 38);
    std::printf("%s at %d dpi: %dx%d on the screen; scaled back, %d of %d pixels differ\n", name.c_str(), dpi,
                native->Width(), native->Height(), total - same, total);
    EXPECT_GE(same, total * 93 / 100) << name;
  }
}

}  // namespace
}  // namespace SkinUI
