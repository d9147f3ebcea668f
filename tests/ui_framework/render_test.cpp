// What a window shows: known pixels of a rendered fixture, the face alias, text measurement.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "tests/ui_framework/fixture_window.h"
#include "ui/framework/canvas.h"
#include "ui/framework/font.h"
#include "ui/framework/headless/headless_host.h"
#include "ui/framework/label.h"
#include "ui/framework/progress.h"
#include "ui/framework/window_icon.h"

namespace SkinUI {
namespace {

using SkinUITest::FixtureWindow;

uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

TEST(Render, NineGridUnstretchedFillTextAndRoundCorners) {
  HeadlessHost host;
  FixtureWindow w(L"paint.xml");
  ASSERT_TRUE(w.Open());
  const Bitmap shown = host.Render(w);
  ASSERT_EQ(shown.width, 40);
  ASSERT_EQ(shown.height, 30);

  struct Case { int x, y; uint32_t color; const char* why; } cases[] = {
      {20, 1, Opaque(0xFF0000), "top edge of the nine-grid"},
      {20, 9, Opaque(0xFF0000), "bottom edge of the nine-grid"},
      {1, 5, Opaque(0xFF0000), "left edge of the nine-grid"},
      {5, 5, Opaque(0xFFFFFF), "the centre starts after the 2-pixel corner; stretched it would be red"},
      {35, 5, Opaque(0xFFFFFF), "centre near the right corner"},
      {15, 15, Opaque(0xFFFF00), "the fill shows the image's left part unscaled; stretched it would be magenta"},
      {30, 15, Opaque(0x00FF00), "the unfilled part shows the bar's background"},
      {0, 0, 0, "outside the round corner"},
      {39, 29, 0, "outside the round corner"},
      {2, 25, Opaque(0x0000FF), "the root's background"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown.At(c.x, c.y), c.color) << c.why << " at " << c.x << "," << c.y;

  // The label's white glyph leaves light pixels on the blue background.
  int light = 0;
  for (int y = 20; y < 30; ++y)
    for (int x = 10; x < 30; ++x) light += GreenOf(shown.At(x, y)) > 0x80;
  EXPECT_GT(light, 3);
  EXPECT_EQ(host.RenderCount(w), 1);
  EXPECT_FALSE(host.NeedsRepaint(w));

  w.Find<CProgressUI>(L"prg")->SetValue(100);
  EXPECT_TRUE(host.NeedsRepaint(w));
  EXPECT_EQ(host.Render(w).At(30, 15), Opaque(0xFF00FF)) << "a full bar shows the whole image";
}

TEST(Render, LayoutFaceResolvesToTheBundledCjkFace) {
  InitializeFonts();
  EXPECT_EQ(ResolvedFamily({L"微软雅黑", 14}), L"WenQuanYi Micro Hei");
  EXPECT_EQ(ResolvedFamily({L"Microsoft YaHei", 14}), L"WenQuanYi Micro Hei");
}

TEST(Render, TextMeasurementFollowsFontAndStyle) {
  const FontInfo font{L"微软雅黑", 14};
  const Size one = MeasureText(L"安装", font, DT_SINGLELINE);
  const Size two = MeasureText(L"安装安装", font, DT_SINGLELINE);
  EXPECT_GE(one.cx, 24);
  EXPECT_LE(one.cx, 32);
  EXPECT_NEAR(two.cx, 2 * one.cx, 2);
  EXPECT_GT(MeasureText(L"安装", {L"微软雅黑", 28}, DT_SINGLELINE).cx, one.cx + 20);
  // Wrapped at a narrow width, the text takes more lines; "\r\n" breaks a line.
  EXPECT_GT(MeasureText(L"检测到计算机中已存在此软件", font, DT_WORDBREAK, 60).cy, 2 * one.cy);
  EXPECT_GE(MeasureText(L"安装程序\r\n正在运行", font, DT_WORDBREAK, 300).cy, 2 * one.cy - 2);
  EXPECT_EQ(MeasureText(L"", font, DT_SINGLELINE).cx, 0);
}

TEST(Render, EllipsisKeepsALongLineInsideItsBox) {
  Bitmap narrow(40, 20), wide(40, 20);
  {
    const std::unique_ptr<Canvas> a = CreateBitmapCanvas(narrow), b = CreateBitmapCanvas(wide);
    const FontInfo font{L"微软雅黑", 14};
    a->DrawText(L"很长很长很长很长", {0, 0, 20, 20}, font, 0xFF000000, DT_SINGLELINE | DT_END_ELLIPSIS);
    b->DrawText(L"很长很长很长很长", {0, 0, 40, 20}, font, 0xFF000000, DT_SINGLELINE);
  }
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 40; ++x) ASSERT_EQ(narrow.At(x, y), 0u) << "drawn outside its box at " << x;
  int inked = 0;
  for (uint32_t p : wide.pixels) inked += p != 0;
  EXPECT_GT(inked, 20);
}

// The rows from the first to one past the last with anything drawn; {0, 0} when nothing is.
std::pair<int, int> InkedRows(const Bitmap& b) {
  int first = -1, last = -1;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      if (b.At(x, y) != 0) {
        if (first < 0) first = y;
        last = y;
      }
  return first < 0 ? std::make_pair(0, 0) : std::make_pair(first, last + 1);
}

// A long failure reason in a message box must show its cause, which comes first: lines that do not
// fit start at the top of their box. Text that fits keeps its vertical alignment.
TEST(Render, SeveralLinesTallerThanTheirBoxStartAtTheTop) {
  const FontInfo font{L"微软雅黑", 14};
  const wchar_t* reason =
      L"1.code=28；2.msg=the package download stopped after three retries；3.缓存磁盘容量=68.37G；"
      L"4.缓存读写权限=可读；5.服务器连接状态code=0";
  struct Case {
    const wchar_t* text;
    uint32_t style;
    int height;
    bool fromTop;
    const char* why;
  } cases[] = {
      {reason, DT_WORDBREAK | DT_VCENTER | DT_CENTER, 40, true, "wrapped and centred, taller than the box"},
      {reason, DT_WORDBREAK | DT_BOTTOM, 40, true, "wrapped and bottom-aligned, taller than the box"},
      {L"第一行\r\n第二行\r\n第三行\r\n第四行", DT_VCENTER, 40, true, "line breaks without wrapping"},
      {L"安装失败", DT_WORDBREAK | DT_VCENTER | DT_CENTER, 80, false, "one line that fits stays centred"},
      {L"安装程序检测到Quorvane\r\n正在运行", DT_WORDBREAK | DT_VCENTER | DT_CENTER, 80, false,
       "two lines that fit stay centred"},
      {L"安装", DT_SINGLELINE | DT_VCENTER, 10, false, "a single line lower than its font stays centred"},
  };
  for (const Case& c : cases) {
    Bitmap drawn(200, c.height), atTop(200, c.height);
    {
      const std::unique_ptr<Canvas> a = CreateBitmapCanvas(drawn), b = CreateBitmapCanvas(atTop);
      a->DrawText(c.text, {0, 0, 200, c.height}, font, 0xFF000000, c.style);
      b->DrawText(c.text, {0, 0, 200, c.height}, font, 0xFF000000, c.style & ~(DT_VCENTER | DT_BOTTOM));
    }
    EXPECT_EQ(drawn.pixels == atTop.pixels, c.fromTop) << c.why;
    if (!c.fromTop) {
      const auto [first, end] = InkedRows(drawn);
      EXPECT_NEAR(first, c.height - end, 4) << c.why << ": inked rows " << first << ".." << end;
    }
  }
}

TEST(Render, PngRoundTripAndRefusedInput) {
  Bitmap b(3, 2, 0xFF102030);
  b.At(2, 1) = 0x80402010;  // half transparent, premultiplied
  const std::optional<Bitmap> back = DecodePng(EncodePng(b));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->At(0, 0), 0xFF102030u);
  EXPECT_EQ(AlphaOf(back->At(2, 1)), 0x80);

  std::string huge = EncodePng(b);
  huge[16] = huge[17] = '\x7f';  // claims a width of about two billion pixels
  struct Case { std::string bytes; const char* why; } cases[] = {
      {"", "empty"}, {"\x89PNG\r\n\x1a\n", "signature only"}, {huge, "size beyond any skin image"},
      {EncodePng(b).substr(0, 40), "cut short"}, {"GIF89a................................", "another format"}};
  for (const auto& c : cases) EXPECT_FALSE(DecodePng(c.bytes)) << c.why;
}

// An .ico file as the build writes it: a directory, then one PNG per entry.
std::string IconFile(const std::vector<std::string>& pngs, const std::vector<int>& sides) {
  const auto put = [](std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string out;
  put(out, 0, 2);
  put(out, 1, 2);
  put(out, static_cast<uint32_t>(pngs.size()), 2);
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(pngs.size());
  for (size_t i = 0; i < pngs.size(); ++i) {
    put(out, static_cast<uint32_t>(sides[i] & 0xFF), 1);
    put(out, static_cast<uint32_t>(sides[i] & 0xFF), 1);
    put(out, 0, 2);
    put(out, 1, 2);
    put(out, 32, 2);
    put(out, static_cast<uint32_t>(pngs[i].size()), 4);
    put(out, offset, 4);
    offset += static_cast<uint32_t>(pngs[i].size());
  }
  for (const std::string& png : pngs) out += png;
  return out;
}

TEST(WindowIcon, IconFilesGiveTheirImagesAndTheSizesAWindowShows) {
  const std::string red = EncodePng(Bitmap(16, 16, 0xFFFF0000)), green = EncodePng(Bitmap(48, 48, 0xFF00FF00));
  const std::string good = IconFile({red, green}, {16, 48});
  const std::vector<Bitmap> images = DecodeIcon(good);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].width, 16);
  EXPECT_EQ(images[1].width, 48);
  // The exact size when there is one; else the smallest larger image scaled down.
  struct Pick { int size; uint32_t colour; } picks[] = {{16, 0xFFFF0000}, {32, 0xFF00FF00}, {8, 0xFFFF0000}, {64, 0xFF00FF00}};
  for (const Pick& p : picks) {
    const Bitmap icon = IconOfSize(images, p.size);
    ASSERT_EQ(icon.width, p.size);
    ASSERT_EQ(icon.height, p.size);
    EXPECT_EQ(icon.At(p.size / 2, p.size / 2), p.colour) << p.size;
  }
  EXPECT_TRUE(IconOfSize({}, 16).Empty());

  std::string offsetOutside = good;
  offsetOutside[6 + 12] = '\x7f';  // the first image's offset far beyond the file
  std::string countTooLarge = good;
  countTooLarge[4] = countTooLarge[5] = '\xff';  // 65535 entries: a directory longer than the file
  struct Broken { std::string bytes; size_t images; const char* why; } broken[] = {
      {"", 0, "empty"},
      {good.substr(0, 5), 0, "shorter than the directory header"},
      {countTooLarge, 0, "more entries than the file holds"},
      {offsetOutside, 1, "an entry outside the file is left out"},
      {good.substr(0, good.size() - 10), 1, "the last image cut short is left out"},
      {IconFile({"BM not a png, an old bitmap entry"}, {16}), 0, "an entry that is not PNG"},
      {std::string("\x00\x00\x02\x00\x00\x00", 6), 0, "a cursor file"},
  };
  for (const Broken& b : broken) EXPECT_EQ(DecodeIcon(b.bytes).size(), b.images) << b.why;
}

// An icon group as a Windows module holds it: the directory of an .ico file whose entries end with
// an image number (2 bytes) instead of an offset, each image a resource of its own.
std::string IconGroup(const std::vector<int>& ids, const std::vector<int>& sides) {
  const auto put = [](std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string out;
  put(out, 0, 2);
  put(out, 1, 2);
  put(out, static_cast<uint32_t>(ids.size()), 2);
  for (size_t i = 0; i < ids.size(); ++i) {
    put(out, static_cast<uint32_t>(sides[i] & 0xFF), 1);
    put(out, static_cast<uint32_t>(sides[i] & 0xFF), 1);
    put(out, 0, 2);
    put(out, 1, 2);
    put(out, 32, 2);
    put(out, 0, 4);
    put(out, static_cast<uint32_t>(ids[i]), 2);
  }
  return out;
}

TEST(WindowIcon, IconGroupsGiveTheImagesTheyName) {
  const std::string red = EncodePng(Bitmap(16, 16, 0xFFFF0000)), green = EncodePng(Bitmap(48, 48, 0xFF00FF00));
  const std::map<int, std::string> resources = {{1, red}, {2, green}, {3, "BM an old bitmap image"}};
  const auto imageById = [&](int id) {
    const auto it = resources.find(id);
    return it == resources.end() ? std::string_view() : std::string_view(it->second);
  };
  const std::vector<Bitmap> images = DecodeIconGroup(IconGroup({2, 1}, {48, 16}), imageById);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].width, 48) << "in the group's order";
  EXPECT_EQ(images[1].At(8, 8), 0xFFFF0000u);

  std::string countTooLarge = IconGroup({1}, {16});
  countTooLarge[4] = countTooLarge[5] = '\xff';
  struct Broken { std::string group; size_t images; const char* why; } broken[] = {
      {"", 0, "empty"},
      {IconGroup({1, 9}, {16, 32}), 1, "an image the module lacks is left out"},
      {IconGroup({3}, {16}), 0, "an image that is not PNG"},
      {countTooLarge, 0, "more entries than the directory holds"},
      {IconGroup({1}, {16}).substr(0, 12), 0, "an entry cut short"},
  };
  for (const Broken& b : broken) EXPECT_EQ(DecodeIconGroup(b.group, imageById).size(), b.images) << b.why;
}

// A program that never drew text (a tool that stopped at its usage line) gives nothing back:
// asking pango for its font map there would start pango's fontconfig thread, only for the reset to
// pull fontconfig away under it (an occasional crash at exit).
TEST(RenderDeathTest, ReleasingFontsNeverUsedStartsNoThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, in which no test drew text
  const auto threads = [] {
    int n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
  };
  EXPECT_EXIT(
      {
        const int before = threads();
        ReleaseFontCaches();
        std::exit(threads() == before ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace SkinUI
