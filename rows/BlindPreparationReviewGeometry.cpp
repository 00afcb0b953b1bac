/*
 * Lays out the review panel by trimming a design of fixed coordinates to the size at hand. The
 * label and field rows hang from the top left and are simply cut off. The buttons are measured
 * from the bottom right, and the text takes the height left between the rows and the buttons, so
 * it depends on the button position being worked out first.
 */
#include "rows/BlindPreparationReviewGeometry.h"

#include <algorithm>

namespace tonvik {

namespace {

struct ReviewSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// A fixed rectangle limited to the size: its corner inside, its extent to the room left.
PanelRect limited(const ReviewSize& size, std::int64_t x, std::int64_t y, std::int64_t width,
                  std::int64_t height) {
    // At width 200 a field at 160 with width 82 keeps 40. At width 100 its corner moves to 100 and
    // its width becomes 0, so the extent is never negative.
    const std::int64_t left = std::min(size.width, x);
    const std::int64_t top = std::min(size.height, y);
    return panelRect(left, top, std::min(size.width - left, width),
                     std::min(size.height - top, height));
}

// Two buttons at the bottom right, 12 above the bottom edge, and the review text above them.
void placeBottom(BlindPreparationReviewGeometry& geometry, const ReviewSize& size,
                 std::int32_t givenHeight) {
    const std::int64_t x0 = std::min<std::int64_t>(size.width, 8);
    // Keeps the span from going negative in a narrow panel: at width 10, x0 is 8 and right is
    // raised from 2 to 8, giving a span of 0.
    const std::int64_t right = std::max(size.width - x0, x0);
    const std::int64_t span = right - x0;
    // Up to height 12 the bottom is 0 and the buttons have no height. At height 20 it is 8, and
    // the buttons shrink from 18 to 8.
    const std::int64_t bottom = givenHeight >= 13 ? std::int64_t{givenHeight} - 12 : 0;
    const std::int64_t buttonHeight = std::min<std::int64_t>(bottom, 18);
    const std::int64_t buttonTop = bottom - buttonHeight;

    // The second button takes its width first, then the gap, then the first button. At width 150
    // the span is 134, which leaves 72, 8 and 54; both reach full width from 208.
    const std::int64_t second = std::min<std::int64_t>(span, 72);
    const std::int64_t gap = std::min<std::int64_t>(span - second, 8);
    const std::int64_t first = std::min<std::int64_t>(span - second - gap, 112);
    geometry.secondButtonBounds = panelRect(right - second, buttonTop, second, buttonHeight);
    geometry.firstButtonBounds =
        panelRect(right - second - gap - first, buttonTop, first, buttonHeight);

    const std::int64_t textTop = std::min<std::int64_t>(size.height, 116);
    // The text ends 12 above the buttons. At height 300 the buttons start at 270, so the text runs
    // from 116 to 258; up to height 158 nothing is left and its height is 0.
    const std::int64_t textBottom = buttonTop - 12;
    const std::int64_t textHeight =
        textBottom < textTop ? 0 : std::min(size.height, textBottom) - textTop;
    geometry.reviewTextBounds = panelRect(x0, textTop, span, textHeight);
}

} // namespace

BlindPreparationReviewGeometry blindPreparationReviewGeometryForSize(std::int32_t width,
                                                                     std::int32_t height) {
    // A negative size counts as 0, which the limits in both helpers build on.
    const ReviewSize size{std::max(width, 0), std::max(height, 0)};
    BlindPreparationReviewGeometry geometry;
    geometry.width = static_cast<std::int32_t>(size.width);
    geometry.height = static_cast<std::int32_t>(size.height);
    geometry.row1LabelBounds = limited(size, 8, 12, 144, 14);
    geometry.row1FieldBounds = limited(size, 160, 10, 82, 16);
    geometry.row2LabelBounds = limited(size, 8, 38, 144, 14);
    geometry.row2FieldBounds = limited(size, 160, 36, 94, 16);
    geometry.row3LabelBounds = limited(size, 8, 64, 144, 14);
    geometry.row3FieldBounds = limited(size, 160, 62, 150, 16);
    geometry.row4LabelBounds = limited(size, 8, 90, 144, 14);
    geometry.row4FieldBounds = limited(size, 160, 88, 94, 16);
    geometry.row4SecondLabelBounds = limited(size, 270, 90, 108, 14);
    geometry.row4SecondFieldBounds = limited(size, 382, 88, 94, 16);
    placeBottom(geometry, size, height);
    return geometry;
}

} // namespace tonvik
