/*
 * Orders views for keyboard focus line by line, then left to right within a line, returning
 * indexes into the given frames. Stable sorts keep the given order for equal positions.
 */
#include "mac/logic/KeyViewOrder.h"

#include <algorithm>
#include <numeric>

namespace tonvik::mac {

std::vector<std::size_t> keyViewReadingOrder(const std::vector<KeyViewFrame>& frames) {
    std::vector<std::size_t> order(frames.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(
        order, [&](std::size_t a, std::size_t b) { return frames[a].top < frames[b].top; });
    auto line = order.begin();
    while (line != order.end()) {
        const KeyViewFrame& first = frames[*line];
        const double middle = first.top + first.height / 2;
        // A line takes the views starting above its first view's middle: with top 10 and height
        // 20, a top of 19 joins and 20 does not. The first view is exempt, so a zero height cannot
        // stall the loop.
        const auto end = std::find_if(line, order.end(), [&](std::size_t index) {
            return frames[index].top >= middle && index != *line;
        });
        std::stable_sort(line, end, [&](std::size_t a, std::size_t b) {
            return frames[a].left < frames[b].left;
        });
        line = end;
    }
    return order;
}

} // namespace tonvik::mac
