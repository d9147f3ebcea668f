#pragma once
// GDI+ for the framework's drawing in the Windows build (internal to ui/framework/gdiplus).

#include <memory>

#include "ui/framework/bitmap.h"
#include "ui/framework/win32/windows_ui_api.h"

namespace SkinUI {

// Starts GDI+ once per process; every GDI+ call of the framework comes after it. False when GDI+
// could not start (nothing is drawn then).
bool StartGdiplus();

// A GDI+ bitmap over the pixels of `bitmap` (premultiplied ARGB, rows without padding: GDI+'s
// PixelFormat32bppPARGB byte for byte), which must outlive it. Drawing into it draws into `bitmap`.
std::unique_ptr<Gdiplus::Bitmap> WrapPixels(const Bitmap& bitmap);

}  // namespace SkinUI
