// PNG decoding and encoding with GDI+ (the Windows build). Decoded pictures come out of GDI+ as
// PixelFormat32bppPARGB, which is bitmap.h's premultiplied ARGB byte for byte.
#include <vector>

#include "ui/framework/bitmap.h"
#include "ui/framework/gdiplus/gdiplus_session.h"
#include "ui/framework/png_header.h"

namespace SkinUI {
namespace {

// Releases a COM stream at scope exit.
struct StreamHolder {
  // Null when stream creation failed; the destructor then releases nothing.
  IStream* stream = nullptr;
  ~StreamHolder() {
    if (stream) stream->Release();
  }
};

// The buffer is sized in bytes, not by count, because the codec records point at strings held in
// the same buffer after the array.
bool FindPngEncoder(CLSID& out) {
  UINT count = 0, bytes = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
  std::vector<unsigned char> buffer(bytes);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    // Encoders without a MIME type are skipped; the first PNG encoder wins.
    if (encoders[i].MimeType && std::wstring_view(encoders[i].MimeType) == L"image/png") {
      out = encoders[i].Clsid;
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<Bitmap> DecodePng(std::string_view bytes) {
  // Bytes are checked before GDI+ starts, so bad input never starts it.
  if (!PngHeaderAcceptable(bytes) || !StartGdiplus()) return std::nullopt;
  StreamHolder input{::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()))};
  if (!input.stream) return std::nullopt;
  Gdiplus::Bitmap decoded(input.stream);
  if (decoded.GetLastStatus() != Gdiplus::Ok) return std::nullopt;
  const UINT w = decoded.GetWidth(), h = decoded.GetHeight();
  // Empty or oversized images are rejected before the Bitmap's width times height pixels are
  // allocated.
  if (w == 0 || h == 0 || w > static_cast<UINT>(kMaxImageSide) || h > static_cast<UINT>(kMaxImageSide)) return std::nullopt;
  Bitmap out(static_cast<int>(w), static_cast<int>(h));
  // GDI+ converts into our buffer: the rows are the bitmap's, without padding.
  Gdiplus::BitmapData data{};
  data.Width = w;
  data.Height = h;
  // Rows are width times four bytes with no padding: a 10-pixel-wide image has a 40-byte stride.
  data.Stride = static_cast<INT>(w * 4);
  data.PixelFormat = PixelFormat32bppPARGB;
  data.Scan0 = out.pixels.data();
  Gdiplus::Rect all(0, 0, static_cast<INT>(w), static_cast<INT>(h));
  // With ImageLockModeUserInputBuf, GDI+ converts into out.pixels directly; UnlockBits completes
  // the read.
  if (decoded.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppPARGB,
                       &data) != Gdiplus::Ok)
    return std::nullopt;
  decoded.UnlockBits(&data);
  return out;
}

// Any failure gives an empty string.
std::string EncodePng(const Bitmap& bitmap) {
  CLSID png;
  if (bitmap.Empty() || !StartGdiplus() || !FindPngEncoder(png)) return {};
  StreamHolder output{::SHCreateMemStream(nullptr, 0)};
  if (!output.stream) return {};
  {
    const std::unique_ptr<Gdiplus::Bitmap> picture = WrapPixels(bitmap);
    if (picture->Save(output.stream, &png, nullptr) != Gdiplus::Ok) return {};
  }
  STATSTG stat{};
  // Stat gives the size of the encoded data in the stream.
  if (FAILED(output.stream->Stat(&stat, STATFLAG_NONAME))) return {};
  std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
  LARGE_INTEGER start{};
  ULONG read = 0;
  // Save leaves the stream position at the end, so it returns to the start before reading.
  if (FAILED(output.stream->Seek(start, STREAM_SEEK_SET, nullptr)) ||
      FAILED(output.stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)))
    return {};
  // Trimmed to the bytes actually read.
  bytes.resize(read);
  return bytes;
}

}  // namespace SkinUI
