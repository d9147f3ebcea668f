#pragma once
// The icon file (.ico) of the program's icon resource: one PNG image per size, as Windows Vista
// and later read it (and a Windows resource script takes it as is: `145 ICON "quorvane.ico"`).

#include <string>
#include <vector>

namespace SkinImages {

struct IconImage {
  int size;         // width and height in pixels, 1..256
  std::string png;  // the PNG file's bytes
};

// The .ico file holding `images` in the given order; empty when a size is out of range.
std::string EncodeIco(const std::vector<IconImage>& images);

}  // namespace SkinImages
