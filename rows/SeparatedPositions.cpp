/*
 * Spreads ascending positions to a minimum gap within a range in one forward pass that pools
 * neighbours standing too close, then a second that writes the results. The allocating version
 * copies its input and hands it to the in-place one.
 */
#include "rows/SeparatedPositions.h"

#include "rows/RowGeometryMath.h"

#include <cassert>

namespace tonvik {

using rowgeometry::atLeast;
using rowgeometry::atMost;

std::vector<double> separatedPositions(const std::vector<double>& positions, double gap, double low,
                                       double high) {
    std::vector<double> separated = positions;
    std::vector<PositionBlock> blocks(positions.size());
    separatePositionsInPlace(separated, gap, low, high, blocks);
    return separated;
}

void separatePositionsInPlace(std::span<double> positions, double gap, double low, double high,
                              std::span<PositionBlock> blocks) {
    assert(blocks.size() >= positions.size());
    const std::size_t n = positions.size();
    if (n == 0) {
        return;
    }
    double g = atLeast(gap, 0.0);
    if (n >= 2) {
        // Five positions in [0, 1] with a gap of 0.5 get 1 / 4 = 0.25 instead.
        g = atMost(g, atLeast(high - low, 0.0) / static_cast<double>(n - 1));
    }
    // Taking i * g off every position turns "at least g apart" into "not decreasing": an
    // isotonic regression, solved by pooling adjacent violators.
    std::size_t top = 0;
    for (std::size_t i = 0; i < n; ++i) {
        blocks[top++] = {i, i + 1, positions[i] - static_cast<double>(i) * g, 1.0};
        // A merge lowers the block's mean, so it may now clash with the block below and the check
        // repeats. With g 0.2, positions 0.4 and 0.5 become 0.4 and 0.3, pool to 0.35 and end at
        // 0.35 and 0.55.
        while (top >= 2 && blocks[top - 2].sum / blocks[top - 2].count >
                               blocks[top - 1].sum / blocks[top - 1].count) {
            PositionBlock& below = blocks[top - 2];
            below.end = blocks[top - 1].end;
            below.sum += blocks[top - 1].sum;
            below.count += blocks[top - 1].count;
            --top;
        }
    }
    // The highest start that still leaves the last position, n - 1 gaps further on, within high.
    const double highestStart = high - static_cast<double>(n - 1) * g;
    for (std::size_t b = 0; b < top; ++b) {
        const double mean = blocks[b].sum / blocks[b].count;
        const double start = mean < low ? low : atMost(mean, highestStart);
        for (std::size_t i = blocks[b].first; i < blocks[b].end; ++i) {
            positions[i] = start + static_cast<double>(i) * g;
        }
    }
}

} // namespace tonvik
