#include "ui/framework/gdiplus/gdiplus_session.h"

namespace SkinUI {

bool StartGdiplus() {
  // Never shut down: fonts, bitmaps and the measuring surface live in caches that last until the
  // process ends, and GdiplusShutdown would have to follow all of them. The system frees GDI+
  // with the process.
  static const bool started = [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  return started;
}

std::unique_ptr<Gdiplus::Bitmap> WrapPixels(const Bitmap& bitmap) {
  // GDI+ only reads a source bitmap; a target's pixels are the caller's to write through it.
  return std::make_unique<Gdiplus::Bitmap>(bitmap.width, bitmap.height, bitmap.width * 4, PixelFormat32bppPARGB,
                             reinterpret_cast<BYTE*>(const_cast<uint32_t*>(bitmap.pixels.data())));
}

}  // namespace SkinUI
