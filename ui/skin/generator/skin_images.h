#pragma once
// Every image of the skin: where it goes in the package, its size, and how it is drawn.

#include <functional>
#include <string>
#include <vector>

#include "ui/skin/generator/canvas.h"

namespace SkinImages {

struct SkinImage {
  std::string path;  // relative to the package root, "/" as the separator
  int width;
  int height;
  std::function<void(Canvas&)> draw;
};

// The catalogue, in package order.
std::vector<SkinImage> Catalogue();

// The program's icon (resource 145) at one of kIconSizes: the logo's mark, filling the canvas.
void DrawAppIcon(Canvas& canvas);
// The sizes the icon file holds: the small and large window icons (16, 32), the task switcher's
// (48), and the shell's larger views.
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 256};

// Frames of the progress animation ("installBtnAnimate/000.png" onwards), one full turn per cycle.
inline constexpr int kAnimationFrames = 59;

}  // namespace SkinImages
