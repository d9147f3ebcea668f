#pragma once
// A window region as the system's region object (internal to the Win32 host).

#include "ui/framework/window_region.h"

namespace SkinUI {

// A new HRGN with the rows of `region` (runs of equal rows merged into one rectangle), for
// SetWindowRgn; null for a region that covers its whole rectangle or is empty (no shape: the
// window keeps its rectangle). With a `scale` the region is that much larger: each screen row
// takes the run of the region's row it falls in, its ends scaled and rounded.
void* CreateNativeRegion(const WindowRegion& region, double scale = 1.0);

}  // namespace SkinUI
