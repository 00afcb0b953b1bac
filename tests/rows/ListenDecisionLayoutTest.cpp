/*
 * Pins down where the six listen-decision controls go and what state they show. One group of tests
 * feeds widths to the two layout functions and compares rectangles; another fills a
 * ListenDecisionSnapshot and reads back titles, hints, captions, pulse, pressed and focus flags.
 * Most checks reach a control through slot, which relies on controls being stored in enum order.
 * The last test covers lookup by control and where focus goes after a switch.
 */
#include "rows/ListenDecisionLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace tonvik {
namespace {

using Control = ListenDecisionControl;
using Rects = std::array<TargetRowRect, 6>; // in control order

// Indexes by enumerator value, an order expectRects verifies. The reference points into the
// geometry passed in and must not outlive it.
const ListenDecisionControlGeometry& slot(const ListenDecisionGeometry& geometry, Control control) {
    return geometry.controls[static_cast<std::size_t>(control)];
}

// Each hint has to sit flush under its control with the same x and width. For Play / Stop at width
// 500 the button covers y 0 to 51, so its hint starts at 51 and is 16 high.
void expectRects(const ListenDecisionGeometry& geometry, const Rects& rects, double hintHeight) {
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const ListenDecisionControlGeometry& control = geometry.controls[i];
        EXPECT_EQ(control.control, static_cast<Control>(i));
        EXPECT_EQ(control.bounds, rects[i]) << "control " << i;
        const TargetRowRect& b = rects[i];
        EXPECT_EQ(control.hintBounds, (TargetRowRect{b.x, b.y + b.height, b.width, hintHeight}))
            << "control " << i;
    }
}

// A lower bound belongs to the wider form: 390 is already Compact and 680 already Inline.
TEST(ListenDecisionLayout, FormBoundaries) {
    const struct {
        double width;
        ListenDecisionStructuralForm form;
    } cases[] = {
        {389.9, ListenDecisionStructuralForm::Stacked},
        {390.0, ListenDecisionStructuralForm::Compact},
        {679.9, ListenDecisionStructuralForm::Compact},
        {680.0, ListenDecisionStructuralForm::Inline},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listenDecisionStructuralFormForWidth(c.width), c.form) << c.width;
        // Asks the full layout as well, so that it cannot choose a form other than the one the
        // width function names.
        EXPECT_EQ(layoutListenDecisionControls({}, c.width, 0.0).structuralForm, c.form);
    }
}

// The heights add up row by row. At width 300 and top 10, Play / Stop and its hint end at 77, the
// indicator spans 81 to 105, and the votes start at 111. Drop Both follows at 184, Save Render at
// 257 and Switch at 330, whose 44 plus a 16 hint end at 390, which is 380 below the top. At 680, r
// is the width less two margins of 12 and four gaps of 6.
TEST(ListenDecisionLayout, EachFormPlacesAllSixControls) {
    const struct {
        double width;
        double top;
        Rects rects;
        TargetRowRect indicator;
        double hintHeight;
        double height;
    } cases[] = {
        {300.0,
         10.0,
         {{{91, 10, 118, 51},
           {12, 184, 276, 51},
           {12, 330, 276, 44},
           {12, 111, 135, 51},
           {153, 111, 135, 51},
           {12, 257, 276, 51}}},
         {12, 81, 276, 24},
         16.0,
         380.0},
        {500.0,
         0.0,
         {{{191, 0, 118, 51},
           {12, 95, 235, 51},
           {12, 164, 476, 44},
           {12, 0, 173, 51},
           {315, 0, 173, 51},
           {253, 95, 235, 51}}},
         {170, 69, 160, 24},
         16.0,
         224.0},
        // r = 632: Drop Both 16 % of it, Save Render 14 %; Play / Stop centred at 340.
        {680.0,
         0.0,
         {{{281, 0, 118, 51},
           {12, 0, 632 * 0.8 / 5, 51},
           {12, 107, 656, 44},
           {632 * 0.8 / 5 + 18, 0, 257 - 632 * 0.8 / 5, 51},
           {405, 0, 257 - 632 * 0.7 / 5, 51},
           {2 * 257.0 + 154 - 632 * 0.7 / 5, 0, 632 * 0.7 / 5, 51}}},
         {260, 77, 160, 24},
         22.0,
         173.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const ListenDecisionGeometry geometry = layoutListenDecisionControls({}, c.width, c.top);
        expectRects(geometry, c.rects, c.hintHeight);
        EXPECT_EQ(geometry.indicatorBounds, c.indicator);
        EXPECT_EQ(geometry.bounds, (TargetRowRect{0.0, c.top, c.width, c.height}));
    }
    const ListenDecisionGeometry inlineForm = layoutListenDecisionControls({}, 680.0, 0.0);
    // The formulas from the table as plain numbers: 16 % of 632 is 101.12 and 14 % is 88.48.
    // Neither has an exact double form, hence the tolerance. Save Render must also end 12 short of
    // the right edge.
    EXPECT_NEAR(slot(inlineForm, Control::DropBoth).bounds.width, 101.12, 1e-9);
    EXPECT_NEAR(slot(inlineForm, Control::SaveRender).bounds.width, 88.48, 1e-9);
    EXPECT_NEAR(slot(inlineForm, Control::SaveRender).bounds.x, 680.0 - 12.0 - 88.48, 1e-9);
}

// Everything below 240, negative infinity and NaN included, must give the same geometry as 240.
// The reported bounds are then 240 wide, not the width asked for. Two votes share that width as
// (240 - 24 - 6) / 2 = 105 each, so the second starts at 12 + 105 + 6 = 123.
TEST(ListenDecisionLayout, NarrowAndNaNWidthsAreLaidOutAs240) {
    const ListenDecisionGeometry at240 = layoutListenDecisionControls({}, 240.0, 5.0);
    for (const double width : {239.0, 0.0, -1e9, -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(layoutListenDecisionControls({}, width, 5.0), at240) << width;
    }
    EXPECT_EQ(at240.bounds.width, 240.0);
    EXPECT_EQ(slot(at240, Control::VoteSecond).bounds, (TargetRowRect{123, 106, 105, 51}));
}

// Without the indicator row each form is 24 shorter than in the other layout: 356 instead of 380
// when Stacked, 149 instead of 173 when Inline. Compact loses 47, from 224 to 177, because Drop
// Both and Save Render also shrink from 51 to 28.
TEST(ListenDecisionLayout, PanelFormDropsTheIndicatorRowAndAddsVisualCaptions) {
    const struct {
        std::int32_t width;
        double height;
        double visualHeight;
        double switchY;
    } cases[] = {{300, 356.0, 374.0, 296.0}, {500, 177.0, 195.0, 117.0}, {800, 149.0, 167.0, 83.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ListenDecisionSnapshot snapshot;
        const ListenDecisionGeometry plain = layoutPanelListenDecisionControls(snapshot, c.width);
        EXPECT_EQ(plain.bounds.height, c.height);
        EXPECT_EQ(slot(plain, Control::Switch).bounds.y, c.switchY);
        // Outside visual mode the caption and info rectangles stay at their default and the text
        // stays empty.
        for (const ListenDecisionControlGeometry& control : plain.controls) {
            EXPECT_EQ(control.captionBounds, TargetRowRect{});
            EXPECT_EQ(control.infoBounds, TargetRowRect{});
            EXPECT_TRUE(control.caption.empty());
        }
        snapshot.visualMode = true;
        const ListenDecisionGeometry visual = layoutPanelListenDecisionControls(snapshot, c.width);
        EXPECT_EQ(visual.bounds.height, c.visualHeight);
        // The caption row is 18 high and pushes everything below it down by that much.
        EXPECT_EQ(slot(visual, Control::Switch).bounds.y, c.switchY + 18.0);
    }
}

// Vertical chain without visual mode: Drop Both runs from 71 to 99, its hint to 115, Switch from
// 117 to 161 and the last hint to 177.
TEST(ListenDecisionLayout, PanelCompactFormInDetail) {
    ListenDecisionSnapshot snapshot;
    const ListenDecisionGeometry plain = layoutPanelListenDecisionControls(snapshot, 500);
    const ListenDecisionControlGeometry& drop = slot(plain, Control::DropBoth);
    EXPECT_EQ(drop.bounds, (TargetRowRect{12, 71, 235, 28}));
    EXPECT_EQ(drop.hintBounds, (TargetRowRect{12, 99, 235, 16}));
    EXPECT_EQ(slot(plain, Control::SaveRender).bounds, (TargetRowRect{253, 71, 235, 28}));
    EXPECT_EQ(slot(plain, Control::Switch).hintBounds, (TargetRowRect{12, 161, 476, 16}));
    EXPECT_EQ(slot(plain, Control::VoteFirst).bounds, (TargetRowRect{12, 0, 173, 51}));
    // The indicator rectangle is still reported at its usual place, 69 to 93, although the panel
    // keeps no row for it and Drop Both starts at 71.
    EXPECT_EQ(plain.indicatorBounds, (TargetRowRect{170, 69, 160, 24}));

    snapshot.visualMode = true;
    snapshot.armedPosition = 1;
    const ListenDecisionGeometry visual = layoutPanelListenDecisionControls(snapshot, 500);
    const ListenDecisionControlGeometry& first = slot(visual, Control::VoteFirst);
    // The info square is taken out of the vote button's width: 145 + a gap of 6 + 22 makes up the
    // former 173. The caption above still spans the full 173.
    EXPECT_EQ(first.bounds, (TargetRowRect{12, 18, 145, 51}));
    EXPECT_EQ(first.hintBounds, (TargetRowRect{12, 69, 145, 16}));
    EXPECT_EQ(first.captionBounds, (TargetRowRect{12, 0, 173, 18}));
    EXPECT_EQ(first.infoBounds, (TargetRowRect{163, 32, 22, 22}));
    EXPECT_EQ(first.caption, "SWITCH TO HEAR");
    const ListenDecisionControlGeometry& second = slot(visual, Control::VoteSecond);
    EXPECT_EQ(second.infoBounds, (TargetRowRect{466, 32, 22, 22}));
    // Position 1 is the right-hand vote. The armed side says ACTIVE and the other one invites a
    // switch.
    EXPECT_EQ(second.caption, "ACTIVE - RIGHT");
    EXPECT_EQ(slot(visual, Control::PlayStop).bounds, (TargetRowRect{191, 18, 118, 51}));
    EXPECT_EQ(slot(visual, Control::PlayStop).caption, "");

    snapshot.armedPosition = 0;
    EXPECT_EQ(slot(layoutPanelListenDecisionControls(snapshot, 500), Control::VoteFirst).caption,
              "ACTIVE - LEFT");
}

// Just the armed vote can be cast: with position 1 armed, the second vote is enabled, active and
// carries the ENTER hint, while the first is disabled and shows no key.
TEST(ListenDecisionLayout, TitlesHintsAndEnabling) {
    ListenDecisionSnapshot snapshot;
    snapshot.transportEnabled = true;
    snapshot.decisionsEnabled = true;
    snapshot.saveRenderEnabled = true;
    snapshot.armedPosition = 1;
    const ListenDecisionGeometry open = layoutListenDecisionControls(snapshot, 700.0, 0.0);
    const struct {
        Control control;
        const char* title;
        const char* keyHint;
        bool enabled;
        bool active;
    } expected[] = {
        {Control::PlayStop, "Play / Stop", "[SPACE]", true, false},
        {Control::DropBoth, "Drop Both", "[ESC]", true, false},
        {Control::Switch, "Switch", "[LEFT / RIGHT]", true, false},
        {Control::VoteFirst, "Vote", "", false, false},
        {Control::VoteSecond, "Vote", "[ENTER]", true, true},
        {Control::SaveRender, "Save Render", "", true, false},
    };
    for (const auto& e : expected) {
        const ListenDecisionControlGeometry& control = slot(open, e.control);
        EXPECT_EQ(control.title, e.title);
        EXPECT_EQ(control.keyHint, e.keyHint) << e.title;
        EXPECT_EQ(control.enabled, e.enabled) << e.title;
        EXPECT_EQ(control.active, e.active) << e.title;
    }

    // A pending Drop Both confirmation holds everything but Save Render.
    snapshot.confirmationPending = true;
    const ListenDecisionGeometry held = layoutListenDecisionControls(snapshot, 700.0, 0.0);
    for (const Control control : {Control::PlayStop, Control::DropBoth, Control::Switch,
                                  Control::VoteFirst, Control::VoteSecond}) {
        EXPECT_FALSE(slot(held, control).enabled) << static_cast<int>(control);
    }
    // Save Render follows its own flag, whether or not a confirmation is pending.
    EXPECT_TRUE(slot(held, Control::SaveRender).enabled);
    snapshot.saveRenderEnabled = false;
    EXPECT_FALSE(
        slot(layoutListenDecisionControls(snapshot, 700.0, 0.0), Control::SaveRender).enabled);

    snapshot.visualMode = true;
    // In visual mode the candidate number goes into the vote title, and 0 reads as Before instead
    // of a number.
    snapshot.candidateNumbers = {0, 12};
    const ListenDecisionGeometry visual = layoutListenDecisionControls(snapshot, 700.0, 0.0);
    EXPECT_EQ(slot(visual, Control::VoteFirst).title, "Vote Before");
    EXPECT_EQ(slot(visual, Control::VoteSecond).title, "Vote #12");
}

// The pulse falls in a straight line from 1 to 0 over 0.143 seconds, so 0.0715 gives 1 - 0.0715 /
// 0.143 = 0.5. The control looks pressed during that time; at 0.143 the effect is over, and a
// negative or NaN time counts as no effect. An explicit pressedControl keeps it pressed later,
// with pulse 0. While Switch is the acknowledged control, the 0.9 in switchPulse is ignored even
// after the fade has ended.
TEST(ListenDecisionLayout, AcknowledgementPulseAndPressedState) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::optional<Control> acknowledged;
        double elapsed;
        std::optional<Control> pressedControl;
        double switchPulse;
        double pulse;
        bool pressed;
    } cases[] = {
        {Control::Switch, 0.0715, std::nullopt, 0.9, 0.5, true},
        {Control::Switch, 0.0, std::nullopt, 0.9, 1.0, true},
        {Control::Switch, 0.143, std::nullopt, 0.9, 0.0, false},
        {Control::Switch, 5.0, Control::Switch, 0.9, 0.0, true},
        {Control::Switch, -0.01, std::nullopt, 0.9, 0.0, false},
        {Control::Switch, nan, std::nullopt, 0.9, 0.0, false},
        // Without its own acknowledgement Switch shows the snapshot's pulse, within 0..1.
        {Control::VoteFirst, 0.05, std::nullopt, 0.3, 0.3, false},
        {std::nullopt, 0.0, std::nullopt, 1.7, 1.0, false},
        {std::nullopt, 0.0, std::nullopt, -0.5, 0.0, false},
        {std::nullopt, 0.0, std::nullopt, nan, 0.0, false},
    };
    for (const auto& c : cases) {
        ListenDecisionSnapshot snapshot;
        snapshot.acknowledgedControl = c.acknowledged;
        snapshot.acknowledgementElapsedSeconds = c.elapsed;
        snapshot.pressedControl = c.pressedControl;
        snapshot.switchPulse = c.switchPulse;
        // Held by value, since slot returns a reference into a temporary geometry that is gone
        // after this statement.
        const ListenDecisionControlGeometry control =
            slot(layoutListenDecisionControls(snapshot, 500.0, 0.0), Control::Switch);
        EXPECT_DOUBLE_EQ(control.pulse, c.pulse) << c.elapsed << " " << c.switchPulse;
        EXPECT_EQ(control.pressed, c.pressed) << c.elapsed;
    }

    // Pulse and pressed state go to the acknowledged vote and do not spill over to the other one.
    // Focus is tracked independently of both.
    ListenDecisionSnapshot vote;
    vote.acknowledgedControl = Control::VoteSecond;
    vote.acknowledgementElapsedSeconds = 0.0715;
    vote.focusedControl = Control::DropBoth;
    const ListenDecisionGeometry geometry = layoutListenDecisionControls(vote, 500.0, 0.0);
    EXPECT_DOUBLE_EQ(slot(geometry, Control::VoteSecond).pulse, 0.5);
    EXPECT_TRUE(slot(geometry, Control::VoteSecond).pressed);
    EXPECT_EQ(slot(geometry, Control::VoteFirst).pulse, 0.0);
    EXPECT_FALSE(slot(geometry, Control::VoteFirst).pressed);
    EXPECT_TRUE(slot(geometry, Control::DropBoth).focused);
    EXPECT_FALSE(slot(geometry, Control::VoteSecond).focused);
}

TEST(ListenDecisionLayout, ControlLookupAndFocusAfterSwitch) {
    const ListenDecisionGeometry geometry = layoutPanelListenDecisionControls({}, 500);
    // The lookup returns a pointer into the geometry it was given, so that geometry has to stay
    // alive while the pointer is in use.
    EXPECT_EQ(listenDecisionControl(geometry, Control::SaveRender), &geometry.controls[5]);
    // A geometry nobody laid out holds Switch in every slot.
    const ListenDecisionGeometry blank;
    // Lookup compares the stored control, not the slot index, and the first match wins. With no
    // match the result is null.
    EXPECT_EQ(listenDecisionControl(blank, Control::Switch), &blank.controls[0]);
    EXPECT_EQ(listenDecisionControl(blank, Control::PlayStop), nullptr);

    using Position = AnonymousAuditionPosition;
    // Focus moves just when it sits on the vote of the given position, and then to the other vote.
    // Focus on the opposite vote, on another control or nowhere is left as it is.
    const struct {
        std::optional<Control> focus;
        Position position;
        std::optional<Control> after;
    } cases[] = {
        {Control::VoteSecond, Position::Second, Control::VoteFirst},
        {Control::VoteFirst, Position::First, Control::VoteSecond},
        {Control::VoteFirst, Position::Second, Control::VoteFirst},
        {Control::VoteSecond, Position::First, Control::VoteSecond},
        {Control::PlayStop, Position::First, Control::PlayStop},
        {std::nullopt, Position::Second, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listenDecisionFocusAfterSwitch(c.focus, c.position), c.after);
    }
}

} // namespace
} // namespace tonvik
