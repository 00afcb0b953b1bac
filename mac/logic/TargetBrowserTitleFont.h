#pragma once

// The point size of an item button's title in the project target browser.

#include "mac/logic/TargetBrowserListPlan.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tonvik::mac {

inline constexpr double kTargetBrowserSmallestFontSize = 13;

struct MeasuredTitle {
    double width = 0;
    double height = 0;
};

// The title's size drawn in the regular system font of that point size.
using TitleMeasurer = std::function<MeasuredTitle(const std::string& title, double pointSize)>;

// From 13 plus the density increment of the main view's size, down by 0.5 while the title is
// wider than the button less 28 (a leaf, for its check box) or less 4 (a branch), or taller
// than 24; never below 13.
double targetBrowserTitleFontSize(const TargetBrowserButtonPlan& button, std::int32_t mainViewWidth,
                                  std::int32_t mainViewHeight, const TitleMeasurer& measure);

} // namespace tonvik::mac
