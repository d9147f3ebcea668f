#include "ui/framework/window_icon.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "platform/resource.h"
#include "ui/framework/canvas.h"

namespace SkinUI {
namespace {

constexpr size_t kDirectorySize = 6, kEntrySize = 16;
// A group directory entry names its image by resource number (2 bytes) where a file gives its
// offset (4 bytes).
constexpr size_t kGroupEntrySize = 14;
// The numbered resource types of an icon group and of its images.
constexpr wchar_t kIconGroupResourceType[] = L"#14";
constexpr wchar_t kIconImageResourceType[] = L"#3";
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

uint32_t ReadLittleEndian(std::string_view bytes, size_t at, int count) {
  uint32_t v = 0;
  for (int i = count - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

Bitmap Scaled(const Bitmap& image, int size) {
  if (image.width == size && image.height == size) return image;
  Bitmap out(size, size);
  CreateBitmapCanvas(out)->DrawBitmap(image, {0, 0, size, size}, {0, 0, image.width, image.height}, {}, 255, false, false, false);
  return out;
}

}  // namespace

std::vector<Bitmap> DecodeIcon(std::string_view ico) {
  std::vector<Bitmap> images;
  if (ico.size() < kDirectorySize || ReadLittleEndian(ico, 0, 2) != 0 || ReadLittleEndian(ico, 2, 2) != 1) return images;
  const size_t count = ReadLittleEndian(ico, 4, 2);
  if (count > (ico.size() - kDirectorySize) / kEntrySize) return images;  // the directory itself is cut short
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = kDirectorySize + i * kEntrySize;
    const size_t length = ReadLittleEndian(ico, entry + 8, 4), offset = ReadLittleEndian(ico, entry + 12, 4);
    if (offset > ico.size() || length > ico.size() - offset) continue;
    const std::string_view data = ico.substr(offset, length);
    if (data.substr(0, kPngSignature.size()) != kPngSignature) continue;  // an old bitmap entry
    if (std::optional<Bitmap> image = DecodePng(data); image && !image->Empty()) images.push_back(std::move(*image));
  }
  return images;
}

Bitmap IconOfSize(const std::vector<Bitmap>& images, int size) {
  const Bitmap* best = nullptr;
  for (const Bitmap& image : images) {
    const int side = std::max(image.width, image.height);
    if (!best) {
      best = &image;
      continue;
    }
    const int bestSide = std::max(best->width, best->height);
    // Prefer the closest image that is at least as large, since scaling down loses less.
    const bool better = side >= size ? (bestSide < size || side < bestSide) : (bestSide < size && side > bestSide);
    if (better) best = &image;
  }
  return best ? Scaled(*best, size) : Bitmap();
}

std::vector<Bitmap> DecodeIconGroup(std::string_view group, const std::function<std::string_view(int)>& imageById) {
  std::vector<Bitmap> images;
  if (group.size() < kDirectorySize || ReadLittleEndian(group, 0, 2) != 0 || ReadLittleEndian(group, 2, 2) != 1)
    return images;
  const size_t count = ReadLittleEndian(group, 4, 2);
  if (count > (group.size() - kDirectorySize) / kGroupEntrySize) return images;
  for (size_t i = 0; i < count; ++i) {
    const int imageId = static_cast<int>(ReadLittleEndian(group, kDirectorySize + i * kGroupEntrySize + 12, 2));
    const std::string_view data = imageById(imageId);
    if (data.substr(0, kPngSignature.size()) != kPngSignature) continue;
    if (std::optional<Bitmap> image = DecodePng(data); image && !image->Empty()) images.push_back(std::move(*image));
  }
  return images;
}

std::optional<WindowIcon> LoadWindowIcon(UINT id) {
  const auto bytesOf = [](std::wstring_view type, int number) {
    const auto resource = Platform::FindModuleResource(type, number);
    return resource ? std::string_view(static_cast<const char*>(resource->first), resource->second) : std::string_view();
  };
  // The icon file as the program registered it; in a Windows module's resource section, the icon
  // group the resource compiler made of it.
  std::vector<Bitmap> images = DecodeIcon(bytesOf(kIconResourceType, static_cast<int>(id)));
  if (images.empty())
    images = DecodeIconGroup(bytesOf(kIconGroupResourceType, static_cast<int>(id)),
                             [&](int image) { return bytesOf(kIconImageResourceType, image); });
  if (images.empty()) return std::nullopt;
  return WindowIcon{IconOfSize(images, kLargeIconSize), IconOfSize(images, kSmallIconSize)};
}

}  // namespace SkinUI
