/*
 * Implements the Canvas interface on a cairo context, either one handed in by a host or one the
 * canvas creates over a Bitmap's own pixel buffer. Rectangles are built as paths by RectPath and
 * filled or stroked in a 0xAARRGGBB colour converted by SetColor. Images are wrapped as cairo
 * surfaces without copying, split by the nine-grid splitter, and each piece is clipped, scaled or
 * tiled by DrawPart. Text goes through a pango layout set up by the shared ConfigureTextLayout, so
 * drawing matches measurement. DrawPart and DrawText bracket their clip and transform in
 * cairo_save/cairo_restore, while FillRect and StrokeRect leave their colour and line width set on
 * the context.
 */
#include "ui/framework/cairo/cairo_canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>

#include "ui/framework/cairo/pango_text.h"
#include "ui/framework/messages.h"
#include "ui/framework/nine_grid.h"

namespace SkinUI {
namespace {

// Splits 0xAARRGGBB into cairo's 0..1 channels; for example 0x80FF0000 gives red 1.0, green 0,
// blue 0 and alpha 128/255 ≈ 0.502.
void SetColor(cairo_t* cr, uint32_t color) {
  cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                        ((color >> 24) & 0xFF) / 255.0);
}

// A rectangle path, its corners rounded by an ellipse of `radius` (the Win32 round-rect sense:
// the full width and height of the corner ellipse).
void RectPath(cairo_t* cr, double x, double y, double w, double h, Size radius) {
  // Corner sizes are halved into ellipse semi-axes and capped at half the box. A 10x6 box asked
  // for a 40x40 corner gets rx 5 and ry 3, which is a full ellipse.
  const double rx = std::min(radius.cx / 2.0, w / 2), ry = std::min(radius.cy / 2.0, h / 2);
  // A zero or negative radius on either axis gives a plain rectangle.
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  // A new sub-path keeps the first arc from being joined by a line to any current point already on
  // the context.
  cairo_new_sub_path(cr);
  // Each corner is a unit-circle arc scaled to rx by ry around its centre. The restore undoes the
  // scale once the arc is in the path, so a later stroke width is not scaled with it.
  const auto corner = [&](double cx, double cy, double from, double to) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, to);
    cairo_restore(cr);
  };
  // Corners go clockwise from the top-right in cairo's y-down angles, and cairo_arc draws the
  // straight edge from the previous arc's end to each new start.
  corner(x + w - rx, y + ry, -M_PI / 2, 0);
  corner(x + w - rx, y + h - ry, 0, M_PI / 2);
  corner(x + rx, y + h - ry, M_PI / 2, M_PI);
  corner(x + rx, y + ry, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Shares the bitmap's buffer as an ARGB32 surface with a stride of width*4 bytes; the surface must
// be destroyed before that buffer moves or is resized.
cairo_surface_t* WrapBitmap(const Bitmap& bitmap) {
  // cairo only reads from the source surface; the pixels stay the caller's.
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bitmap.pixels.data())),
                                             CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height, bitmap.width * 4);
}

}  // namespace

std::unique_ptr<Canvas> CreateBitmapCanvas(Bitmap& target, double scale) {
  return std::make_unique<CairoCanvas>(target, scale);
}

CairoCanvas::CairoCanvas(cairo_t* cr) : cr_(cr) {}

// This canvas owns both the surface over `target` and the context; a scale of 1 or less than or
// equal to 0 leaves the identity transform.
CairoCanvas::CairoCanvas(Bitmap& target, double scale) {
  ownSurface_ = WrapBitmap(target);
  cr_ = cairo_create(ownSurface_);
  ownContext_ = true;
  if (scale > 0 && scale != 1.0) cairo_scale(cr_, scale, scale);
}

CairoCanvas::~CairoCanvas() {
  // Flushing before destroying the context puts cairo's pending writes into the target's pixels; a
  // borrowed context is left to its owner.
  if (ownContext_) {
    Flush();
    cairo_destroy(cr_);
  }
  if (ownSurface_) cairo_surface_destroy(ownSurface_);
}

void CairoCanvas::Flush() {
  if (ownSurface_) cairo_surface_flush(ownSurface_);
}

void CairoCanvas::Save() { cairo_save(cr_); }
void CairoCanvas::Restore() { cairo_restore(cr_); }

void CairoCanvas::ClipRect(const Rect& rect) {
  // Negative sizes clamp to zero, so an inverted rect clips everything away.
  cairo_rectangle(cr_, rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
  cairo_clip(cr_);
}

void CairoCanvas::FillRect(const Rect& rect, uint32_t color, Size radius) {
  // Empty rects and fully transparent colours draw nothing.
  if (rect.IsEmpty() || (color >> 24) == 0) return;
  SetColor(cr_, color);
  RectPath(cr_, rect.left, rect.top, rect.Width(), rect.Height(), radius);
  cairo_fill(cr_);
}

void CairoCanvas::StrokeRect(const Rect& rect, uint32_t color, int width, Size radius) {
  if (rect.IsEmpty() || width <= 0 || (color >> 24) == 0) return;
  SetColor(cr_, color);
  cairo_set_line_width(cr_, width);
  // The stroke lies inside the rectangle, as a Win32 border does.
  const double half = width / 2.0;
  // Insetting by half the pen keeps the stroke inside the rect. A width 2 stroke on a rect from 0
  // to 10 runs along 1..9 and covers 0..10.
  RectPath(cr_, rect.left + half, rect.top + half, rect.Width() - width, rect.Height() - width, radius);
  cairo_stroke(cr_);
}

// Draws the `from` rectangle of `image` into `to`. It is stretched to fit, or when tiled it
// repeats at its own size from the top-left of `to`.
void CairoCanvas::DrawPart(cairo_surface_t* image, const Rect& from, const Rect& to, double alpha, bool tiled) {
  if (from.IsEmpty() || to.IsEmpty()) return;
  // The sub-surface views the part without copying, so pad or repeat extends from the part's own
  // edges rather than from neighbouring image pixels.
  cairo_surface_t* part = cairo_surface_create_for_rectangle(image, from.left, from.top, from.Width(), from.Height());
  cairo_save(cr_);
  cairo_rectangle(cr_, to.left, to.top, to.Width(), to.Height());
  cairo_clip(cr_);
  cairo_translate(cr_, to.left, to.top);
  const bool sameSize = from.Width() == to.Width() && from.Height() == to.Height();
  // For example, a 4x4 part drawn into a 12x8 box scales by 3 and 2; tiled parts are never scaled.
  if (!tiled && !sameSize) cairo_scale(cr_, double(to.Width()) / from.Width(), double(to.Height()) / from.Height());
  cairo_set_source_surface(cr_, part, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr_);
  // PAD repeats edge pixels, so bilinear sampling at the border does not fade to transparent.
  cairo_pattern_set_extend(pattern, tiled ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  // Same-size and tiled copies map pixel for pixel, so nearest sampling keeps them sharp.
  cairo_pattern_set_filter(pattern, sameSize || tiled ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  if (alpha >= 1.0) cairo_paint(cr_);
  else cairo_paint_with_alpha(cr_, alpha);
  cairo_restore(cr_);
  cairo_surface_destroy(part);
}

void CairoCanvas::DrawBitmap(const Bitmap& image, const Rect& dest, const Rect& sourceIn, const Rect& corner,
                             uint8_t alphaByte, bool hole, bool xtiled, bool ytiled) {
  // Clamping the source to the image keeps every nine-grid piece inside the wrapped surface.
  const Rect source = sourceIn.Intersect({0, 0, image.width, image.height});
  if (image.Empty() || source.IsEmpty() || dest.IsEmpty() || alphaByte == 0) return;
  cairo_surface_t* surface = WrapBitmap(image);
  const double alpha = alphaByte / 255.0;
  // One surface wraps the image for all parts, and each part is drawn with the same constant
  // opacity.
  ForEachNineGridPart(source, dest, corner, hole, xtiled, ytiled,
                      [&](const NineGridPart& part) { DrawPart(surface, part.source, part.dest, alpha, part.tiled); });
  cairo_surface_destroy(surface);
}

void CairoCanvas::DrawText(std::wstring_view text, const Rect& rect, const FontInfo& font, uint32_t color,
                           uint32_t style) {
  if (text.empty() || rect.IsEmpty() || (color >> 24) == 0) return;
  PangoLayout* layout = pango_cairo_create_layout(cr_);
  // The rect width is passed so that wrapping and the ellipsis follow the same rules as
  // measurement.
  ConfigureTextLayout(layout, text, font, style, rect.Width());
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  // With a layout width pango aligns inside it; without, the box is aligned here.
  const bool boxed = pango_layout_get_width(layout) > 0;
  double x = rect.left;
  if (!boxed) {
    // For example, text 60 pixels wide centred in a box from 10 to 110 starts at x 30.
    if (style & DT_CENTER) x = rect.left + (rect.Width() - w) / 2.0;
    else if (style & DT_RIGHT) x = rect.right - w;
  }
  // Several lines taller than their box start at its top, so their beginning shows (as Win32's
  // DrawText without DT_SINGLELINE, which ignores the vertical flags); a text that fits keeps
  // its vertical alignment, and a single line is centred even when the font is taller.
  const bool overflowing = !(style & DT_SINGLELINE) && h > rect.Height();
  double y = rect.top;
  // A 20-pixel line centred in a box from 0 to 30 starts at y 5.
  if (!overflowing && (style & DT_VCENTER)) y = rect.top + (rect.Height() - h) / 2.0;
  else if (!overflowing && (style & DT_BOTTOM)) y = rect.bottom - h;
  cairo_save(cr_);
  cairo_rectangle(cr_, rect.left, rect.top, rect.Width(), rect.Height());
  cairo_clip(cr_);
  SetColor(cr_, color);
  // Flooring puts the origin on whole pixels, so a half-pixel offset from centring does not shift
  // the glyphs.
  cairo_move_to(cr_, std::floor(x), std::floor(y));
  pango_cairo_show_layout(cr_, layout);
  cairo_restore(cr_);
  g_object_unref(layout);
}

}  // namespace SkinUI
