// PNG decoding and encoding with cairo (the Linux build).
#include <cairo.h>

#include <cstring>

#include "ui/framework/bitmap.h"
#include "ui/framework/png_header.h"

namespace SkinUI {
namespace {

// Read position within the caller's PNG bytes, advanced as cairo pulls data; the bytes must
// outlive the decode.
struct ReadCursor {
  std::string_view bytes;
  size_t pos = 0;
};

cairo_status_t ReadFromMemory(void* closure, unsigned char* data, unsigned int length) {
  auto* cursor = static_cast<ReadCursor*>(closure);
  // A request for more bytes than remain fails the read instead of running past the end, so a
  // truncated PNG becomes a surface error.
  if (cursor->bytes.size() - cursor->pos < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, cursor->bytes.data() + cursor->pos, length);
  cursor->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t WriteToString(void* closure, const unsigned char* data, unsigned int length) {
  // Appends each chunk cairo produces and always reports success.
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::optional<Bitmap> DecodePng(std::string_view bytes) {
  if (!PngHeaderAcceptable(bytes)) return std::nullopt;
  ReadCursor cursor{bytes};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(&ReadFromMemory, &cursor);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::nullopt;
  }
  // Flushing makes cairo's pixel data current before it is read directly.
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  Bitmap out(w, h);
  for (int y = 0; y < h; ++y) {
    // Rows are addressed by cairo's stride, which may exceed width*4, and copied into the packed
    // Bitmap.
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      // Opaque images come back as RGB24, whose top byte is undefined.
      out.At(x, y) = format == CAIRO_FORMAT_ARGB32 ? row[x] : (row[x] | 0xFF000000u);
    }
  }
  cairo_surface_destroy(surface);
  return out;
}

std::string EncodePng(const Bitmap& bitmap) {
  std::string out;
  // An empty bitmap gives an empty string rather than a PNG.
  if (bitmap.Empty()) return out;
  // The surface shares the bitmap's pixels without copying, with a stride of width*4 bytes.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bitmap.pixels.data())), CAIRO_FORMAT_ARGB32,
      bitmap.width, bitmap.height, bitmap.width * 4);
  cairo_surface_write_to_png_stream(surface, &WriteToString, &out);
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace SkinUI
