/*
 * Builds a system region from a WindowRegion's per-row spans scaled to screen size, merging
 * identical consecutive rows into one rectangle. It returns null when every row spans 0 to Width,
 * which includes a region of height 0.
 */
#include "ui/framework/win32/native_region.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/framework/win32/windows_ui_api.h"

namespace SkinUI {

void* CreateNativeRegion(const WindowRegion& region, double scale) {
  bool rectangular = true;
  for (int y = 0; y < region.Height() && rectangular; ++y) rectangular = region.Row(y) == std::make_pair(0, region.Width());
  if (rectangular) return nullptr;
  // The negated test also catches NaN, so any scale that is not positive becomes 1.
  if (!(scale > 0)) scale = 1.0;
  const auto scaled = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
  const int width = scaled(region.Width()), height = scaled(region.Height());
  std::vector<RECT> rects;
  for (int y = 0; y < height; ++y) {
    // Screen row y reads source row y / scale, truncated and clamped to the last row.
    const auto [from, to] = region.Row(std::min(region.Height() - 1, static_cast<int>(y / scale)));
    const int start = scaled(from), end = scaled(to);
    if (end <= start) continue;
    // A row with the same ends directly under the last rectangle extends it, so rows 0 to 2 all
    // spanning 3..10 give one RECT {3, 0, 10, 3}.
    if (!rects.empty() && rects.back().left == start && rects.back().right == end && rects.back().bottom == y)
      rects.back().bottom = y + 1;
    else
      rects.push_back(RECT{start, y, end, y + 1});
  }
  std::vector<unsigned char> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = static_cast<DWORD>(rects.size());
  header->nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  header->rcBound = {0, 0, width, height};
  std::copy(rects.begin(), rects.end(), reinterpret_cast<RECT*>(data.data() + sizeof(RGNDATAHEADER)));
  return ::ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
}

}  // namespace SkinUI
