/*
 * Makes the colours, rectangles and shapes of a draw list and records the commands that use them.
 * Shapes and text are taken by value and moved into the command, so the list owns its data and a
 * caller may reuse or discard its own copy. Commands keep the order in which they were added, on
 * which clipping and overlap depend.
 */
#include "mac/logic/DrawList.h"

#include <algorithm>
#include <utility>

namespace tonvik::mac {

DrawColor DrawColor::rgb(int red, int green, int blue, double alpha) {
    // Alpha is already 0 to 1 and is not divided by 255.
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}

DrawColor DrawColor::blended(double fraction, const DrawColor& other) const {
    const auto toward = [fraction](double from, double to) {
        // Linear for each component: black moved 0.45 towards white gives 0.45. The fraction is
        // not clamped, so it should lie between 0 and 1.
        return from + (to - from) * fraction;
    };
    return {toward(red, other.red), toward(green, other.green), toward(blue, other.blue), alpha};
}

DrawRect DrawRect::inset(double amount) const {
    // Each side moves in, so the size loses twice the amount: 14 x 22 inset by 0.5 becomes 13 x
    // 21. An amount over half a side gives a negative size.
    return {x + amount, y + amount, width - 2 * amount, height - 2 * amount};
}

DrawRect DrawRect::insetHorizontally(double amount) const {
    return {x + amount, y, width - 2 * amount, height};
}

DrawShape DrawShape::rectangle(const DrawRect& rect) {
    return {DrawShapeKind::rectangle, rect, 0, {}};
}

DrawShape DrawShape::rounded(const DrawRect& rect, double radius, double inset) {
    // Reducing the radius with the inset keeps the corners concentric: radius 6 inset by 0.5 gives
    // 5.5.
    return {DrawShapeKind::roundedRectangle, rect.inset(inset), std::max(radius - inset, 0.0), {}};
}

DrawShape DrawShape::oval(const DrawRect& rect) {
    return {DrawShapeKind::oval, rect, 0, {}};
}

DrawShape DrawShape::polyline(std::vector<DrawPoint> points) {
    return {DrawShapeKind::polyline, {}, 0, std::move(points)};
}

DrawShape DrawShape::line(DrawPoint from, DrawPoint to) {
    // A line has no kind of its own, so it equals a polyline of the same two points.
    return polyline({from, to});
}

void DrawList::fill(DrawShape shape, DrawColor color) {
    commands_.emplace_back(DrawFill{std::move(shape), color});
}

void DrawList::stroke(DrawShape shape, DrawColor color, double width, std::vector<double> dash) {
    commands_.emplace_back(DrawStroke{std::move(shape), color, width, std::move(dash)});
}

void DrawList::clip(DrawShape shape) {
    commands_.emplace_back(DrawClip{std::move(shape)});
}

void DrawList::text(DrawText text) {
    commands_.emplace_back(std::move(text));
}

void DrawList::image(DrawImage image) {
    commands_.emplace_back(image);
}

void DrawList::append(const DrawList& other) {
    // The other list's clips come along and also limit what is added here afterwards.
    commands_.insert(commands_.end(), other.commands_.begin(), other.commands_.end());
}

} // namespace tonvik::mac
