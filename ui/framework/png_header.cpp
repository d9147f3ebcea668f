/*
 * Checks that a buffer starts with the PNG signature and an IHDR chunk whose width and height are
 * each from 1 to kMaxImageSide, reading only fixed offsets.
 */
#include "ui/framework/png_header.h"

#include <cstdint>

#include "ui/framework/bitmap.h"

namespace SkinUI {
namespace {

uint32_t BigEndian32(std::string_view b, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8) | static_cast<uint8_t>(b[at + 3]);
}

}  // namespace

bool PngHeaderAcceptable(std::string_view bytes) {
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  // 33 bytes hold the 8-byte signature, the chunk's length and type, its 13 data bytes and its
  // 4-byte check sum.
  if (bytes.size() < 33 || bytes.substr(0, 8) != std::string_view(kSignature, 8)) return false;
  if (bytes.substr(12, 4) != "IHDR") return false;
  // Width starts at byte 16 and height at byte 20, right after the chunk type at byte 12.
  const uint32_t w = BigEndian32(bytes, 16), h = BigEndian32(bytes, 20);
  return w > 0 && h > 0 && w <= static_cast<uint32_t>(kMaxImageSide) && h <= static_cast<uint32_t>(kMaxImageSide);
}

}  // namespace SkinUI
