#pragma once
// The nine parts of a nine-grid image, as every canvas draws them: the corners keep their size,
// the edges stretch (or tile) along their side, the centre along both. The drawing libraries'
// canvases differ only in how they draw one part.

#include <algorithm>

#include "ui/framework/geometry.h"

namespace SkinUI {

struct NineGridPart {
  Rect source;  // in the image
  Rect dest;    // on the canvas
  bool tiled;   // repeated along its stretched side rather than scaled
};

// Calls `drawPart(const NineGridPart&)` for each part of `source` (margins `corner`) laid over
// `dest`, row by row; the centre is left out with `hole`.
template <typename DrawPart>
void ForEachNineGridPart(const Rect& source, const Rect& dest, const Rect& corner, bool hole, bool xtiled, bool ytiled,
                         DrawPart&& drawPart) {
  // Corner margins never exceed half of either rectangle, so the grid stays ordered.
  const int l = std::clamp(corner.left, 0, std::min(source.Width(), dest.Width()) / 2);
  const int r = std::clamp(corner.right, 0, std::min(source.Width(), dest.Width()) / 2);
  const int t = std::clamp(corner.top, 0, std::min(source.Height(), dest.Height()) / 2);
  const int b = std::clamp(corner.bottom, 0, std::min(source.Height(), dest.Height()) / 2);
  const int sx[4] = {source.left, source.left + l, source.right - r, source.right};
  const int sy[4] = {source.top, source.top + t, source.bottom - b, source.bottom};
  const int dx[4] = {dest.left, dest.left + l, dest.right - r, dest.right};
  const int dy[4] = {dest.top, dest.top + t, dest.bottom - b, dest.bottom};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (hole && row == 1 && col == 1) continue;
      drawPart(NineGridPart{{sx[col], sy[row], sx[col + 1], sy[row + 1]},
                            {dx[col], dy[row], dx[col + 1], dy[row + 1]},
                            (col == 1 && xtiled) || (row == 1 && ytiled)});
    }
  }
}

}  // namespace SkinUI
