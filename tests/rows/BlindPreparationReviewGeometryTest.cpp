/*
 * Checks a form's rectangles at a roomy size, where they take their full widths and heights, and
 * at sizes too small for them, where they are cut at the edges and shrink to nothing but never get
 * a negative width or height.
 */
#include "rows/BlindPreparationReviewGeometry.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

TEST(BlindPreparationReviewGeometry, LargeSizeKeepsEveryFixedRectangle) {
    // The buttons are measured from the bottom right: 600 - 8 - 72 = 520, then 520 - 8 - 112 =
    // 400, and y is 400 - 12 - 18 = 370.
    const BlindPreparationReviewGeometry expected{
        600,
        400,
        {8, 12, 144, 14},
        {160, 10, 82, 16},
        {8, 38, 144, 14},
        {160, 36, 94, 16},
        {8, 64, 144, 14},
        {160, 62, 150, 16},
        {8, 90, 144, 14},
        {160, 88, 94, 16},
        {270, 90, 108, 14},
        {382, 88, 94, 16},
        {8, 116, 584, 242}, // from y 116 to 12 above the buttons
        {400, 370, 112, 18},
        {520, 370, 72, 18},
    };
    EXPECT_EQ(blindPreparationReviewGeometryForSize(600, 400), expected);
}

TEST(BlindPreparationReviewGeometry, SmallSizesLimitEveryRectangle) {
    const BlindPreparationReviewGeometry narrow = blindPreparationReviewGeometryForSize(150, 200);
    EXPECT_EQ(narrow.row1LabelBounds, (PanelRect{8, 12, 142, 14}));
    EXPECT_EQ(narrow.row1FieldBounds, (PanelRect{150, 10, 0, 16}));
    // Its left edge would be 70 - 8 - 112 = -50, so it is held at 8 and the width shrinks to 54.
    EXPECT_EQ(narrow.firstButtonBounds, (PanelRect{8, 170, 54, 18}));
    EXPECT_EQ(narrow.secondButtonBounds, (PanelRect{70, 170, 72, 18}));
    EXPECT_EQ(narrow.reviewTextBounds, (PanelRect{8, 116, 134, 42}));

    const BlindPreparationReviewGeometry tiny = blindPreparationReviewGeometryForSize(20, 10);
    EXPECT_EQ(tiny.width, 20);
    EXPECT_EQ(tiny.height, 10);
    EXPECT_EQ(tiny.row1LabelBounds, (PanelRect{8, 10, 12, 0}));
    EXPECT_EQ(tiny.row2LabelBounds, (PanelRect{8, 10, 12, 0}));
    EXPECT_EQ(tiny.row1FieldBounds, (PanelRect{20, 10, 0, 0}));
    EXPECT_EQ(tiny.row4SecondLabelBounds, (PanelRect{20, 10, 0, 0}));
    // Unlike the labels, the buttons keep the right margin of 8, leaving 20 - 8 - 8 = 4.
    EXPECT_EQ(tiny.secondButtonBounds, (PanelRect{8, 0, 4, 0}));
    EXPECT_EQ(tiny.firstButtonBounds, (PanelRect{8, 0, 0, 0}));
    EXPECT_EQ(tiny.reviewTextBounds, (PanelRect{8, 10, 4, 0}));

    // A negative size is no size: every rectangle is empty at the origin.
    EXPECT_EQ(blindPreparationReviewGeometryForSize(-50, -50), BlindPreparationReviewGeometry{});
}

} // namespace
} // namespace tonvik
