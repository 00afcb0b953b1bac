#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tonvik {

// Ascending positions moved as little as they can be (in the least-squares sense) so that
// neighbours stay at least `gap` apart and all stay in [low, high]. Where the range is too
// short for the gap, the gap shrinks to fit.
std::vector<double> separatedPositions(const std::vector<double>& positions, double gap, double low,
                                       double high);

// One block of the pool-adjacent-violators pass.
struct PositionBlock {
    std::size_t first = 0;
    std::size_t end = 0;
    double sum = 0.0;
    double count = 0.0;
};

// The same in place, with the caller's block storage (at least as many blocks as positions),
// so a layout that runs at every refresh allocates nothing for it.
void separatePositionsInPlace(std::span<double> positions, double gap, double low, double high,
                              std::span<PositionBlock> blocks);

} // namespace tonvik
