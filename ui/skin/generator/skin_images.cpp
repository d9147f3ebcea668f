/*
 * Builds the skin's image list, where each entry is a package path, a pixel size and a drawing
 * callback, by pairing small cairo drawing routines with their file names. Catalogue is the entry
 * point. AddStates turns a routine that takes a State into three entries numbered 1 to 3, and the
 * other entries bind fixed arguments in lambdas. Nothing is drawn until a caller runs an entry's
 * callback on a Canvas. Background is the one routine that writes pixels directly: it combines
 * cairo coverage masks with dithered colour arithmetic.
 */
#include "ui/skin/generator/skin_images.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace SkinImages {
namespace {

using namespace Palette;

enum class State { kNormal, kHot, kPushed };
// The order here sets the file numbers AddStates gives: kNormal is 1, kHot is 2 and kPushed is 3.
constexpr State kStates[] = {State::kNormal, State::kHot, State::kPushed};

// Only adds a segment to the current path, so several segments can be stroked together;
// CloseSymbol strokes both diagonals in one call.
void Line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
}

// Strokes and clears the current path. The round cap and join stay set on the context afterwards,
// which is why AnimationFrame sets butt caps again before its segments.
void StrokeRound(cairo_t* cr, const Rgba& c, double width) {
  SetColour(cr, c);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// --- Title-bar buttons ---------------------------------------------------------------------

// A soft square behind a title symbol while the pointer is over it or it is held.
void TitleButtonBack(cairo_t* cr, State s, const Rgba& hot, const Rgba& pushed) {
  // An idle button paints nothing, so its image stays transparent.
  if (s == State::kNormal) return;
  // A 22-unit square inset by 1 on the 24-pixel title-button canvas.
  RoundedRect(cr, 1, 1, 22, 22, 4);
  SetColour(cr, s == State::kHot ? hot : pushed);
  cairo_fill(cr);
}

// `half` is each arm's reach along both axes from the centre (12, 12). For example, 4.5 runs the
// first diagonal from (7.5, 7.5) to (16.5, 16.5). `idle` is used only in the normal state.
void CloseSymbol(Canvas& c, State s, const Rgba& idle, double half) {
  cairo_t* cr = c.cr();
  Line(cr, 12 - half, 12 - half, 12 + half, 12 + half);
  Line(cr, 12 + half, 12 - half, 12 - half, 12 + half);
  StrokeRound(cr, s == State::kNormal ? idle : kInk, 1.6);
}

void MainCloseButton(Canvas& c, State s) {
  TitleButtonBack(c.cr(), s, kHover, kPressed);
  CloseSymbol(c, s, kInkMuted, 4.5);
}

void DialogCloseButton(Canvas& c, State s) {
  TitleButtonBack(c.cr(), s, Hex(0xE6EAF0), Hex(0xD8DDE6));
  CloseSymbol(c, s, kInkFaint, 4);
}

void MinimiseButton(Canvas& c, State s) {
  cairo_t* cr = c.cr();
  TitleButtonBack(cr, s, kHover, kPressed);
  // A 10-unit horizontal bar across the middle of the 24-pixel canvas.
  Line(cr, 7, 12.5, 17, 12.5);
  StrokeRound(cr, s == State::kNormal ? kInkMuted : kInk, 1.6);
}

// --- Dialog icons --------------------------------------------------------------------------

void Disc(cairo_t* cr, double cx, double cy, double r, const Rgba& top, const Rgba& bottom) {
  // The gradient runs from the circle's top edge to its bottom edge, so `top` and `bottom` land
  // exactly on the disc.
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  SetVerticalGradient(cr, cy - r, cy + r, top, bottom);
  cairo_fill(cr);
}

void QuestionIcon(Canvas& c) {
  Disc(c.cr(), 20, 20, 19, Hex(0x4C97FF), kBlue);
  // The text box is the whole 40-unit icon, the same square the disc fills.
  DrawText(c.cr(), "?", 0, 0, 40, 40, {26, true, kWhite});
}

void WarningIcon(Canvas& c) {
  Disc(c.cr(), 20, 20, 19, Hex(0xFFAA45), kWarn);
  DrawText(c.cr(), "!", 0, 0, 40, 40, {26, true, kWhite});
}

void NetworkIcon(Canvas& c) {
  cairo_t* cr = c.cr();
  Disc(cr, 20, 20, 19, kBlueTint, Hex(0xDCE9FF));
  // Three arcs over a dot: the usual sign for a wireless connection.
  for (int i = 0; i < 3; ++i) {
    // The radii are 5.5, 11 and 16.5. Angles 1.25π to 1.75π are a 90° fan centred straight up,
    // because cairo's y axis points down. The new sub-path keeps each arc from being joined to the
    // end of the previous one.
    const double r = 5.5 + 5.5 * i;
    cairo_new_sub_path(cr);
    cairo_arc(cr, 19, 28, r, M_PI * 1.25, M_PI * 1.75);
    StrokeRound(cr, kBlue, 2.6);
  }
  // The dot shares the arcs' centre (19, 28).
  cairo_arc(cr, 19, 28, 2.3, 0, 2 * M_PI);
  SetColour(cr, kBlue);
  cairo_fill(cr);
  // A warning badge: the connection is poor.
  cairo_arc(cr, 30.5, 30.5, 7.5, 0, 2 * M_PI);
  SetColour(cr, kWhite);
  cairo_fill(cr);
  cairo_arc(cr, 30.5, 30.5, 6.2, 0, 2 * M_PI);
  SetColour(cr, kWarn);
  cairo_fill(cr);
  // The 12-unit box starts at 24.5, so its centre is the badge centre 30.5.
  DrawText(cr, "!", 24.5, 24.5, 12, 12, {11, true, kWhite});
}

// --- Main window ---------------------------------------------------------------------------

// The shapes laid over the background gradient, each in the primary blue at a low opacity.
struct Overlay {
  // The blend fraction towards the tint where the shape fully covers a pixel.
  double alpha;
  // Only builds a path; CoverageMask fills it.
  std::function<void(cairo_t*)> path;
};

std::vector<Overlay> BackgroundOverlays() {
  // Captures by value, so each returned path works after BackgroundOverlays returns.
  auto circle = [](double cx, double cy, double r) {
    return [=](cairo_t* cr) { cairo_arc(cr, cx, cy, r, 0, 2 * M_PI); };
  };
  // Coordinates are on the 600×400 background. Circles centred outside the canvas show only in
  // part, and the wave closes down to the bottom corners.
  return {
      {0.045, circle(575, -30, 170)},
      {0.035, circle(640, 150, 120)},
      {0.035, circle(-70, 440, 170)},
      {0.05,
       [](cairo_t* cr) {  // a low wave along the bottom edge
         cairo_move_to(cr, 0, 372);
         cairo_curve_to(cr, 150, 345, 300, 395, 450, 365);
         cairo_curve_to(cr, 520, 352, 570, 356, 600, 362);
         cairo_line_to(cr, 600, 400);
         cairo_line_to(cr, 0, 400);
         cairo_close_path(cr);
       }},
  };
}

// A coverage mask of `path` at the canvas size, one byte per pixel.
std::vector<unsigned char> CoverageMask(int w, int h, const std::function<void(cairo_t*)>& path) {
  // A new image surface starts fully transparent, so uncovered pixels read 0.
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(mask);
  path(cr);
  cairo_fill(cr);
  cairo_destroy(cr);
  // Pending drawing must reach memory before the bytes are read.
  cairo_surface_flush(mask);
  const unsigned char* data = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  std::vector<unsigned char> coverage(static_cast<size_t>(w) * h);
  // Rows are copied one at a time because the stride can exceed `w`. The result is indexed
  // compactly as y·w + x, which is the index Background uses.
  for (int y = 0; y < h; ++y) std::copy(data + y * stride, data + y * stride + w, coverage.begin() + y * w);
  // Destroying the surface frees its data, which is why the bytes were copied out first.
  cairo_surface_destroy(mask);
  return coverage;
}

// A gentle gradient spans fewer than twenty levels per channel over the window's height, which
// shows as bands; the colour is therefore worked out in full precision and dithered once when it
// is stored. The shapes' edges come from cairo as coverage masks. The corners are softened to
// match the window's rounded region.
void Background(Canvas& c) {
  const int w = c.width(), h = c.height();
  std::vector<std::vector<unsigned char>> masks;
  std::vector<double> alphas;
  for (const Overlay& o : BackgroundOverlays()) {
    masks.push_back(CoverageMask(w, h, o.path));
    alphas.push_back(o.alpha);
  }
  // The rounded-rectangle coverage becomes each pixel's alpha: 255 inside, lower along the
  // softened corners.
  const std::vector<unsigned char> shape =
      CoverageMask(w, h, [w, h](cairo_t* cr) { RoundedRect(cr, 0, 0, w, h, 2.5); });

  const Rgba top = kWhite, bottom = Hex(0xEDF3FD), tint = kBlue;
  cairo_surface_t* surface = c.surface();
  // Flushed before the pixels are written directly; mark_dirty at the end tells cairo that the
  // memory changed.
  cairo_surface_flush(surface);
  unsigned char* out = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // An ordered (Bayer) threshold: it hides the bands as well as noise would, and its regular
  // pattern costs next to nothing once compressed.
  auto dither = [](int x, int y) {
    static constexpr int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                         {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                                         {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                                         {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
    // Maps a threshold of 0 to 63 to an offset strictly inside ±0.5. 0 gives 0.5/64 − 0.5 ≈ −0.492
    // and 63 gives ≈ +0.492, so rounding moves by at most one level.
    return (kBayer[y & 7][x & 7] + 0.5) / 64.0 - 0.5;
  };
  for (int y = 0; y < h; ++y) {
    // t runs from 0 on the top row to 1 on the bottom row. With h = 400, row 200 gives t ≈ 0.501.
    const double t = static_cast<double>(y) / (h - 1);
    for (int x = 0; x < w; ++x) {
      double rgb[3] = {top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t};
      // Overlays are blended in list order, each moving the current colour towards the tint. Alpha
      // 0.05 at full coverage covers 5% of the remaining distance.
      for (size_t k = 0; k < masks.size(); ++k) {
        const double a = alphas[k] * masks[k][static_cast<size_t>(y) * w + x] / 255.0;
        rgb[0] += (tint.r - rgb[0]) * a;
        rgb[1] += (tint.g - rgb[1]) * a;
        rgb[2] += (tint.b - rgb[2]) * a;
      }
      // Premultiplied, as cairo stores it.
      const uint32_t alpha = shape[static_cast<size_t>(y) * w + x];
      // The alpha goes in the top byte. The channel shifts 16 − 8·ch place red at 16, green at 8
      // and blue at 0.
      uint32_t pixel = alpha << 24;
      for (int ch = 0; ch < 3; ++ch) {
        // The clamp is needed because the dither offset can push a level past 0 or 255.
        const long level = std::clamp(std::lround(rgb[ch] * 255 + dither(x, y)), 0L, 255L);
        // Premultiplies with rounding. For example, level 200 at alpha 128 gives (25600 + 127) /
        // 255 = 100.
        pixel |= static_cast<uint32_t>((level * alpha + 127) / 255) << (16 - 8 * ch);
      }
      // The pixel is written as one native-endian 32-bit word, the layout of cairo's 32-bit image
      // formats.
      std::memcpy(out + y * stride + x * 4, &pixel, 4);
    }
  }
  cairo_surface_mark_dirty(surface);
}

// The product's mark, `size` pixels square at (left, top): a blue tile with a ring and a tail, the
// product's initial. Drawn on a 46-unit grid and scaled, so the logo and every icon size match.
void Mark(cairo_t* cr, double left, double top, double size) {
  // Save and restore keep the translate and scale from reaching the caller's drawing.
  cairo_save(cr);
  cairo_translate(cr, left, top);
  // Scales the 46-unit grid to `size`. At 16 pixels the factor is about 0.348, so the 4.2 stroke
  // becomes about 1.46 pixels.
  cairo_scale(cr, size / 46, size / 46);
  RoundedRect(cr, 0, 0, 46, 46, 12);
  SetVerticalGradient(cr, 0, 46, Hex(0x4C97FF), Hex(0x1363E8));
  cairo_fill(cr);
  const double cx = 23, cy = 22;
  // The ring starts at its own first point instead of being joined to a current point.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, 10.5, 0, 2 * M_PI);
  StrokeRound(cr, kWhite, 4.2);
  // The tail starts about 6.4 units from the centre, inside the ring of radius 10.5, and ends
  // about 15.6 units out, past the ring.
  Line(cr, cx + 4.5, cy + 4.5, cx + 11, cy + 11);
  StrokeRound(cr, kWhite, 4.2);
  cairo_restore(cr);
}

void Logo(Canvas& c) {
  cairo_t* cr = c.cr();
  // The mark and the name are centred together, so the logo sits in the middle of its page.
  const TextStyle name{31, true, kInk, Align::kLeft};
  const double mark = 46, gap = 12;
  // Centres the mark, the gap and the text width as one group, rounded to a whole pixel. On the
  // 230-wide canvas with text 140 wide, left is (230 − 198) / 2 = 16.
  const double left = std::round((c.width() - (mark + gap + TextWidth(cr, "Quorvane", name))) / 2);
  // On the 58-high canvas this gives 6.
  const double top = (c.height() - mark) / 2;
  Mark(cr, left, top, mark);
  // The text starts just after the mark and the gap, in a box as tall as the canvas.
  DrawText(cr, "Quorvane", left + mark + gap, 0, c.width(), c.height(), name);
}

// A filled action button with its caption, as the main window's large buttons are.
void ActionButton(Canvas& c, State s, const char* caption) {
  cairo_t* cr = c.cr();
  // Each state has its own gradient, with the top lighter than the bottom.
  const Rgba top = s == State::kNormal ? Hex(0x3589FF) : s == State::kHot ? Hex(0x559CFF) : Hex(0x1668E6);
  const Rgba bottom = s == State::kNormal ? kBlue : s == State::kHot ? kBlueHot : kBluePushed;
  RoundedRect(cr, 0, 0, c.width(), c.height(), 6);
  SetVerticalGradient(cr, 0, c.height(), top, bottom);
  cairo_fill(cr);
  // When pushed, the caption moves down one pixel.
  const double shift = s == State::kPushed ? 1 : 0;
  DrawText(cr, caption, 0, shift, c.width(), c.height(), {19, true, kWhite});
}

// An outlined secondary button with its caption.
void OutlineButton(Canvas& c, State s, const char* caption) {
  cairo_t* cr = c.cr();
  // The half-unit inset puts the 1-pixel stroke on pixel centres. fill_preserve keeps the path for
  // the border stroke.
  RoundedRect(cr, 0.5, 0.5, c.width() - 1, c.height() - 1, 4);
  SetColour(cr, s == State::kNormal ? kWhite : s == State::kHot ? Hex(0xF2F7FF) : Hex(0xE1ECFF));
  cairo_fill_preserve(cr);
  // The border turns blue in both the hot and the pushed state.
  SetColour(cr, s == State::kNormal ? Hex(0xC3CEE0) : kBlue);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  DrawText(cr, caption, 0, 0, c.width(), c.height(), {14, false, s == State::kPushed ? kBluePushed : kBlue});
}

void BackButton(Canvas& c, State s) {
  cairo_t* cr = c.cr();
  // Only the pushed state gets a background; normal and hot differ only in ink.
  if (s == State::kPushed) {
    RoundedRect(cr, 0, 0, c.width(), c.height(), 4);
    SetColour(cr, kBlueTint);
    cairo_fill(cr);
  }
  const Rgba ink = s == State::kNormal ? kInkMuted : s == State::kHot ? kBlue : kBluePushed;
  // A left-pointing chevron with its apex at (9, 15).
  cairo_move_to(cr, 15, 9);
  cairo_line_to(cr, 9, 15);
  cairo_line_to(cr, 15, 21);
  StrokeRound(cr, ink, 1.8);
  // The caption box starts at x = 20, right of the chevron.
  DrawText(cr, "返回", 20, 0, 40, c.height(), {14, false, ink, Align::kLeft});
}

void LinkArrow(Canvas& c, State s) {
  cairo_t* cr = c.cr();
  // A right-pointing chevron with its apex at (10, 8) on the 16-pixel canvas.
  cairo_move_to(cr, 6, 4);
  cairo_line_to(cr, 10, 8);
  cairo_line_to(cr, 6, 12);
  StrokeRound(cr, s == State::kNormal ? kInkMuted : kInk, 1.6);
}

void CheckBox(Canvas& c, bool ticked) {
  cairo_t* cr = c.cr();
  // A 12-unit box inside the 15×14 canvas. The half-unit x offset keeps the 1-pixel border on
  // pixel centres in the unticked case.
  RoundedRect(cr, 1.5, 1, 12, 12, 2.5);
  if (ticked) {
    SetColour(cr, kBlue);
    cairo_fill(cr);
    cairo_move_to(cr, 4.5, 7.2);
    cairo_line_to(cr, 6.8, 9.4);
    cairo_line_to(cr, 10.8, 4.8);
    StrokeRound(cr, kWhite, 1.6);
  } else {
    SetColour(cr, kWhite);
    cairo_fill_preserve(cr);
    SetColour(cr, Hex(0xB4BDD0));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
}

void EditFrame(Canvas& c) {
  cairo_t* cr = c.cr();
  RoundedRect(cr, 0.5, 0.5, c.width() - 1, c.height() - 1, 4);
  SetColour(cr, kWhite);
  cairo_fill_preserve(cr);
  SetColour(cr, kLine);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void ProgressTrack(Canvas& c) {
  // A radius of half the height gives fully round ends; at height 8 the radius is 4.
  RoundedRect(c.cr(), 0, 0, c.width(), c.height(), c.height() / 2.0);
  SetColour(c.cr(), kTrack);
  cairo_fill(c.cr());
}

void ProgressFill(Canvas& c) {
  cairo_t* cr = c.cr();
  RoundedRect(cr, 0, 0, c.width(), c.height(), c.height() / 2.0);
  // The gradient runs across the full width. The pattern is released after the fill because the
  // context holds its own reference while it is the source.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, c.width(), 0);
  cairo_pattern_add_color_stop_rgb(p, 0, 0x5A / 255.0, 0xA8 / 255.0, 1.0);
  cairo_pattern_add_color_stop_rgb(p, 1, kBlue.r, kBlue.g, kBlue.b);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// The hint above the consent box: a dark bubble pointing down at it.
void ConsentHint(Canvas& c) {
  cairo_t* cr = c.cr();
  // The bubble body is 29 units tall. The pointer runs from the body's bottom to the canvas's
  // bottom, with its base from 16 to 28 and its apex at 22. Both shapes fill together as one path.
  const double body = 29;
  RoundedRect(cr, 0, 0, c.width(), body, 4);
  // The base starts half a unit inside the body, so the triangle overlaps the body rather than
  // meeting it edge to edge.
  cairo_move_to(cr, 16, body - 0.5);
  cairo_line_to(cr, 22, c.height() - 0.5);
  cairo_line_to(cr, 28, body - 0.5);
  cairo_close_path(cr);
  SetColour(cr, kBubble);
  cairo_fill(cr);
  // The text is centred in the body only, not over the pointer.
  DrawText(cr, "请阅读后勾选同意", 0, 0, c.width(), body, {12.5, false, kWhite});
}

void FinishedSymbol(Canvas& c) {
  cairo_t* cr = c.cr();
  // A pale halo of radius 39 on the 80-pixel canvas, with the gradient disc of radius 30 on top.
  cairo_arc(cr, 40, 40, 39, 0, 2 * M_PI);
  SetColour(cr, kBlueTint);
  cairo_fill(cr);
  Disc(cr, 40, 40, 30, Hex(0x4C97FF), kBlue);
  cairo_move_to(cr, 27, 41);
  cairo_line_to(cr, 36, 50);
  cairo_line_to(cr, 54, 31);
  StrokeRound(cr, kWhite, 5);
}

// One frame of the progress animation: an arc with a fading tail runs once round a track per
// cycle while the download arrow in the middle bobs twice.
void AnimationFrame(Canvas& c, int frame) {
  cairo_t* cr = c.cr();
  // A track of radius 60 around the canvas centre; on 156×154 that centre is (78, 77).
  const double cx = c.width() / 2.0, cy = c.height() / 2.0, r = 60;
  // Phase runs from 0 to just under 1: frame 58 of 59 gives about 0.983, so frame 0 follows the
  // last frame smoothly.
  const double phase = static_cast<double>(frame) / kAnimationFrames;

  cairo_arc(cr, cx, cy, 44, 0, 2 * M_PI);
  SetColour(cr, kBlueTint);
  cairo_fill(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  SetColour(cr, Hex(0xE2EBFA));
  cairo_set_line_width(cr, 7);
  cairo_stroke(cr);

  // −π/2 is straight up in cairo's y-down coordinates, and a rising phase moves the head
  // clockwise.
  const double head = -M_PI / 2 + 2 * M_PI * phase;
  // The tail length is in radians, about 120°.
  const double tail = 2.1;
  const int steps = 28;
  cairo_set_line_width(cr, 7);
  // Butt caps, because StrokeRound left round caps on the context and round caps would pile up
  // where segments meet.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (int i = 0; i < steps; ++i) {
    const double a0 = head - tail + tail * i / steps;
    // The extra 0.01 radian makes neighbouring segments overlap, so no gap shows between them.
    const double a1 = head - tail + tail * (i + 1) / steps + 0.01;
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, a0, a1);
    // Opacity rises towards the head: i = 0 gives (1/28)^1.6 ≈ 0.005 and the last segment gives 1.
    SetColour(cr, Hex(0x1675FE, std::pow(static_cast<double>(i + 1) / steps, 1.6)));
    cairo_stroke(cr);
  }
  // A dot of radius 5.5 at the head's point on the track.
  cairo_arc(cr, cx + r * std::cos(head), cy + r * std::sin(head), 5.5, 0, 2 * M_PI);
  SetColour(cr, kBlue);
  cairo_fill(cr);

  // Two full sine periods per cycle with an amplitude of ±4 units; phase 0.125 gives +4.
  const double bob = 4 * std::sin(2 * 2 * M_PI * phase);
  Line(cr, cx, cy - 20 + bob, cx, cy + 8 + bob);
  cairo_move_to(cr, cx - 10, cy - 2 + bob);
  cairo_line_to(cr, cx, cy + 8 + bob);
  cairo_line_to(cr, cx + 10, cy - 2 + bob);
  StrokeRound(cr, kBlue, 4.5);
  // The tray under the arrow takes no `bob`, so it stays still while the arrow moves.
  cairo_move_to(cr, cx - 17, cy + 10);
  cairo_line_to(cr, cx - 17, cy + 19);
  cairo_line_to(cr, cx + 17, cy + 19);
  cairo_line_to(cr, cx + 17, cy + 10);
  StrokeRound(cr, kBlue, 4);
}

void AddStates(std::vector<SkinImage>& out, const std::string& stem, int w, int h,
               std::function<void(Canvas&, State)> draw) {
  // Numbers from 1 are appended to the stem. For example, "res/common/closebtn" yields
  // closebtn1.png, closebtn2.png and closebtn3.png.
  int n = 1;
  for (State s : kStates) {
    // `draw` and `s` are captured by value, so each entry keeps its own state after AddStates
    // returns.
    out.push_back({stem + std::to_string(n++) + ".png", w, h, [draw, s](Canvas& c) { draw(c, s); }});
  }
}

}  // namespace

// The canvas width is used as the size, so the mark fills a square canvas; the height is not
// consulted.
void DrawAppIcon(Canvas& canvas) { Mark(canvas.cr(), 0, 0, canvas.width()); }

std::vector<SkinImage> Catalogue() {
  std::vector<SkinImage> out;
  AddStates(out, "res/common/closebtn", 24, 24, MainCloseButton);
  AddStates(out, "res/common/closebtnM_", 24, 24, DialogCloseButton);
  AddStates(out, "res/common/minbtn", 24, 24, MinimiseButton);

  out.push_back({"res/MessageBoxWnd/icoNetwork.png", 40, 40, NetworkIcon});
  out.push_back({"res/MessageBoxWnd/icoQuest.png", 40, 40, QuestionIcon});
  out.push_back({"res/MessageBoxWnd/icoWarn.png", 40, 40, WarningIcon});

  // All four backgrounds are drawn by the same routine, so they come out identical.
  for (int i = 1; i <= 4; ++i) out.push_back({"res/mainWnd/bg" + std::to_string(i) + ".png", 600, 400, Background});
  out.push_back({"res/mainWnd/logo.png", 230, 58, Logo});
  AddStates(out, "res/mainWnd/installBtn", 200, 46, [](Canvas& c, State s) { ActionButton(c, s, "立即安装"); });
  AddStates(out, "res/mainWnd/experienceBtn", 200, 46, [](Canvas& c, State s) { ActionButton(c, s, "立即体验"); });
  AddStates(out, "res/mainWnd/chDirBtn", 81, 36, [](Canvas& c, State s) { OutlineButton(c, s, "修改"); });
  AddStates(out, "res/mainWnd/backBtn", 64, 30, BackButton);
  // The arrow has only the normal and hot images, files 1 and 2.
  out.push_back({"res/mainWnd/customeBtn1.png", 16, 16, [](Canvas& c) { LinkArrow(c, State::kNormal); }});
  out.push_back({"res/mainWnd/customeBtn2.png", 16, 16, [](Canvas& c) { LinkArrow(c, State::kHot); }});
  out.push_back({"res/mainWnd/Cb1.png", 15, 14, [](Canvas& c) { CheckBox(c, false); }});
  out.push_back({"res/mainWnd/Cb2.png", 15, 14, [](Canvas& c) { CheckBox(c, true); }});
  out.push_back({"res/mainWnd/installDirEdit.png", 340, 36, EditFrame});
  out.push_back({"res/mainWnd/installPrg1.png", 410, 8, ProgressTrack});
  out.push_back({"res/mainWnd/installPrg2.png", 520, 8, ProgressFill});
  out.push_back({"res/mainWnd/tipLbl.png", 120, 36, ConsentHint});
  out.push_back({"res/mainWnd/finished.png", 80, 80, FinishedSymbol});

  for (int i = 0; i < kAnimationFrames; ++i) {
    char name[64];
    // %03d gives 000 to 058 for 59 frames, well within the 64-character buffer.
    std::snprintf(name, sizeof name, "res/mainWnd/installBtnAnimate/%03d.png", i);
    // `i` is captured by value, so each entry draws its own frame.
    out.push_back({name, 156, 154, [i](Canvas& c) { AnimationFrame(c, i); }});
  }
  return out;
}

}  // namespace SkinImages
