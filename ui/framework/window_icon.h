#pragma once
// A window's icon from the program's icon resource. The resource is an .ico file (resource type
// "ICON") whose images are PNG, the form the build writes and Windows Vista and later read. As on
// Win32 a window shows two sizes of it: the large icon (the task switcher, the task bar) and the
// small one (the title).

#include <optional>
#include <string_view>
#include <vector>

#include "ui/framework/bitmap.h"
#include "ui/framework/messages.h"

namespace SkinUI {

inline constexpr wchar_t kIconResourceType[] = L"ICON";
inline constexpr int kLargeIconSize = 32;
inline constexpr int kSmallIconSize = 16;

struct WindowIcon {
  Bitmap large;
  Bitmap small;
};

// The images of an .ico file in file order; entries that are not PNG, that do not lie inside the
// file or do not decode are left out. Nothing for bytes that are no icon file.
std::vector<Bitmap> DecodeIcon(std::string_view ico);
// The image `size` pixels square: the one of that size, else the smallest larger one scaled down,
// else the largest scaled up; empty when there are no images.
Bitmap IconOfSize(const std::vector<Bitmap>& images, int size);
// The large and small icon of resource ("ICON", id); nothing when the program holds no such
// resource or no image in it.
std::optional<WindowIcon> LoadWindowIcon(UINT id);

}  // namespace SkinUI
