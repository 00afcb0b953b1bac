/*
 * Steps a title's size down from the density-adjusted start until the caller's measurer finds that
 * it fits, or the smallest size is reached.
 */
#include "mac/logic/TargetBrowserTitleFont.h"

#include "rows/PanelLayoutPolicy.h"

namespace tonvik::mac {

namespace {

constexpr double kLeafCheckBoxRoom = 28;
constexpr double kBranchRoom = 4;
constexpr double kShrinkStep = 0.5;

} // namespace

double targetBrowserTitleFontSize(const TargetBrowserButtonPlan& button, std::int32_t mainViewWidth,
                                  std::int32_t mainViewHeight, const TitleMeasurer& measure) {
    const double room =
        button.frame.width -
        (button.kind == TargetBrowserItemKind::leaf ? kLeafCheckBoxRoom : kBranchRoom);
    const auto fits = [&](double size) {
        const MeasuredTitle measured = measure(button.title, size);
        return measured.width <= room && measured.height <= kTargetBrowserItemHeight;
    };
    double size = kTargetBrowserSmallestFontSize +
                  panelTypographyPolicyForSize(mainViewWidth, mainViewHeight).bodyPointDelta;
    // The floor is tested first, so a title at 13 is not measured and keeps that size even if it
    // is too wide.
    while (size > kTargetBrowserSmallestFontSize && !fits(size)) {
        size -= kShrinkStep;
    }
    // A start of 13.75 can step through 13.25 to 12.75, which is lifted back to 13.
    return size < kTargetBrowserSmallestFontSize ? kTargetBrowserSmallestFontSize : size;
}

} // namespace tonvik::mac
