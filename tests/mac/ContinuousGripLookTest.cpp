// The grip's plate, edge, highlight and marks, and the loudness slider's knob and bar.

#include "mac/logic/ContinuousGripLook.h"
#include "mac/logic/PanelPalette.h"
#include "tests/mac/DrawListMatchers.h"

#include <gtest/gtest.h>

#include <vector>

namespace tonvik::mac {
namespace {

using test::commandsOf;

// Checks the draw lists and rectangles of a grip and a loudness slider as plain values, without a
// display. The grip tests draw one rectangle in several styles and read the commands back by kind.
// They rely on the stroke order: edge first, then highlight, then marks. The slider tests check
// how the knob joins a base rectangle and where the bar lies in its track.
const DrawColor kSeparator = DrawColor::rgb(80, 80, 80);
const DrawRect kGrip{10, 20, 14, 22}; // mid x 17

TEST(ContinuousGripLook, FillAndEdgeFollowOutlineSplitAndProductStyle) {
    struct Case {
        const char* name;
        GripStyle style;
        bool filled;
        DrawColor edge;
    };
    const DrawColor c = palette::green;
    // An outline drops the fill and draws the edge in the grip's own colour, but a split brings
    // the fill back. Without an outline the edge is the separator colour, or in product style the
    // grip's colour blended 0.55 with black.
    const std::vector<Case> cases = {
        {"plain", {}, true, kSeparator},
        {"product", {.product = true}, true, c.blended(0.55, DrawColor::rgb(0, 0, 0))},
        {"outline", {.outline = true}, false, c},
        {"outline split", {.outline = true, .split = true}, true, c},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const DrawList list = continuousGripDrawList(kGrip, c, k.style, kSeparator);
        const std::vector<DrawFill> fills = commandsOf<DrawFill>(list);
        ASSERT_EQ(fills.size(), k.filled ? 1u : 0u);
        if (k.filled) {
            EXPECT_EQ(fills[0].shape, DrawShape::rectangle(kGrip.inset(0.5)));
        }
        const DrawStroke edge = commandsOf<DrawStroke>(list).front();
        EXPECT_EQ(edge.shape, DrawShape::rectangle(kGrip.inset(0.5)));
        EXPECT_EQ(edge.color, k.edge);
        // Product style adds seven strokes to the edge: one highlight line and six marks. A split
        // would cut the highlight in two and add one more, but no row here combines the two.
        EXPECT_EQ(commandsOf<DrawStroke>(list).size(), k.style.product ? 8u : 1u);
    }
}

TEST(ContinuousGripLook, ProductStyleDrawsTheHighlightSplitOrNotAndSixMarks) {
    const DrawColor c = palette::green;
    const DrawColor light = c.blended(0.45, DrawColor::rgb(255, 255, 255));
    const auto lines = [](const DrawList& list) {
        std::vector<std::pair<DrawPoint, DrawPoint>> found;
        for (const DrawStroke& stroke : commandsOf<DrawStroke>(list)) {
            // The edge is a rectangle, so this keeps the highlight and the marks, in drawing
            // order.
            if (stroke.shape.kind == DrawShapeKind::polyline) {
                found.emplace_back(stroke.shape.points.front(), stroke.shape.points.back());
            }
        }
        return found;
    };
    const DrawList whole = continuousGripDrawList(kGrip, c, {.product = true}, kSeparator);
    const auto wholeLines = lines(whole);
    ASSERT_EQ(wholeLines.size(), 7u);
    EXPECT_EQ(wholeLines[0], (std::pair{DrawPoint{12, 21}, DrawPoint{22, 21}}));
    EXPECT_EQ(commandsOf<DrawStroke>(whole)[1].color, light);
    const std::vector<std::pair<DrawPoint, DrawPoint>> marks(wholeLines.begin() + 1,
                                                             wholeLines.end());
    // Five marks stand 2 points apart around the middle 17, and the sixth lies lower, on the
    // middle itself.
    EXPECT_EQ(marks, (std::vector<std::pair<DrawPoint, DrawPoint>>{{{13, 25}, {13, 29}},
                                                                   {{15, 25}, {15, 29}},
                                                                   {{17, 25}, {17, 29}},
                                                                   {{19, 25}, {19, 29}},
                                                                   {{21, 25}, {21, 29}},
                                                                   {{17, 35}, {17, 39}}}));
    EXPECT_EQ(commandsOf<DrawStroke>(whole).back().color, palette::background);

    const auto splitLines =
        lines(continuousGripDrawList(kGrip, c, {.product = true, .split = true}, kSeparator));
    // The gap runs from 15 to 19, 2 points either side of the middle, so two highlight pieces and
    // six marks make 8.
    ASSERT_EQ(splitLines.size(), 8u);
    EXPECT_EQ(splitLines[0], (std::pair{DrawPoint{12, 21}, DrawPoint{15, 21}}));
    EXPECT_EQ(splitLines[1], (std::pair{DrawPoint{19, 21}, DrawPoint{22, 21}}));
}

TEST(ContinuousGripLook, TheLevelKnobIsCentredOnWholePointsAndJoinsTheBaseKnob) {
    struct Case {
        DrawRect base;
        DrawRect grip;
        DrawRect knob;
    };
    // The grip is centred on the base and the knob is the union of both. First row: centre (50,
    // 12) puts the grip at 43, 1, one point beyond the base above and below. Second: 38.4, -3.8
    // becomes 38, -4, and the grip covers the base. Third: the base covers the grip.
    const std::vector<Case> cases = {
        {{40, 2, 20, 20}, {43, 1, 14, 22}, {40, 1, 20, 22}},
        {{40.4, 2.2, 10, 10}, {38, -4, 14, 22}, {38, -4, 14, 22}},
        {{0, 0, 30, 30}, {8, 4, 14, 22}, {0, 0, 30, 30}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(levelKnobGripRect(c.base), c.grip);
        EXPECT_EQ(levelKnobRect(c.base), c.knob);
    }
    EXPECT_EQ(levelKnobColor(true), palette::green);
    EXPECT_EQ(levelKnobColor(false), palette::dimText);
}

TEST(ContinuousGripLook, TheLoudnessBarBrightensWithIncreasedContrast) {
    const DrawRect track{2, 0, 200, 24};
    for (const bool contrast : {false, true}) {
        const std::vector<DrawFill> fills = commandsOf<DrawFill>(levelBarDrawList(track, contrast));
        ASSERT_EQ(fills.size(), 1u);
        // The bar is 3 points high about the track's middle, 12 - 1.5 = 10.5, and keeps the full
        // width in both contrasts.
        EXPECT_EQ(fills[0].shape, DrawShape::rectangle({2, 10.5, 200, 3}));
        EXPECT_EQ(fills[0].color,
                  contrast ? DrawColor::rgb(129, 147, 165) : DrawColor::rgb(72, 83, 96));
    }
}

} // namespace
} // namespace tonvik::mac
