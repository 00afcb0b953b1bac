/*
 * Places the weight, grip and remove controls of a bar side by side, vertically centred on the
 * lane. A positive grip width leads to a trial of four arrangements; otherwise the bar is shifted
 * towards the bounds. Either way the result is a left edge and an order, and one loop walks that
 * order to cut the bar into rectangles.
 */
#include "rows/PillActionBar.h"

#include <array>

namespace tonvik {

namespace {

enum class PillControl { Weight, Grip, Remove };
using ControlOrder = std::array<PillControl, 3>;

struct Placement {
    double x = 0.0;
    ControlOrder order{};
};

constexpr double barHeight = 22.0;

Placement placeWithGrip(double pillX, const PillActionBarWidths& w, double left, double right) {
    using enum PillControl;
    const double o = w.total();
    // Each x puts the middle of the grip at pillX, and the first fit wins. With weight 40, grip
    // 20, remove 30, a pill at 30 and bounds 0 to 200, the first three x values are -20, -10 and
    // 20, so Grip, Weight, Remove is taken.
    const std::array<Placement, 4> tries{{
        {pillX - w.weight - w.grip / 2.0, {Weight, Grip, Remove}},
        {pillX - w.remove - w.grip / 2.0, {Remove, Grip, Weight}},
        {pillX - w.grip / 2.0, {Grip, Weight, Remove}},
        {pillX - o + w.grip / 2.0, {Weight, Remove, Grip}},
    }};
    for (const Placement& placement : tries) {
        if (placement.x >= left && placement.x + o <= right) {
            return placement;
        }
    }
    return tries[0];
}

Placement placeWithoutGrip(double pillX, const PillActionBarWidths& w, double left, double right) {
    using enum PillControl;
    // Before any shift, the seam between weight and remove lies on the pill.
    double x = pillX - w.weight;
    if (x < left) {
        x = left;
    } else if (x + w.total() > right) {
        x = right - w.total();
    }
    return {x, {Weight, Remove, Grip}};
}

} // namespace

DiscretePillActionBarGeometry layoutPillActionBar(double pillX, double laneY,
                                                  const PillActionBarWidths& widths, double left,
                                                  double right) {
    const Placement placement = widths.grip > 0.0 ? placeWithGrip(pillX, widths, left, right)
                                                  : placeWithoutGrip(pillX, widths, left, right);
    const double top = laneY - barHeight / 2.0;
    DiscretePillActionBarGeometry bar;
    bar.rect = {placement.x, top, widths.total(), barHeight};
    double cursor = placement.x;
    for (const PillControl control : placement.order) {
        const double width = control == PillControl::Weight ? widths.weight
                             : control == PillControl::Grip ? widths.grip
                                                            : widths.remove;
        // A control without width leaves its rectangle unset and takes no room, so the next one
        // closes up.
        if (width <= 0.0) {
            continue;
        }
        std::optional<TargetRowRect>& slot = control == PillControl::Weight ? bar.weightRect
                                             : control == PillControl::Grip ? bar.gripRect
                                                                            : bar.removeRect;
        slot = TargetRowRect{cursor, top, width, barHeight};
        cursor += width;
    }
    return bar;
}

} // namespace tonvik
