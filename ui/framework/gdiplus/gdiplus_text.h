#pragma once
// Text layout with GDI+, shared by measurement and drawing so both place text alike (internal to
// ui/framework/gdiplus). It follows the Linux drawing's layout rules (cairo/pango_font.cpp): a
// box width only for wrapped or ellipsized text, word-then-character wrapping, an ellipsis only on
// a single line.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/framework/font.h"
#include "ui/framework/geometry.h"
#include "ui/framework/win32/windows_ui_api.h"

namespace SkinUI {

// The GDI+ font for `font`, made once and kept (UI thread only, like all text layout); null when
// GDI+ has no face at all.
Gdiplus::Font* GdiplusFontFor(const FontInfo& font);

struct TextLayout {
  // Lines wrap (or are cut with an ellipsis) at `width`; without a box the text takes the width
  // it needs and the caller aligns it.
  bool boxed = false;
  float width = 0;
  // A copy of GenericTypographic (no padding around the text: the default format's sixth of an em
  // on each side would move every label) that lays out what does not fit instead of dropping it
  // (the default cuts the last glyph of a label measured to its own width).
  std::unique_ptr<Gdiplus::StringFormat> format;
};

// Where lines sit, as the Linux drawing stacks them: pango puts the first baseline the font's
// ascent below the top and one line below the other by ascent plus descent, each rounded up to a
// whole pixel (the font's metrics grid-fitted). GDI+'s own line spacing is the unrounded sum, so
// wrapped lines would stand closer; the canvas places each line itself.
struct LineMetrics {
  int ascent = 0;   // top of a line to its baseline, whole pixels
  int height = 0;   // top of a line to the top of the next
  float drawnAscent = 0;  // where GDI+ puts the baseline below the top of the rectangle it draws in
};
LineMetrics LineMetricsOf(Gdiplus::Font& font);

// The lines `text` takes in `layout`: broken where GDI+ wraps it and at line breaks; a single line
// (or an ellipsized one) is the text itself. A line that wrapped leaves its trailing spaces out,
// as pango does; the line breaks are not part of any line.
std::vector<std::wstring_view> BreakIntoLines(Gdiplus::Graphics& graphics, std::wstring_view text, Gdiplus::Font& font,
                                              const TextLayout& layout);

// Sets `layout` up for the DT_* flags in `style`; `width` is the box the text must fit (0 or
// less: unbounded).
void ConfigureTextLayout(TextLayout& layout, uint32_t style, int width);

// The size `lines` take in `layout`: the widest line, rounded up to a whole pixel as pango rounds
// its extents, and one line height per line (an empty text takes one line).
Size MeasureLines(Gdiplus::Graphics& graphics, const std::vector<std::wstring_view>& lines, Gdiplus::Font& font,
                  const TextLayout& layout);
Size MeasureLayout(Gdiplus::Graphics& graphics, std::wstring_view text, Gdiplus::Font& font, const TextLayout& layout);

// The drawing settings every GDI+ surface of the framework uses, so text measured on one and drawn
// on another lays out alike: grey-scale anti-aliased text (a surface with alpha cannot take
// ClearType), anti-aliased shapes, pixel (0,0) covering [0,1) as in cairo.
void ApplyDrawingSettings(Gdiplus::Graphics& graphics);

}  // namespace SkinUI
