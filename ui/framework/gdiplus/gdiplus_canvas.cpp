// The canvas on GDI+ (the Windows build): shapes, images and text drawn into a premultiplied ARGB
// bitmap, placed as the cairo canvas places them (cairo/cairo_canvas.cpp), so a window looks the
// same on both systems.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/framework/canvas.h"
#include "ui/framework/gdiplus/gdiplus_session.h"
#include "ui/framework/gdiplus/gdiplus_text.h"
#include "ui/framework/messages.h"
#include "ui/framework/nine_grid.h"

namespace SkinUI {
namespace {

Gdiplus::Color ColorOf(uint32_t argb) {
  return Gdiplus::Color(static_cast<BYTE>(argb >> 24), static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8),
                        static_cast<BYTE>(argb));
}

// A rectangle path, its corners rounded by an ellipse of `radius` (the Win32 round-rect sense:
// the full width and height of the corner ellipse).
void RoundRectPath(Gdiplus::GraphicsPath& path, float x, float y, float w, float h, Size radius) {
  const float rx = std::min(radius.cx / 2.0f, w / 2), ry = std::min(radius.cy / 2.0f, h / 2);
  path.AddArc(x + w - 2 * rx, y, 2 * rx, 2 * ry, 270, 90);
  path.AddArc(x + w - 2 * rx, y + h - 2 * ry, 2 * rx, 2 * ry, 0, 90);
  path.AddArc(x, y + h - 2 * ry, 2 * rx, 2 * ry, 90, 90);
  path.AddArc(x, y, 2 * rx, 2 * ry, 180, 90);
  path.CloseFigure();
}

bool Rounded(Size radius) { return radius.cx > 1 && radius.cy > 1; }

class GdiplusCanvas : public Canvas {
 public:
  GdiplusCanvas(Bitmap& target, double scale) {
    if (target.Empty() || !StartGdiplus()) return;
    surface_ = WrapPixels(target);
    graphics_ = std::make_unique<Gdiplus::Graphics>(surface_.get());
    ApplyDrawingSettings(*graphics_);
    if (scale > 0 && scale != 1.0) {
      scaled_ = true;
      graphics_->ScaleTransform(static_cast<Gdiplus::REAL>(scale), static_cast<Gdiplus::REAL>(scale));
    }
  }
  ~GdiplusCanvas() override {
    // Everything drawn reaches the target's pixels before it is the caller's again.
    if (graphics_) graphics_->Flush(Gdiplus::FlushIntentionSync);
  }

  void Save() override {
    if (graphics_) states_.push_back(graphics_->Save());
  }
  void Restore() override {
    if (!graphics_ || states_.empty()) return;
    graphics_->Restore(states_.back());
    states_.pop_back();
  }
  void ClipRect(const Rect& rect) override {
    if (graphics_)
      graphics_->IntersectClip(Gdiplus::Rect(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height())));
  }

  void FillRect(const Rect& rect, uint32_t color, Size radius) override {
    if (!graphics_ || rect.IsEmpty() || (color >> 24) == 0) return;
    Gdiplus::SolidBrush brush(ColorOf(color));
    if (!Rounded(radius)) {
      graphics_->FillRectangle(&brush, rect.left, rect.top, rect.Width(), rect.Height());
      return;
    }
    Gdiplus::GraphicsPath path;
    RoundRectPath(path, rect.left, rect.top, rect.Width(), rect.Height(), radius);
    graphics_->FillPath(&brush, &path);
  }

  void StrokeRect(const Rect& rect, uint32_t color, int width, Size radius) override {
    if (!graphics_ || rect.IsEmpty() || width <= 0 || (color >> 24) == 0) return;
    // The border lies inside the rectangle, as a Win32 border does: the ring between the
    // rectangle and the one `width` inside it, filled (GDI+ pens on Wine leave the far edges of a
    // rounded outline out). A rounded ring has the corners cairo's stroke along the middle has:
    // half the width outside that middle line, half inside it.
    Gdiplus::SolidBrush brush(ColorOf(color));
    Gdiplus::GraphicsPath ring(Gdiplus::FillModeAlternate);
    const float x = static_cast<float>(rect.left), y = static_cast<float>(rect.top);
    const float w = static_cast<float>(rect.Width()), h = static_cast<float>(rect.Height());
    const Size inner{radius.cx - width, radius.cy - width};
    if (Rounded(radius)) RoundRectPath(ring, x, y, w, h, {radius.cx + width, radius.cy + width});
    else ring.AddRectangle(Gdiplus::RectF(x, y, w, h));
    if (w > 2 * width && h > 2 * width) {
      if (Rounded(radius) && Rounded(inner)) RoundRectPath(ring, x + width, y + width, w - 2 * width, h - 2 * width, inner);
      else ring.AddRectangle(Gdiplus::RectF(x + width, y + width, w - 2 * width, h - 2 * width));
    }
    graphics_->FillPath(&brush, &ring);
  }

  void DrawBitmap(const Bitmap& image, const Rect& dest, const Rect& sourceIn, const Rect& corner, uint8_t alphaByte,
                  bool hole, bool xtiled, bool ytiled) override {
    const Rect source = sourceIn.Intersect({0, 0, image.width, image.height});
    if (!graphics_ || image.Empty() || source.IsEmpty() || dest.IsEmpty() || alphaByte == 0) return;
    const std::unique_ptr<Gdiplus::Bitmap> picture = WrapPixels(image);
    Gdiplus::ImageAttributes attributes;
    if (alphaByte != 255) {
      Gdiplus::ColorMatrix fade = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, alphaByte / 255.0f, 0},
                                    {0, 0, 0, 0, 1}}};
      attributes.SetColorMatrix(&fade);
    }
    ForEachNineGridPart(source, dest, corner, hole, xtiled, ytiled, [&](const NineGridPart& part) {
      DrawPart(*picture, attributes, part.source, part.dest, part.tiled);
    });
  }

  void DrawText(std::wstring_view text, const Rect& rect, const FontInfo& font, uint32_t color,
                uint32_t style) override {
    if (!graphics_ || text.empty() || rect.IsEmpty() || (color >> 24) == 0) return;
    Gdiplus::Font* gdiFont = GdiplusFontFor(font);
    if (!gdiFont) return;
    TextLayout layout;
    ConfigureTextLayout(layout, style, rect.Width());
    const std::vector<std::wstring_view> lines = BreakIntoLines(*graphics_, text, *gdiFont, layout);
    const Size size = MeasureLines(*graphics_, lines, *gdiFont, layout);
    // In a box GDI+ aligns the lines; without one the text's own width is the box, aligned here.
    float x = static_cast<float>(rect.left);
    if (!layout.boxed) {
      if (style & DT_CENTER) x = rect.left + (rect.Width() - size.cx) / 2.0f;
      else if (style & DT_RIGHT) x = static_cast<float>(rect.right - size.cx);
    }
    // Several lines taller than their box start at its top, so their beginning shows (as Win32's
    // DrawText without DT_SINGLELINE, which ignores the vertical flags); a text that fits keeps
    // its vertical alignment, and a single line is centred even when the font is taller.
    const bool overflowing = !(style & DT_SINGLELINE) && size.cy > rect.Height();
    float y = static_cast<float>(rect.top);
    if (!overflowing && (style & DT_VCENTER)) y = rect.top + (rect.Height() - size.cy) / 2.0f;
    else if (!overflowing && (style & DT_BOTTOM)) y = static_cast<float>(rect.bottom - size.cy);
    const float boxWidth = layout.boxed ? layout.width : static_cast<float>(size.cx);
    CanvasState state(*this);
    ClipRect(rect);
    Gdiplus::SolidBrush brush(ColorOf(color));
    // Each line on its own baseline, stacked as the Linux drawing stacks them (LineMetrics); a
    // broken line is drawn whole, it already fits.
    const LineMetrics metrics = LineMetricsOf(*gdiFont);
    std::unique_ptr<Gdiplus::StringFormat> oneLine(layout.format->Clone());
    if (lines.size() > 1) oneLine->SetFormatFlags(layout.format->GetFormatFlags() | Gdiplus::StringFormatFlagsNoWrap);
    float baseline = std::floor(y) + metrics.ascent;
    for (const std::wstring_view line : lines) {
      if (!line.empty())
        graphics_->DrawString(line.data(), static_cast<INT>(line.size()), gdiFont,
                              Gdiplus::RectF(std::floor(x), baseline - metrics.drawnAscent, boxWidth,
                                             static_cast<float>(metrics.height) + 1),
                              oneLine.get(), &brush);
      baseline += metrics.height;
    }
  }

 private:
  void DrawPart(Gdiplus::Bitmap& picture, Gdiplus::ImageAttributes& attributes, const Rect& from, const Rect& to,
                bool tiled) {
    if (from.IsEmpty() || to.IsEmpty()) return;
    // Scaled, no part lands pixel for pixel: every part is stretched.
    const bool sameSize = !scaled_ && from.Width() == to.Width() && from.Height() == to.Height();
    if (tiled && !sameSize) {
      // The part repeats from the destination's corner on, unscaled.
      attributes.SetWrapMode(Gdiplus::WrapModeTile);
      Gdiplus::TextureBrush brush(&picture, Gdiplus::Rect(from.left, from.top, from.Width(), from.Height()), &attributes);
      brush.TranslateTransform(static_cast<Gdiplus::REAL>(to.left), static_cast<Gdiplus::REAL>(to.top));
      graphics_->FillRectangle(&brush, to.left, to.top, to.Width(), to.Height());
      return;
    }
    const Gdiplus::Rect toRect(to.left, to.top, to.Width(), to.Height());
    if (sameSize) {
      graphics_->SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
      graphics_->DrawImage(&picture, toRect, from.left, from.top, from.Width(), from.Height(), Gdiplus::UnitPixel,
                           &attributes);
      return;
    }
    // A stretched part takes its edge pixels from inside itself (cairo's padding): GDI+ would
    // blend in the neighbouring part of the image, or the transparent outside at the image's
    // edge. So the part is drawn from a copy of its own, mirrored at its edges.
    const std::unique_ptr<Gdiplus::Bitmap> part(
        picture.Clone(Gdiplus::Rect(from.left, from.top, from.Width(), from.Height()), PixelFormat32bppPARGB));
    if (!part || part->GetLastStatus() != Gdiplus::Ok) return;
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    graphics_->SetInterpolationMode(Gdiplus::InterpolationModeBilinear);
    graphics_->DrawImage(part.get(), toRect, 0, 0, from.Width(), from.Height(), Gdiplus::UnitPixel, &attributes);
  }

  std::unique_ptr<Gdiplus::Bitmap> surface_;
  std::unique_ptr<Gdiplus::Graphics> graphics_;
  std::vector<Gdiplus::GraphicsState> states_;
  bool scaled_ = false;
};

}  // namespace

std::unique_ptr<Canvas> CreateBitmapCanvas(Bitmap& target, double scale) {
  return std::make_unique<GdiplusCanvas>(target, scale);
}

}  // namespace SkinUI
