#pragma once
// The check every PNG decoder runs before it allocates anything (internal to the framework).

#include <string_view>

namespace SkinUI {

// True when `bytes` start with the PNG signature and a header chunk whose width and height are
// both between 1 and kMaxImageSide.
bool PngHeaderAcceptable(std::string_view bytes);

}  // namespace SkinUI
