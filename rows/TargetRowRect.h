#pragma once

namespace tonvik {

// Row and listen-decision geometry is in points, y growing downwards.
struct TargetRowPoint {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const TargetRowPoint&) const = default;
};

struct TargetRowRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    // Every edge belongs to the rectangle, so a press exactly on a border still hits it.
    bool contains(const TargetRowPoint& point) const {
        return x <= point.x && point.x <= x + width && y <= point.y && point.y <= y + height;
    }

    // Open on both axes: rectangles that only share an edge do not overlap.
    bool overlaps(const TargetRowRect& other) const {
        return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
               other.y < y + height;
    }

    bool operator==(const TargetRowRect&) const = default;
};

} // namespace tonvik
