// The decision strip's rules without a display: what suspension hides, the acknowledgement's
// pulse and its restart, the width it is laid out at, and the steps of a vote over a run
// prepared on the fake host.

#include "mac/logic/DecisionAcknowledgement.h"
#include "mac/logic/ListenDecisionStripLook.h"
#include "mac/logic/ListenDecisionVote.h"
#include "tests/panel/RunPanelScene.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace tonvik::mac::test {
namespace {

using namespace std::chrono_literals;
using Control = ListenDecisionControl;
using Clock = std::chrono::steady_clock;

constexpr double kSystemFont = 13;

// armedPosition counts from zero, so 1 makes the second side the audible one. The tests rely on
// this: they expect the Vote at index 4 to be the active one and let the Vote at index 3 be
// disabled.
ListenDecisionSnapshot everythingOn(bool visualMode) {
    ListenDecisionSnapshot snapshot;
    snapshot.visualMode = visualMode;
    snapshot.candidateNumbers = {3, 1};
    snapshot.armedPosition = 1;
    snapshot.transportEnabled = true;
    snapshot.decisionsEnabled = true;
    snapshot.saveRenderEnabled = true;
    return snapshot;
}

// Every title fits at any size.
double fitsAnywhere(const std::string&, double) {
    return 0;
}

// Runs the two steps of drawing the strip: the panel's snapshot is amended, then turned into a
// look. With the defaults nothing is acknowledged and titles measure zero wide, so fonts stay at
// their largest size unless a test passes its own measurer.
ListenDecisionStripLook lookOf(const ListenDecisionSnapshot& snapshot, bool suspended,
                               std::optional<Control> acknowledged = std::nullopt,
                               double elapsed = 0, double width = 700,
                               const TextWidthMeasurer& measure = fitsAnywhere) {
    // Suspension and the acknowledgement reach the look through the amended snapshot alone; the
    // look itself is given just the width, the font size and the measurer.
    return listenDecisionStripLook(
        amendedListenDecisionSnapshot(snapshot, suspended, acknowledged, elapsed), width,
        kSystemFont, measure);
}

TEST(ListenDecisionStrip, SuspensionDisablesEveryButtonAndHidesTheSidesWhateverThePanelSays) {
    for (const bool visual : {false, true}) {
        SCOPED_TRACE(visual ? "visual mode" : "blind");
        const ListenDecisionStripLook shown = lookOf(everythingOn(visual), false);
        const ListenDecisionStripLook suspended = lookOf(everythingOn(visual), true);
        for (std::size_t index = 0; index < 6; ++index) {
            SCOPED_TRACE(index);
            // Index 3 passes whether enabled or not, because armedPosition makes the other side
            // audible in these snapshots.
            EXPECT_TRUE(shown.buttons[index].enabled || index == 3); // only the audible side votes
            EXPECT_FALSE(suspended.buttons[index].enabled);
            EXPECT_FALSE(suspended.buttons[index].visualActive);
            // Suspension takes away the use of a button, not its text: the title stays and keeps
            // the full size of 18.
            EXPECT_FALSE(suspended.buttons[index].title.empty());
            EXPECT_EQ(suspended.buttons[index].fontSize, 18);
        }
        for (std::size_t side = 0; side < 2; ++side) {
            EXPECT_EQ(shown.sides[side].shown, visual);
            EXPECT_FALSE(suspended.sides[side].shown);
        }
    }
    // In visual mode the sides carry the layout's captions, and the audible Vote is active.
    const ListenDecisionSnapshot visual = everythingOn(true);
    // Laid out from the snapshot at 700, the same width lookOf takes by default. Captions and
    // frames can be compared only while the two widths agree.
    const ListenDecisionGeometry geometry = layoutPanelListenDecisionControls(visual, 700);
    const ListenDecisionStripLook look = lookOf(visual, false);
    EXPECT_EQ(look.sides[1].caption, listenDecisionControl(geometry, Control::VoteSecond)->caption);
    EXPECT_FALSE(look.sides[1].caption.empty());
    EXPECT_EQ(look.sides[0].infoFrame.width,
              listenDecisionControl(geometry, Control::VoteFirst)->infoBounds.width);
    EXPECT_TRUE(look.buttons[4].visualActive);
    EXPECT_FALSE(look.buttons[3].visualActive);
    // The same side is armed here, but without visual mode its Vote is not marked active.
    EXPECT_FALSE(lookOf(everythingOn(false), false).buttons[4].visualActive);
}

TEST(ListenDecisionStrip, ATitleTooWideForItsButtonShrinksInHalfPointsButNeverBelowEleven) {
    // Every character half the size wide.
    const TextWidthMeasurer halfSize = [](const std::string& text, double size) {
        // For the 11 characters of "Save Render" this gives 77 points at size 14 and 79.75 at
        // 14.5. With 79.28 points to fill, 14 is the largest half-point step that fits.
        return static_cast<double>(text.size()) * size / 2;
    };
    // No size can satisfy this width, so the search has to stop at its floor of 11 instead of
    // shrinking on.
    const TextWidthMeasurer neverFits = [](const std::string&, double) { return 1e9; };
    struct Case {
        const char* name;
        double width;
        bool visual;
        TextWidthMeasurer measure;
        std::array<double, 6> sizes; // by control
    };
    const Case cases[] = {
        // At 700 Save Render is 91.28 wide: 11 characters in 79.28 points take 14.
        {"inline", 700, false, halfSize, {18, 18, 18, 18, 18, 14}},
        // A visual-mode Vote of the compact form keeps 90 of its 118 points beside the "i".
        {"compact, visual", 390, true, halfSize, {18, 18, 18, 18, 14, 18}},
        {"nothing fits", 700, true, neverFits, {11, 11, 11, 11, 11, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListenDecisionSnapshot snapshot = everythingOn(c.visual);
        // The two titles differ in length on purpose. In the compact form, "Vote #12" needs 72
        // points at size 18 and stays there, while "Vote Before" would need 99 and drops to 14.
        snapshot.candidateNumbers = {12, 0}; // "Vote #12" and "Vote Before"
        const ListenDecisionStripLook look =
            lookOf(snapshot, false, std::nullopt, 0, c.width, c.measure);
        for (std::size_t index = 0; index < 6; ++index) {
            EXPECT_EQ(look.buttons[index].fontSize, c.sizes[index]) << look.buttons[index].title;
        }
    }
}

TEST(ListenDecisionStrip, OnlyTheAcknowledgedButtonPulsesAndSaysTheDecisionWasAccepted) {
    struct Case {
        double elapsed;
        bool pressed;
        double pulse;
    };
    for (const Case& c : {Case{0, true, 1.0}, Case{0.0715, true, 0.5}, Case{0.143, false, 0}}) {
        SCOPED_TRACE(c.elapsed);
        const ListenDecisionStripLook look =
            lookOf(everythingOn(false), false, Control::Switch, c.elapsed);
        for (std::size_t index = 0; index < 6; ++index) {
            // Switch has the value 2 among the controls, and the buttons are indexed by control.
            const bool acknowledged = index == 2;
            EXPECT_EQ(look.buttons[index].pressed, acknowledged && c.pressed) << index;
            // The pulse comes from a division of decimal fractions, so it is compared within a
            // tolerance; the other buttons must stay at 0.
            EXPECT_NEAR(look.buttons[index].pulse, acknowledged ? c.pulse : 0, 1e-9) << index;
            // The help text lasts exactly as long as the pressed look and is empty again once the
            // time is up.
            EXPECT_EQ(look.buttons[index].accessibilityHelp,
                      acknowledged && c.pressed ? "Decision accepted" : "")
                << index;
        }
    }
    // Without an acknowledged control a stale elapsed time means nothing.
    EXPECT_EQ(amendedListenDecisionSnapshot(everythingOn(false), false, std::nullopt, 5.0)
                  .acknowledgementElapsedSeconds,
              0.0);
}

TEST(ListenDecisionStrip, ASecondVoteWithinTheAcknowledgementRestartsThePulseAtFullStrength) {
    // Time points are made up and passed in, so the test neither sleeps nor depends on how fast it
    // runs.
    const Clock::time_point start{100s};
    DecisionAcknowledgement acknowledgement;
    // A tick before the first start reports that nothing is running.
    EXPECT_FALSE(acknowledgement.tick(start));
    acknowledgement.start(Control::VoteSecond, start);
    EXPECT_TRUE(acknowledgement.tick(start + 100ms));
    acknowledgement.start(Control::VoteSecond, start + 100ms);
    // Control and elapsed time are both read from the acknowledgement at the moment of the
    // restart. Elapsed is then exactly zero, which is why the pulse can be compared with 1.0
    // without a tolerance.
    const ListenDecisionStripLook restarted =
        lookOf(everythingOn(false), false, acknowledgement.control(),
               acknowledgement.elapsedSeconds(start + 100ms));
    EXPECT_TRUE(restarted.buttons[4].pressed);
    EXPECT_EQ(restarted.buttons[4].pulse, 1.0);
    // The first start would have ended at 143 ms; the restart runs on to 243 ms.
    EXPECT_TRUE(acknowledgement.tick(start + 200ms));
    // 242 ms and 243 ms bracket the end: the restart at 100 ms plus 143 ms gives 243 ms, and that
    // instant already counts as over.
    EXPECT_TRUE(acknowledgement.tick(start + 242ms));
    EXPECT_FALSE(acknowledgement.tick(start + 243ms));
    // After the tick that reports the end, the control is gone and the elapsed time reads zero,
    // however late it is asked for.
    EXPECT_EQ(acknowledgement.control(), std::nullopt);
    EXPECT_EQ(acknowledgement.elapsedSeconds(start + 300ms), 0.0);

    acknowledgement.start(Control::Switch, start);
    // Cancelling clears the control at once, with no tick needed.
    acknowledgement.cancel();
    EXPECT_EQ(acknowledgement.control(), std::nullopt);
}

TEST(ListenDecisionStrip, TheWidthIsTruncatedToWholePointsBeforeTheLayoutChoosesItsForm) {
    const ListenDecisionSnapshot snapshot = everythingOn(true);
    // Flattens the buttons' frames into one list, in button order, so that two layouts compare in
    // one step. A NaN in a frame would make its list unequal to any other, so the equalities below
    // also show that the coordinates are real numbers.
    const auto frames = [&](double width) {
        std::vector<double> all;
        for (const ListenDecisionButtonLook& button :
             lookOf(snapshot, false, std::nullopt, 0, width).buttons) {
            all.insert(all.end(),
                       {button.frame.x, button.frame.y, button.frame.width, button.frame.height});
        }
        return all;
    };
    // 389.9 is 389: the narrow form, with one control a row; 390 is the next form.
    EXPECT_EQ(frames(389.9), frames(389));
    EXPECT_NE(frames(389.9), frames(390));
    const ListenDecisionStripLook narrow = lookOf(snapshot, false, std::nullopt, 0, 389.9);
    // One control a row means the second button starts below the first, and the frames' y grows
    // downwards.
    EXPECT_LT(narrow.buttons[0].frame.y, narrow.buttons[1].frame.y);
    // The layout called directly with the whole number 389 is the reference for what 389.9 must
    // give.
    EXPECT_EQ(narrow.buttons[0].frame.width,
              layoutPanelListenDecisionControls(snapshot, 389).controls[0].bounds.width);
    // A width that is no number, or none at all, lays out at the layout's smallest width.
    EXPECT_EQ(frames(std::numeric_limits<double>::quiet_NaN()), frames(0));
    EXPECT_EQ(frames(-5), frames(0));
}

// The steps in order, as the strip and the view that holds it see them.
struct RecordedSteps : ListenDecisionVoteSteps {
    std::vector<std::string> steps;
    void stopVoteFlight() override { steps.push_back("stop flight"); }
    void acknowledge(ListenDecisionControl control) override {
        // Records the control by its enum value, so a vote for VoteSecond reads "acknowledge 4".
        // Renumbering the controls changes the strings expected below.
        steps.push_back("acknowledge " + std::to_string(static_cast<int>(control)));
    }
    void refreshFromPanel() override { steps.push_back("refresh"); }
    void showVoteFlight() override { steps.push_back("fly"); }
};

TEST(ListenDecisionStrip, AVoteStopsTheFlightRefreshesEvenWhenRefusedAndFliesOnlyWhenThePoolGrew) {
    fixture::RunPanelScene scene;
    scene.open();
    {
        SCOPED_TRACE("no run: the vote is refused");
        RecordedSteps refused;
        // With no run the vote answers false. The flight is still stopped and the panel still read
        // again, but nothing is acknowledged and nothing flies.
        EXPECT_FALSE(voteFromListenDecision(*scene.panel, Control::VoteFirst, refused));
        EXPECT_EQ(refused.steps, (std::vector<std::string>{"stop flight", "refresh"}));
    }
    scene.prepareFromReview();
    scene.beginAudition();
    bool sawGrowth = false;
    bool sawNoGrowth = false;
    // Votes until one has made the pool grow and one has not, with 12 votes as the bound so that a
    // run which never shows both cannot loop for ever.
    for (int vote = 0; vote < 12 && !(sawGrowth && sawNoGrowth); ++vote) {
        SCOPED_TRACE(vote);
        const auto kind = scene.snapshot().decisionKind;
        // A run that has reached its sole selection or its winner gets no further vote. If both
        // outcomes have not been seen by then, the two checks after the loop fail.
        if (kind == ListenRunDecisionKind::soleSelection ||
            kind == ListenRunDecisionKind::tournamentWinner) {
            break;
        }
        // Read before the vote, because growth is judged by comparing the count on either side of
        // it.
        const std::int32_t poolBefore = scene.snapshot().tournamentCandidateCount;
        // A new recorder for each vote, so the list holds the steps of that vote alone.
        RecordedSteps steps;
        ASSERT_TRUE(voteFromListenDecision(*scene.panel, Control::VoteSecond, steps));
        const bool grew = scene.snapshot().tournamentCandidateCount > poolBefore;
        // The order matters as much as the steps: the old flight stops before the button is
        // acknowledged, and a new one starts only after the strip has been refreshed.
        std::vector<std::string> expected{"stop flight", "acknowledge 4", "refresh"};
        if (grew) {
            expected.push_back("fly");
        }
        EXPECT_EQ(steps.steps, expected);
        (grew ? sawGrowth : sawNoGrowth) = true;
        scene.tickThrough();
    }
    // Without these two checks the loop could pass having tried only one of the two outcomes.
    EXPECT_TRUE(sawGrowth);
    EXPECT_TRUE(sawNoGrowth);
}

} // namespace
} // namespace tonvik::mac::test
