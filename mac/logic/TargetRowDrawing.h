#pragma once

// What the target rows view paints for each row, and what a suggestion button paints. The
// outcome wave is a bitmap that the view draws between a row's box and its content.

#include "mac/logic/DrawList.h"
#include "mac/logic/TargetRowFonts.h"
#include "rows/TargetOutcomeWave.h"
#include "rows/TargetRowGeometry.h"
#include "rows/TargetRowSnapshot.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tonvik::mac {

struct TargetRowPaint {
    DrawList box;
    std::shared_ptr<const TargetOutcomeWave> wave; // null without a wave
    DrawList content;
};

// The view background over the dirty rectangle is the caller's; one paint per row that meets
// it, in row order.
std::vector<TargetRowPaint> targetRowsPaint(const std::vector<TargetRowSnapshot>& snapshots,
                                            const std::vector<TargetRowGeometry>& rows,
                                            const DrawRect& dirty, const TargetRowFonts& fonts);

// The wave's pixels as RGBA bytes, row by row from the top; alpha is always 255.
std::vector<std::uint8_t> targetOutcomeWaveRgba(const TargetOutcomeWave& wave);

struct GhostButtonLook {
    DrawRect bounds;
    bool hasGhostId = false;
    std::int32_t tag = 0;
    bool visualActive = false;
    bool firstResponder = false;
};

DrawList ghostButtonDrawList(const GhostButtonLook& look);

} // namespace tonvik::mac
