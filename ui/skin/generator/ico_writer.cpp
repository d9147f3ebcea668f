/*
 * Builds an ICO file from a 6-byte header, one 16-byte directory entry per image, and then all PNG
 * payloads in the same order. Each entry's offset is computed while the directory is written.
 */
#include "ui/skin/generator/ico_writer.h"

#include <cstdint>

namespace SkinImages {
namespace {

void PutLittleEndian(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string EncodeIco(const std::vector<IconImage>& images) {
  constexpr uint32_t kHeader = 6, kEntry = 16;
  std::string out;
  PutLittleEndian(out, 0, 2);  // reserved
  PutLittleEndian(out, 1, 2);  // an icon, not a cursor
  PutLittleEndian(out, static_cast<uint32_t>(images.size()), 2);
  // The first payload starts after the header and every entry, so three images give 6 + 48 = 54.
  // Each later offset adds the previous PNG's size.
  uint32_t offset = kHeader + kEntry * static_cast<uint32_t>(images.size());
  for (const IconImage& image : images) {
    // Returns an empty result, discarding the partly written output, as soon as any size falls
    // outside 1..256.
    if (image.size < 1 || image.size > 256) return {};
    const uint32_t side = image.size == 256 ? 0 : static_cast<uint32_t>(image.size);  // 0 stands for 256
    PutLittleEndian(out, side, 1);
    PutLittleEndian(out, side, 1);
    PutLittleEndian(out, 0, 1);   // no palette
    PutLittleEndian(out, 0, 1);   // reserved
    PutLittleEndian(out, 1, 2);   // colour planes
    PutLittleEndian(out, 32, 2);  // bits per pixel
    PutLittleEndian(out, static_cast<uint32_t>(image.png.size()), 4);
    PutLittleEndian(out, offset, 4);
    offset += static_cast<uint32_t>(image.png.size());
  }
  for (const IconImage& image : images) out += image.png;
  return out;
}

}  // namespace SkinImages
