#pragma once

// The order in which Tab moves the keyboard focus through the controls of one container: reading
// order, line by line from the top, each line from the left.

#include <cstddef>
#include <vector>

namespace tonvik::mac {

// A control's frame in its container, measured from the container's top edge.
struct KeyViewFrame {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// The indexes of the frames in reading order. A frame starting above the middle of the topmost
// frame of a line stands on that line, so a label and a button that differ by a few points in
// height read as one line. Frames in the same place keep their given order.
std::vector<std::size_t> keyViewReadingOrder(const std::vector<KeyViewFrame>& frames);

} // namespace tonvik::mac
