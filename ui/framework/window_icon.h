#pragma once
// A window's icon from the program's icon resource. The resource is an .ico file (resource type
// "ICON") whose images are PNG, the form the build writes and Windows Vista and later read. As on
// Win32 a window shows two sizes of it: the large icon (the task switcher, the task bar) and the
// small one (the title).

#include <functional>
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
// The images of an icon group as a Windows resource section holds it: a directory like an .ico
// file's whose entries name their image by number; `imageById` gives the bytes of one (empty when
// there is none). PNG images only, as DecodeIcon.
std::vector<Bitmap> DecodeIconGroup(std::string_view group, const std::function<std::string_view(int)>& imageById);
// The image `size` pixels square: the one of that size, else the smallest larger one scaled down,
// else the largest scaled up; empty when there are no images.
Bitmap IconOfSize(const std::vector<Bitmap>& images, int size);
// The large and small icon of resource ("ICON", id), or of the icon group `id` of a Windows
// module; nothing when the program holds neither or no image in it.
std::optional<WindowIcon> LoadWindowIcon(UINT id);

}  // namespace SkinUI
