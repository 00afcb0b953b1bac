#pragma once

// Whether a light refresh may keep the native row controls: nothing they show or where they
// sit changed between the old frame and the new one.

#include "rows/TargetRowFrameMemory.h"
#include "rows/TargetRowGeometry.h"
#include "rows/TargetRowSnapshot.h"

#include <vector>

namespace tonvik::mac {

// oldRows: what the layout of the new frame remembered of the old one. frameUnchanged: the
// view's frame size already equals the new frame's size.
bool targetRowsKeepControls(const std::vector<TargetRowSnapshot>& oldSnapshots,
                            const TargetRowFrameMemory& oldRows,
                            const std::vector<TargetRowSnapshot>& newSnapshots,
                            const std::vector<TargetRowGeometry>& newRows, bool frameUnchanged);

} // namespace tonvik::mac
