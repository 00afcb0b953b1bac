// What the self-drawn button draws: title colour precedence, the confirmation ring, the
// chevrons, the check box, and the layers of each state.

#include "mac/logic/NativeButtonLook.h"
#include "mac/logic/PanelPalette.h"
#include "tests/mac/DrawListMatchers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tonvik::mac {
namespace {

using test::commandsOf;

const DrawColor kWhite = DrawColor::rgb(255, 255, 255);

// A bordered button 120 by 32 in its default state, from which each test changes just the members
// it is about.
NativeButtonState button() {
    return {.bounds = {0, 0, 120, 32}, .cornerRadius = 6, .title = "Prepare"};
}

TEST(NativeButtonLook, TitleColourLaterRulesWin) {
    struct Case {
        const char* name;
        bool enabled;
        bool productColor;
        bool flat;
        bool bordered;
        bool visualActive;
        DrawColor expected;
        // Stands last and defaults to false, so the rows for buttons that are not pressed can
        // leave it out.
        bool pressed = false;
    };
    // Rising precedence: the product colour, the flat style, pressed, then active. Disabled drops
    // the product colour and the active colour, but a flat bordered button has a disabled colour
    // of its own. The pressed title needs a plate to stand on, which a bordered or a flat button
    // has; with neither, the title keeps its normal colour.
    const std::vector<Case> cases = {
        {"enabled", true, false, false, true, false, palette::text},
        {"disabled", false, false, false, true, false, palette::dimText},
        {"product colour", true, true, false, true, false, kWhite},
        {"product colour ignored when disabled", false, true, false, true, false, palette::dimText},
        {"flat over product colour", true, true, true, true, false, DrawColor::rgb(243, 248, 237)},
        {"flat disabled", false, true, true, true, false, DrawColor::rgb(172, 190, 177)},
        {"flat unbordered keeps product colour", true, true, true, false, false, kWhite},
        {"active over flat", true, true, true, true, true, DrawColor::rgb(16, 35, 24)},
        {"active ignored when disabled", false, false, true, true, true,
         DrawColor::rgb(172, 190, 177)},
        // The lit plate of a pressed button takes a dark title, whatever the other rules gave.
        {"pressed", true, false, false, true, false, palette::pressedTitle, true},
        {"pressed over product colour", true, true, false, true, false, palette::pressedTitle,
         true},
        {"pressed flat", true, false, true, true, false, palette::pressedTitle, true},
        {"pressed flat stepper", true, false, true, false, false, palette::pressedTitle, true},
        {"pressed without a plate", true, false, false, false, false, palette::text, true},
        {"active over pressed", true, false, false, true, true, DrawColor::rgb(16, 35, 24), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeButtonState state = button();
        state.enabled = c.enabled;
        state.flatPreparationStyle = c.flat;
        state.bordered = c.bordered;
        state.visualActive = c.visualActive;
        state.pressed = c.pressed;
        // The product colour is optional and stays unset in the other rows, where the remaining
        // rules must decide alone.
        if (c.productColor) {
            state.productTextColor = kWhite;
        }
        EXPECT_EQ(nativeButtonTitleColor(state), c.expected);
        // The colour has to reach the drawing too: the list must hold one text, in the colour that
        // nativeButtonTitleColor answers.
        const std::vector<DrawText> texts = commandsOf<DrawText>(nativeButtonDrawList(state));
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].color, c.expected);
    }
}

TEST(NativeButtonLook, TheConfirmationRingGrowsWithThePulseFromTwoPoints) {
    struct Case {
        double pulse;
        DrawRect bounds;
        double width;
    };
    // min(w, h) x 0.4 x pulse, rounded up, at least 2.
    for (const Case& c : {Case{1, {0, 0, 120, 32}, 13}, Case{0.5, {0, 0, 120, 32}, 7},
                          Case{0.1, {0, 0, 120, 32}, 2}, Case{0.3, {0, 0, 20, 90}, 3},
                          Case{0.01, {0, 0, 20, 90}, 2}}) {
        SCOPED_TRACE(c.pulse);
        // For 120 by 32 the shorter side is 32, so a pulse of 1 gives 12.8, rounded up to 13, and
        // 0.5 gives 6.4, rounded up to 7. For 20 by 90 a pulse of 0.3 gives 2.4, so 3, and 0.01
        // gives 0.08, which the minimum lifts to 2.
        EXPECT_EQ(confirmationRingWidth(c.pulse, c.bounds), c.width);
        NativeButtonState state = button();
        state.bounds = c.bounds;
        state.confirmationPulse = c.pulse;
        const std::vector<DrawStroke> strokes = commandsOf<DrawStroke>(nativeButtonDrawList(state));
        ASSERT_FALSE(strokes.empty());
        // The ring is the last stroke in the list, so it is drawn over the button's other strokes.
        EXPECT_EQ(strokes.back().color, palette::green);
        EXPECT_EQ(strokes.back().width, c.width);
        EXPECT_EQ(strokes.back().shape, DrawShape::rounded(c.bounds, 6, 1));
    }
    // A pulse of zero or below draws no ring at all; the minimum width of two points applies to a
    // positive pulse only.
    for (const double none : {0.0, -0.5}) {
        NativeButtonState state = button();
        state.confirmationPulse = none;
        for (const DrawStroke& stroke : commandsOf<DrawStroke>(nativeButtonDrawList(state))) {
            EXPECT_NE(stroke.color, palette::green);
        }
    }
}

TEST(NativeButtonLook, NoShapeHasANegativeRadiusWhateverTheCorner) {
    // Active, focused and pulsing together bring many shapes into one list, and corners this small
    // are where reducing a radius for an inner shape could take it below zero.
    for (const double radius : {0.0, 1.0, 3.0}) {
        NativeButtonState state = button();
        state.cornerRadius = radius;
        state.visualActive = true;
        state.firstResponder = true;
        state.confirmationPulse = 0.5;
        const DrawList list = nativeButtonDrawList(state);
        for (const DrawCommand& command : list.commands()) {
            std::visit(
                [](const auto& drawn) {
                    // The list mixes kinds of command. Those without a shape are passed over at
                    // compile time, so a new kind needs no change here.
                    if constexpr (requires { drawn.shape; }) {
                        EXPECT_GE(drawn.shape.radius, 0);
                    }
                },
                command);
        }
    }
}

TEST(NativeButtonLook, ChevronsPointRightOrDownFollowingTheFlip) {
    // The tip lies 2 points past the centre and the two ends 2 points before it, each 4 to the
    // side. The right-pointing chevron is symmetrical from top to bottom, so flipping the view
    // leaves it as it is.
    const DrawRect bounds{0, 0, 20, 20}; // centre (10, 10)
    EXPECT_EQ(disclosureChevron(1, bounds, false),
              (std::vector<DrawPoint>{{8, 6}, {12, 10}, {8, 14}}));
    EXPECT_EQ(disclosureChevron(1, bounds, true),
              (std::vector<DrawPoint>{{8, 6}, {12, 10}, {8, 14}}));
    // Down on screen: the tip's y is larger in a flipped view, smaller otherwise.
    EXPECT_EQ(disclosureChevron(2, bounds, true),
              (std::vector<DrawPoint>{{6, 8}, {10, 12}, {14, 8}}));
    // In an unflipped view y grows upwards, so the tip of a chevron pointing down has the smaller
    // y, 8 against 12.
    EXPECT_EQ(disclosureChevron(2, bounds, false),
              (std::vector<DrawPoint>{{6, 12}, {10, 8}, {14, 12}}));

    NativeButtonState state = button();
    state.bordered = false;
    state.disclosureState = 2;
    state.flipped = true;
    const DrawList list = nativeButtonDrawList(state);
    // A disclosure button shows its chevron in place of the title, even though this one has a
    // title set.
    EXPECT_TRUE(commandsOf<DrawText>(list).empty());
    const std::vector<DrawStroke> strokes = commandsOf<DrawStroke>(list);
    ASSERT_FALSE(strokes.empty());
    // The chevron is found by its kind, as the list may hold strokes of other shapes before or
    // after it.
    const auto chevron = std::find_if(strokes.begin(), strokes.end(), [](const DrawStroke& stroke) {
        return stroke.shape.kind == DrawShapeKind::polyline;
    });
    // Has to stop the test here, because the lines below read through the iterator.
    ASSERT_NE(chevron, strokes.end());
    EXPECT_EQ(chevron->width, 2);
    EXPECT_EQ(chevron->shape.points, disclosureChevron(2, state.bounds, true));
}

TEST(NativeButtonLook, TheCheckBoxSquareStaysBetweenNineAndThirteen) {
    struct Case {
        double height;
        double side;
    };
    // The side is the height less 8, held between 9 and 13: a height of 19 gives 11, while 10
    // would give 2 and is raised to 9, and 40 would give 32 and is cut to 13.
    for (const Case& c : {Case{10, 9}, Case{17, 9}, Case{19, 11}, Case{21, 13}, Case{40, 13}}) {
        SCOPED_TRACE(c.height);
        const DrawRect bounds{0, 0, 100, c.height};
        const CheckBoxGeometry box = checkBoxGeometry(bounds, true);
        EXPECT_EQ(box.square, (DrawRect{5, c.height / 2 - c.side / 2, c.side, c.side}));
        // The title starts 6 points after the square, which itself begins at 5, and ends 6 points
        // before the right edge. For a side of 11 it runs from 22 to 94.
        EXPECT_EQ(box.title, (DrawRect{c.side + 11, 0, 100 - 6 - (c.side + 11), c.height}));
    }
}

TEST(NativeButtonLook, TheCheckMarkDipsTowardsTheSquaresLowerEdgeOnScreen) {
    const DrawRect bounds{0, 0, 100, 21}; // side 13, square y 4 to 17
    // The middle point is the dip: y 14 in a flipped view, near the square's edge at 17. The
    // unflipped mark is its mirror about the centre at 10.5, so 14 becomes 7 and 6 becomes 15.
    EXPECT_EQ(checkBoxGeometry(bounds, true).checkMark,
              (std::vector<DrawPoint>{{7, 10.5}, {11.5, 14}, {16, 6}}));
    EXPECT_EQ(checkBoxGeometry(bounds, false).checkMark,
              (std::vector<DrawPoint>{{7, 10.5}, {11.5, 7}, {16, 15}}));

    NativeButtonState state = button();
    state.bounds = bounds;
    state.checkBox = true;
    state.bordered = false;
    state.flipped = true;
    // Counts the polylines, which tells the check mark from the square's own outline.
    const auto polylines = [](const DrawList& list) {
        int count = 0;
        for (const DrawStroke& stroke : commandsOf<DrawStroke>(list)) {
            count += stroke.shape.kind == DrawShapeKind::polyline ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(polylines(nativeButtonDrawList(state)), 0);
    state.checkOn = true;
    const DrawList on = nativeButtonDrawList(state);
    EXPECT_EQ(polylines(on), 1);
    const std::vector<DrawText> texts = commandsOf<DrawText>(on);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].alignment, DrawTextAlignment::left);
    // A height of 21 gives a side of 13, and 13 + 11 puts the title at 24.
    EXPECT_EQ(texts[0].rect.x, 24);
}

TEST(NativeButtonLook, StatesDrawTheirPlatesFrameRingsAndPressedOffset) {
    NativeButtonState state = button();
    const DrawList plain = nativeButtonDrawList(state);
    // Reading the front of an empty list is undefined, so the test must stop here if nothing was
    // drawn.
    ASSERT_FALSE(plain.empty());
    // The clip to the button's rounded outline comes first, so that it applies to what is drawn
    // after it.
    EXPECT_EQ(std::get<DrawClip>(plain.commands().front()).shape,
              DrawShape::rounded(state.bounds, 6));
    std::vector<DrawFill> fills = commandsOf<DrawFill>(plain);
    ASSERT_EQ(fills.size(), 2u);
    // The plate is the second fill, laid over the first; pressing the button changes its colour
    // from field to border.
    EXPECT_EQ(fills[1].color, palette::field);
    EXPECT_EQ(fills[1].shape, DrawShape::rounded(state.bounds, 6, 2));

    state.pressed = true;
    fills = commandsOf<DrawFill>(nativeButtonDrawList(state));
    EXPECT_EQ(fills[1].color, palette::border);
    const DrawText pressed = commandsOf<DrawText>(nativeButtonDrawList(state))[0];
    // A text 108 wide would sit centred at x 6 in 120 points. Pressed, it moves one point right
    // and one down on screen, which is y -1 here and y 1 in a flipped view.
    EXPECT_EQ(pressed.rect, (DrawRect{7, -1, 108, 32}));
    state.flipped = true;
    EXPECT_EQ(commandsOf<DrawText>(nativeButtonDrawList(state))[0].rect, (DrawRect{7, 1, 108, 32}));

    NativeButtonState flat = button();
    flat.flatPreparationStyle = true;
    fills = commandsOf<DrawFill>(nativeButtonDrawList(flat));
    // The flat style lays down one fill instead of two, and its colour depends on whether the
    // button has a border.
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].color, palette::preparationButtonFill);
    flat.bordered = false;
    EXPECT_EQ(commandsOf<DrawFill>(nativeButtonDrawList(flat))[0].color,
              palette::preparationStepperFill);

    NativeButtonState focused = button();
    focused.firstResponder = true;
    EXPECT_EQ(commandsOf<DrawStroke>(nativeButtonDrawList(focused)).back().color,
              palette::focusRing);
    // A mouseOnly button shows no focus ring, even when it is the first responder.
    focused.mouseOnly = true;
    EXPECT_NE(commandsOf<DrawStroke>(nativeButtonDrawList(focused)).back().color,
              palette::focusRing);

    NativeButtonState active = button();
    active.visualActive = true;
    // The active plate is the last fill, so it covers those beneath it. A disabled button does not
    // get it, even with visualActive still set.
    EXPECT_EQ(commandsOf<DrawFill>(nativeButtonDrawList(active)).back().color, palette::green);
    active.enabled = false;
    EXPECT_NE(commandsOf<DrawFill>(nativeButtonDrawList(active)).back().color, palette::green);
}

} // namespace
} // namespace tonvik::mac
