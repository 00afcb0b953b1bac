#pragma once

#include "rows/TargetRowRect.h"

#include <optional>

namespace tonvik {

// The controls over a hovered pill: a weight control, a grip and a remove control, each
// absent at width 0.
struct PillActionBar {
    TargetRowRect rect;
    std::optional<TargetRowRect> weightRect;
    std::optional<TargetRowRect> gripRect;
    std::optional<TargetRowRect> removeRect;
};

struct PillActionBarWidths {
    double weight = 0.0;
    double grip = 0.0;
    double remove = 0.0;

    double total() const { return weight + grip + remove; }
};

// The bar of a pill centred at (pillX, laneY), kept between `left` and `right` where it can be.
// With a grip the grip stays on the pill and only the order of the other two changes; when no
// order fits, the first is kept and the bar crosses a bound. Without a grip the bar slides.
PillActionBar layoutPillActionBar(double pillX, double laneY, const PillActionBarWidths& widths,
                                  double left, double right);

} // namespace tonvik
