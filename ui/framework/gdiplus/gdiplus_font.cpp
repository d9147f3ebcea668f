// Fonts and text measurement with GDI+ (the Windows build). The layouts' face "微软雅黑" is the
// system's own Microsoft YaHei; a system without it (Wine) maps the name to another CJK face
// through its font replacements.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/text_boundaries.h"
#include "ui/framework/font.h"
#include "ui/framework/gdiplus/gdiplus_session.h"
#include "ui/framework/gdiplus/gdiplus_text.h"
#include "ui/framework/messages.h"

namespace SkinUI {
namespace {

// No window shows a taller font; beyond it GDI+ only spends memory on glyphs.
constexpr int kLargestFontPixels = 1024;
// The "no limit" of a layout rectangle (GDI+ takes a width or height of 0 as a limit of its own
// in some places: a large value is unambiguous).
constexpr float kUnbounded = 1.0e6f;

using FontKey = std::tuple<std::wstring, int, bool, bool, bool>;

// Fonts by description and the surface text is measured on. The measuring surface and the fonts
// are made on the UI thread and used there (text layout belongs to it, as on Linux); the lock only
// keeps the tables whole should another thread ask.
struct TextCaches {
  std::mutex lock;
  std::map<FontKey, std::unique_ptr<Gdiplus::Font>> fonts;
  std::unique_ptr<Gdiplus::Bitmap> measuringBitmap;
  std::unique_ptr<Gdiplus::Graphics> measuring;
};

TextCaches& Caches() {
  static TextCaches* caches = new TextCaches;  // used until the process ends: never destroyed
  return *caches;
}

Gdiplus::Graphics* MeasuringGraphics() {
  TextCaches& caches = Caches();
  std::lock_guard<std::mutex> guard(caches.lock);
  if (!caches.measuring && StartGdiplus()) {
    caches.measuringBitmap = std::make_unique<Gdiplus::Bitmap>(1, 1, PixelFormat32bppPARGB);
    caches.measuring = std::make_unique<Gdiplus::Graphics>(caches.measuringBitmap.get());
    ApplyDrawingSettings(*caches.measuring);
  }
  return caches.measuring.get();
}

std::unique_ptr<Gdiplus::Font> CreateFont(const FontInfo& font) {
  const int pixels = font.size > 0 ? std::min(font.size, kLargestFontPixels) : 12;
  INT style = Gdiplus::FontStyleRegular;
  if (font.bold) style |= Gdiplus::FontStyleBold;
  if (font.italic) style |= Gdiplus::FontStyleItalic;
  if (font.underline) style |= Gdiplus::FontStyleUnderline;
  std::unique_ptr<Gdiplus::FontFamily> named;
  if (!font.face.empty()) named = std::make_unique<Gdiplus::FontFamily>(font.face.c_str());
  // A face the system lacks is drawn with its sans-serif face, as fontconfig substitutes on Linux.
  const Gdiplus::FontFamily* family =
      named && named->GetLastStatus() == Gdiplus::Ok ? named.get() : Gdiplus::FontFamily::GenericSansSerif();
  auto made = std::make_unique<Gdiplus::Font>(family, static_cast<Gdiplus::REAL>(pixels), style, Gdiplus::UnitPixel);
  if (made->GetLastStatus() != Gdiplus::Ok) return nullptr;
  return made;
}

int RoundUp(Gdiplus::REAL v) {
  // GDI+ sums advances in floating point: 24.00002 is 24 pixels.
  return static_cast<int>(std::ceil(v - 0.01f));
}

}  // namespace

void InitializeFonts() { StartGdiplus(); }

void ReleaseFontCaches() {
  TextCaches& caches = Caches();
  std::lock_guard<std::mutex> guard(caches.lock);
  caches.fonts.clear();
  caches.measuring.reset();
  caches.measuringBitmap.reset();
}

Gdiplus::Font* GdiplusFontFor(const FontInfo& font) {
  if (!StartGdiplus()) return nullptr;
  TextCaches& caches = Caches();
  std::lock_guard<std::mutex> guard(caches.lock);
  const FontKey key{font.face, font.size, font.bold, font.underline, font.italic};
  auto it = caches.fonts.find(key);
  if (it == caches.fonts.end()) it = caches.fonts.emplace(key, CreateFont(font)).first;
  return it->second.get();
}

void ApplyDrawingSettings(Gdiplus::Graphics& graphics) {
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
  graphics.SetPageUnit(Gdiplus::UnitPixel);
}

void ConfigureTextLayout(TextLayout& layout, uint32_t style, int width) {
  layout.format.reset(Gdiplus::StringFormat::GenericTypographic()->Clone());
  INT flags = layout.format->GetFormatFlags() | Gdiplus::StringFormatFlagsNoClip |
              Gdiplus::StringFormatFlagsMeasureTrailingSpaces;
  layout.boxed = width > 0 && (style & (DT_WORDBREAK | DT_END_ELLIPSIS)) != 0;
  layout.width = layout.boxed ? static_cast<float>(width) : kUnbounded;
  // Lines wrap only inside a box, and an ellipsis keeps a single line inside its box; wrapped text
  // keeps wrapping.
  const bool wraps = layout.boxed && (style & DT_WORDBREAK) && !(style & DT_SINGLELINE);
  if (!wraps) flags |= Gdiplus::StringFormatFlagsNoWrap;
  layout.format->SetFormatFlags(flags);
  layout.format->SetTrimming((style & DT_END_ELLIPSIS) && !(style & DT_WORDBREAK) && layout.boxed
                                 ? Gdiplus::StringTrimmingEllipsisCharacter
                                 : Gdiplus::StringTrimmingNone);
  Gdiplus::StringAlignment alignment = Gdiplus::StringAlignmentNear;
  if (style & DT_CENTER) alignment = Gdiplus::StringAlignmentCenter;
  else if (style & DT_RIGHT) alignment = Gdiplus::StringAlignmentFar;
  layout.format->SetAlignment(alignment);
  layout.format->SetLineAlignment(Gdiplus::StringAlignmentNear);
}

LineMetrics LineMetricsOf(Gdiplus::Font& font) {
  Gdiplus::FontFamily family;
  const INT style = font.GetStyle();
  LineMetrics metrics;
  if (font.GetFamily(&family) != Gdiplus::Ok || family.GetEmHeight(style) == 0) {
    metrics.height = static_cast<int>(std::ceil(font.GetSize()));
    return metrics;
  }
  const float perUnit = font.GetSize() / family.GetEmHeight(style);
  const float ascent = family.GetCellAscent(style) * perUnit, descent = family.GetCellDescent(style) * perUnit;
  metrics.ascent = RoundUp(ascent);
  metrics.height = metrics.ascent + RoundUp(descent);
  metrics.drawnAscent = ascent;
  return metrics;
}

std::vector<std::wstring_view> BreakIntoLines(Gdiplus::Graphics& graphics, std::wstring_view text, Gdiplus::Font& font,
                                              const TextLayout& layout) {
  const bool wraps = !(layout.format->GetFormatFlags() & Gdiplus::StringFormatFlagsNoWrap);
  if (!wraps && text.find_first_of(L"\r\n") == std::wstring_view::npos) return {text};
  // GDI+ lays the rest out in a box one line high and says how much of it the first line took.
  std::unique_ptr<Gdiplus::StringFormat> firstLine(layout.format->Clone());
  firstLine->SetFormatFlags(layout.format->GetFormatFlags() | Gdiplus::StringFormatFlagsLineLimit);
  firstLine->SetTrimming(Gdiplus::StringTrimmingNone);
  const float oneLine = font.GetHeight(&graphics) * 1.5f;
  std::vector<std::wstring_view> lines;
  size_t at = 0;
  while (at < text.size()) {
    const std::wstring_view rest = text.substr(at);
    Gdiplus::RectF bounds;
    INT fitted = 0, filled = 0;
    graphics.MeasureString(rest.data(), static_cast<INT>(rest.size()), &font, Gdiplus::RectF(0, 0, layout.width, oneLine),
                           firstLine.get(), &bounds, &fitted, &filled);
    size_t taken = std::min(static_cast<size_t>(std::max(fitted, 0)), rest.size());
    // A line break ends the line even where GDI+ counted on past it.
    const size_t lineBreak = rest.find_first_of(L"\r\n");
    if (lineBreak != std::wstring_view::npos && lineBreak < taken) taken = lineBreak;
    // Never stuck: a glyph wider than the box still takes a line of its own.
    if (taken == 0 && lineBreak != 0) taken = Platform::NextCharBoundary(rest, 0);
    std::wstring_view line = rest.substr(0, taken);
    size_t next = at + taken;
    if (next < text.size() && (text[next] == L'\r' || text[next] == L'\n')) {
      next += (text[next] == L'\r' && next + 1 < text.size() && text[next + 1] == L'\n') ? 2 : 1;
      if (next == text.size()) lines.push_back(line), line = {};  // a final line break opens an empty line
    } else {
      while (!line.empty() && line.back() == L' ') line.remove_suffix(1);
    }
    lines.push_back(line);
    at = next;
  }
  if (lines.empty()) lines.push_back({});
  return lines;
}

Size MeasureLines(Gdiplus::Graphics& graphics, const std::vector<std::wstring_view>& lines, Gdiplus::Font& font,
                  const TextLayout& layout) {
  float widest = 0;
  for (const std::wstring_view line : lines) {
    if (line.empty()) continue;
    Gdiplus::RectF bounds;
    graphics.MeasureString(line.data(), static_cast<INT>(line.size()), &font, Gdiplus::RectF(0, 0, layout.width, kUnbounded),
                           layout.format.get(), &bounds);
    widest = std::max(widest, bounds.Width);
  }
  const int count = std::max<int>(1, static_cast<int>(lines.size()));
  return {RoundUp(widest), count * LineMetricsOf(font).height};
}

Size MeasureLayout(Gdiplus::Graphics& graphics, std::wstring_view text, Gdiplus::Font& font, const TextLayout& layout) {
  return MeasureLines(graphics, BreakIntoLines(graphics, text, font, layout), font, layout);
}

Size MeasureText(std::wstring_view text, const FontInfo& font, uint32_t style, int maxWidth) {
  Gdiplus::Graphics* graphics = MeasuringGraphics();
  Gdiplus::Font* gdiFont = GdiplusFontFor(font);
  if (!graphics || !gdiFont) return {};
  TextLayout layout;
  ConfigureTextLayout(layout, style & ~DT_END_ELLIPSIS, (style & DT_WORDBREAK) ? maxWidth : 0);
  return MeasureLayout(*graphics, text, *gdiFont, layout);
}

std::vector<int> CaretOffsets(std::wstring_view text, const FontInfo& font) {
  std::vector<int> offsets(text.size() + 1, 0);
  Gdiplus::Graphics* graphics = MeasuringGraphics();
  Gdiplus::Font* gdiFont = GdiplusFontFor(font);
  if (text.empty() || !graphics || !gdiFont) return offsets;
  TextLayout layout;
  ConfigureTextLayout(layout, DT_SINGLELINE, 0);
  // The caret before a character stands where the text up to it ends, laid out as a whole.
  const auto widthOf = [&](size_t units) {
    if (units == 0) return 0;
    Gdiplus::RectF bounds;
    graphics->MeasureString(text.data(), static_cast<INT>(units), gdiFont, Gdiplus::RectF(0, 0, layout.width, kUnbounded),
                            layout.format.get(), &bounds);
    return static_cast<int>(std::lround(bounds.Width));
  };
  for (size_t unit = 0; unit < text.size();) {
    const size_t next = Platform::NextCharBoundary(text, unit);
    const int x = widthOf(unit);
    for (size_t u = unit; u < next; ++u) offsets[u] = x;
    unit = next;
  }
  offsets[text.size()] = widthOf(text.size());
  return offsets;
}

std::wstring ResolvedFamily(const FontInfo& font) {
  Gdiplus::Font* gdiFont = GdiplusFontFor(font);
  if (!gdiFont) return {};
  Gdiplus::FontFamily family;
  if (gdiFont->GetFamily(&family) != Gdiplus::Ok) return {};
  WCHAR name[LF_FACESIZE] = {};
  if (family.GetFamilyName(name, LANG_NEUTRAL) != Gdiplus::Ok) return {};
  return name;
}

}  // namespace SkinUI
