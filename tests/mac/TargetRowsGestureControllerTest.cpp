// Mouse and keys on the rows, through the real panel over the fake host: what the panel is
// asked, what lands in the undo log and which refresh follows.

#include "tests/mac/TargetRowsScene.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tonvik::mac::test {
namespace {

using fixture::PanelScene;

// Gives the first pill marked as current, or an empty id if there is none. The row must have a
// discrete part.
std::string currentPill(const TargetRowSnapshot& row) {
    for (const auto& pill : row.discrete->pills) {
        if (pill.current) {
            return pill.pillId;
        }
    }
    return {};
}

// Works out the share from the snapshot without the code under test. Tests compare shares, so they
// do not depend on how the panel scales the stored weights. The sum must not be zero.
double share(const TargetRowSnapshot& row, const std::string& pillId) {
    double sum = 0, own = 0;
    for (const auto& pill : row.discrete->pills) {
        sum += pill.weight;
        own += pill.pillId == pillId ? pill.weight : 0;
    }
    return own / sum;
}

TEST(TargetRowsGestureController, APillClickSelectsUnderFourPointsAndDragsTheValueFromFour) {
    struct Case {
        double travel;
        bool selects;
    };
    // 3.9 and 4.0 stand on either side of the limit: exactly four points already count as a drag.
    for (const Case c : {Case{3.9, true}, Case{4.0, false}, Case{30.0, false}}) {
        SCOPED_TRACE(c.travel);
        TargetRowsScene scene;
        auto controller = scene.controller();
        const TargetRowPoint start = TargetRowsScene::centre(scene.pill("pill-2").rect);
        EXPECT_EQ(controller.mouseDown(start), TargetRowsRefresh::readOnly);
        // Focus moves on the press itself, before it is known whether this becomes a click or a
        // drag.
        EXPECT_EQ(scene.state.focusedPill->localId, "pill-2");
        controller.mouseDragged(TargetRowsScene::moved(start, c.travel, 0));
        const TargetRowPoint end = TargetRowsScene::moved(start, c.travel, 0);
        EXPECT_EQ(controller.mouseUp(end), TargetRowsRefresh::panel);
        scene.refresh();
        const std::string expected =
            c.selects ? "Tonvik: Select Current Value Pill" : "Tonvik: Adjust Discrete Value Pill";
        // Without this check a release that wrote nothing would make back() read from an empty
        // list.
        ASSERT_FALSE(scene.host.undoBlocks.empty());
        EXPECT_EQ(scene.host.undoBlocks.back(), expected);
        if (c.selects) {
            EXPECT_EQ(currentPill(scene.snapshot(PanelScene::modeId())), "pill-2");
        }
        // Click and drag must both end the panel's gesture, or it would still be open for the next
        // press.
        EXPECT_FALSE(scene.panel->adjustTargetRowGestureActive());
    }
}

// Weights 3, 3 and 4: pill-1 holds 30 %.
TargetRowsScene& weighted(TargetRowsScene& scene) {
    const std::string mode = PanelScene::modeId();
    // EXPECT is used because an ASSERT does not compile in a function that returns a value.
    EXPECT_TRUE(scene.panel->setAdjustTargetRowPillWeight(mode, "pill-1", 3));
    EXPECT_TRUE(scene.panel->setAdjustTargetRowPillWeight(mode, "pill-2", 3));
    EXPECT_TRUE(scene.panel->setAdjustTargetRowPillWeight(mode, "pill-3", 4));
    scene.refresh();
    return scene;
}

// The action bar shows on the hovered pill.
void hover(TargetRowsScene& scene, const std::string& pillId) {
    // This controller is gone when the helper returns. The hover stays in the scene, so a
    // controller made later by the test works with the same state.
    auto controller = scene.controller();
    EXPECT_EQ(controller.mouseMoved(TargetRowsScene::centre(scene.pill(pillId).rect)),
              TargetRowsRefresh::readOnly);
    // The move only notes the hovered pill; the action bar gets its rectangles in the layout that
    // follows.
    scene.refresh();
    // A failed ASSERT leaves only this helper and not the test that called it.
    ASSERT_TRUE(scene.pill(pillId).actionBar);
    ASSERT_TRUE(scene.pill(pillId).actionBar->weightRect);
}

TEST(TargetRowsGestureController, AWeightDragAddsAHundredthOfTheShareAPointUpClamped) {
    // From a share of 0.3, 50 points up give 0.3 + 0.50 = 0.8. With 200 points the sum would be
    // 2.3, which is held at 1.0.
    for (const auto& [travel, expected] : {std::pair{50.0, 0.8}, std::pair{200.0, 1.0}}) {
        SCOPED_TRACE(travel);
        TargetRowsScene scene;
        weighted(scene);
        hover(scene, "pill-1");
        auto controller = scene.controller();
        const TargetRowPoint start =
            TargetRowsScene::centre(*scene.pill("pill-1").actionBar->weightRect);
        ASSERT_EQ(controller.mouseDown(start), TargetRowsRefresh::readOnly);
        EXPECT_NEAR(scene.state.pendingDiscretePress->startingNormalizedWeightShare, 0.3, 1e-9);
        // The transaction is already open after the press, before the pointer has moved at all.
        EXPECT_TRUE(scene.state.pendingDiscretePress->transactionBegun);
        // y grows downwards, so a negative offset is a move up and raises the share.
        EXPECT_EQ(controller.mouseDragged(TargetRowsScene::moved(start, 0, -travel)),
                  TargetRowsRefresh::panel);
        // The release is 300 points to the side of the last drag point, and the share must not
        // change: only the vertical way counts.
        controller.mouseUp(TargetRowsScene::moved(start, 300, -travel));
        scene.refresh();
        EXPECT_NEAR(share(scene.snapshot(PanelScene::modeId()), "pill-1"), expected, 1e-6);
        EXPECT_EQ(scene.host.undoBlocks.back(), "Tonvik: Adjust Value Pill Weight");
    }
}

TEST(TargetRowsGestureController, TheRemoveMarkRemovesOnlyOnAReleaseOverTheSameMark) {
    for (const bool sameMark : {true, false}) {
        SCOPED_TRACE(sameMark);
        TargetRowsScene scene;
        hover(scene, "pill-3");
        // Counted after the hover, so that only blocks written by the press and release make a
        // difference.
        const std::size_t blocks = scene.host.undoBlocks.size();
        auto controller = scene.controller();
        const TargetRowPoint mark =
            TargetRowsScene::centre(*scene.pill("pill-3").actionBar->removeRect);
        controller.mouseDown(mark);
        // In the second pass the release lands on another pill. That cancels the removal: all
        // three pills stay and no undo block is written.
        controller.mouseUp(sameMark ? mark : TargetRowsScene::centre(scene.pill("pill-1").rect));
        scene.refresh();
        const auto& pills = scene.snapshot(PanelScene::modeId()).discrete->pills;
        EXPECT_EQ(pills.size(), sameMark ? 2u : 3u);
        EXPECT_EQ(scene.host.undoBlocks.size(), blocks + (sameMark ? 1 : 0));
        // The press puts the focus on the pill. Removing the pill must clear it, or the focus
        // would name a pill that no longer exists; a cancelled removal leaves it.
        EXPECT_EQ(scene.state.focusedPill.has_value(), !sameMark);
    }
}

TEST(TargetRowsGestureController, APreviewAddsAPillWithItsValueOnAReleaseInsideItsBounds) {
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside);
        TargetRowsScene scene;
        const DiscreteTargetRowGeometry& part = *scene.row(PanelScene::modeId()).discrete;
        // A tenth of the way along the track and 7 points below the top of pill-1: level with the
        // pills, at a place where the scene offers a preview.
        const TargetRowPoint spot{part.track.x + part.track.width * 0.1,
                                  scene.pill("pill-1").rect.y + 7};
        auto controller = scene.controller();
        controller.mouseMoved(spot);
        // The preview has no geometry until this refresh, so it cannot be pressed before it.
        scene.refresh();
        const auto& preview = scene.row(PanelScene::modeId()).discrete->pillPreview;
        ASSERT_TRUE(preview);
        // Copied now, because preview refers into the rows and the refresh after the release lays
        // them out again.
        const double value = preview->value.value;
        controller.mouseDown(TargetRowsScene::centre(preview->hitRect));
        // The pending press carries the preview's value along, so the release knows what to add.
        ASSERT_TRUE(scene.state.pendingDiscretePress->previewValue);
        // In the second pass the pointer is let go 40 points lower, outside the preview, and the
        // three pills stay as they were.
        controller.mouseUp(inside ? TargetRowsScene::centre(preview->hitRect)
                                  : TargetRowsScene::moved(spot, 0, 40));
        scene.refresh();
        const auto& pills = scene.snapshot(PanelScene::modeId()).discrete->pills;
        ASSERT_EQ(pills.size(), inside ? 4u : 3u);
        if (inside) {
            // The new pill is searched for by value, so the test does not depend on its id or its
            // place in the list.
            EXPECT_TRUE(std::any_of(pills.begin(), pills.end(), [&](const auto& p) {
                return std::abs(p.value.value - value) < 1e-9;
            }));
            EXPECT_EQ(scene.host.undoBlocks.back(), "Tonvik: Add Discrete Value Pill");
        }
    }
}

TEST(TargetRowsGestureController, ASuggestionActsOnlyWhenReleasedOnTheSameElement) {
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same);
        TargetRowsScene scene(true);
        const TargetRowGeometry& mode = scene.row(PanelScene::modeId());
        ASSERT_TRUE(mode.suggestionButtonRect);
        auto controller = scene.controller();
        const TargetRowPoint button = TargetRowsScene::centre(*mode.suggestionButtonRect);
        // The press asks for no refresh, but it does note which element was pressed, and the
        // release is compared with that.
        EXPECT_EQ(controller.mouseDown(button), TargetRowsRefresh::none);
        ASSERT_TRUE(scene.state.ghostPress);
        // Both releases ask for a panel refresh, even the one 200 points away that changes
        // nothing. The suggestion's state below tells them apart.
        EXPECT_EQ(controller.mouseUp(same ? button : TargetRowsScene::moved(button, 0, 200)),
                  TargetRowsRefresh::panel);
        scene.refresh();
        EXPECT_EQ(scene.snapshot(PanelScene::modeId()).suggestion,
                  same ? TargetRowSnapshot::Suggestion::Previewing
                       : TargetRowSnapshot::Suggestion::Available);
        // The noted press is dropped either way, so a later release cannot act on it.
        EXPECT_FALSE(scene.state.ghostPress);
    }
}

TEST(TargetRowsGestureController, EscapeDismissesTheSuggestionFirstThenCancelsTheDrag) {
    TargetRowsScene scene(true);
    ASSERT_TRUE(scene.panel->activatePillSuggestion(PanelScene::modeId(),
                                                    TargetRowSnapshot::Suggestion::Available));
    scene.refresh();
    const double before = scene.snapshot(PanelScene::gainId()).continuous->minimum.value;
    auto controller = scene.controller();
    // A press anywhere drops the preview, so the drag runs on the panel under the preview.
    ASSERT_TRUE(scene.panel->beginAdjustTargetRowGesture(PanelScene::gainId(),
                                                         ContinuousTargetGesture::Minimum));
    ASSERT_TRUE(scene.panel->updateAdjustTargetRowGesture(0.05));
    // Key code 53 with the escape character is the Escape key on a Mac.
    const TargetRowKey escape{53, 0, "\x1b"};
    // The first Escape only takes the preview away, and the gesture goes on. The second cancels
    // the gesture, which puts the old minimum back.
    EXPECT_EQ(controller.keyDown(escape), TargetRowsRefresh::rows);
    EXPECT_TRUE(scene.panel->adjustTargetRowGestureActive());
    EXPECT_EQ(controller.keyDown(escape), TargetRowsRefresh::panel);
    EXPECT_FALSE(scene.panel->adjustTargetRowGestureActive());
    scene.refresh();
    EXPECT_DOUBLE_EQ(scene.snapshot(PanelScene::gainId()).continuous->minimum.value, before);
    // With neither a preview nor a drag left, the key is handed on for others to use.
    EXPECT_EQ(controller.keyDown(escape), TargetRowsRefresh::passOn);
}

TEST(TargetRowsGestureController, KeysPlaySelectAndRemoveTheFocusedPill) {
    TargetRowsScene scene;
    auto controller = scene.controller();
    const std::uint32_t plays = scene.panel->transportDispatchCount();
    // With Shift held the space bar is not taken, and the transport count shows that nothing was
    // played.
    EXPECT_EQ(controller.keyDown({49, 0x20000, " "}), TargetRowsRefresh::passOn); // Shift
    EXPECT_EQ(scene.panel->transportDispatchCount(), plays);
    // Space still plays although the modifier value is not zero, so the check must look for
    // particular modifiers and not for an empty value.
    EXPECT_EQ(controller.keyDown({49, 0x100, " "}), TargetRowsRefresh::redraw);
    EXPECT_EQ(scene.panel->transportDispatchCount(), plays + 1);
    EXPECT_EQ(controller.keyDown({36, 0, "\r"}), TargetRowsRefresh::passOn); // nothing focused
    // Sets the focus directly, without the press that would normally do it, so only the keys are
    // tested.
    scene.state.focusedPill =
        DiscreteTargetRowHit{PanelScene::modeId(), "pill-3", DiscreteTargetRowRegion::Pill};
    // The Return that was passed on a moment ago now makes the focused pill the current one.
    EXPECT_EQ(controller.keyDown({36, 0, "\r"}), TargetRowsRefresh::panel);
    scene.refresh();
    EXPECT_EQ(currentPill(scene.snapshot(PanelScene::modeId())), "pill-3");
    scene.state.focusedPill->localId = "pill-2";
    EXPECT_EQ(controller.keyDown({117, 0, ""}), TargetRowsRefresh::panel);
    scene.refresh();
    EXPECT_EQ(scene.snapshot(PanelScene::modeId()).discrete->pills.size(), 2u);
    // The focus goes together with the removed pill, so a second press of the key has no pill left
    // to act on.
    EXPECT_FALSE(scene.state.focusedPill);
    EXPECT_EQ(scene.host.undoBlocks.back(), "Tonvik: Remove Discrete Value Pill");
}

TEST(TargetRowsGestureController, ADragWhoseRowVanishedIsIgnoredAndItsReleaseOnlyRefreshes) {
    TargetRowsScene scene;
    auto controller = scene.controller();
    const TargetRowPoint start = TargetRowsScene::centre(scene.pill("pill-2").rect);
    controller.mouseDown(start);
    // Hides the row while the pointer is still down on one of its pills. After the refresh the
    // pending press names a row that is no longer laid out.
    ASSERT_TRUE(scene.panel->setAdjustTargetRowHidden(PanelScene::modeId(), true, false));
    scene.refresh();
    // Counted after the row was hidden, so an undo block from the hiding itself is not taken for
    // one from the drag.
    const std::size_t blocks = scene.host.undoBlocks.size();
    // 40 points are well over the limit for a drag, so it is the missing row that makes the move
    // count for nothing.
    EXPECT_EQ(controller.mouseDragged(TargetRowsScene::moved(start, 40, 0)),
              TargetRowsRefresh::none);
    // The release still clears up and asks for a refresh, but it writes no undo block and leaves
    // no gesture open.
    EXPECT_EQ(controller.mouseUp(TargetRowsScene::moved(start, 40, 0)), TargetRowsRefresh::panel);
    EXPECT_EQ(scene.host.undoBlocks.size(), blocks);
    EXPECT_FALSE(scene.panel->adjustTargetRowGestureActive());
}

TEST(TargetRowsGestureController, MovingOutsideARowThatShowsGhostPillsDismissesTheSuggestion) {
    TargetRowsScene scene(true);
    ASSERT_TRUE(scene.panel->activatePillSuggestion(PanelScene::modeId(),
                                                    TargetRowSnapshot::Suggestion::Available));
    scene.refresh();
    ASSERT_FALSE(scene.row(PanelScene::modeId()).ghostPills.empty());
    auto controller = scene.controller();
    const TargetRowGeometry& mode = scene.row(PanelScene::modeId());
    const GhostPillGeometry& ghost = mode.ghostPills.front();
    // Pills can lie over a ghost, so the point comes from a helper that may find none; the check
    // below has to come before its use.
    const auto exposed = exposedGhostPoint(mode, scene.snapshot(PanelScene::modeId()), ghost);
    ASSERT_TRUE(exposed);
    controller.mouseMoved(*exposed);
    EXPECT_EQ(scene.state.toolTip, std::optional(ghost.description));
    // The middle of the same row is off the ghost: the tip goes, but the preview stays, because
    // the pointer has not left the row.
    controller.mouseMoved(TargetRowsScene::centre(scene.row(PanelScene::modeId()).bounds));
    EXPECT_FALSE(scene.state.toolTip);
    scene.refresh();
    EXPECT_EQ(scene.snapshot(PanelScene::modeId()).suggestion,
              TargetRowSnapshot::Suggestion::Previewing);
    // Entering another row ends the preview. The suggestion goes back to Available, so it can be
    // opened again.
    controller.mouseMoved(TargetRowsScene::centre(scene.row(PanelScene::gainId()).bounds));
    scene.refresh();
    EXPECT_EQ(scene.snapshot(PanelScene::modeId()).suggestion,
              TargetRowSnapshot::Suggestion::Available);
}

} // namespace
} // namespace tonvik::mac::test
