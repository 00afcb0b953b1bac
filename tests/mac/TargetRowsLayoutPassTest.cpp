// The rows view's layout pass: hover and focus follow the pills, the rows carry the view's
// marks, narrow widths are laid out at 240 and the add preview shows only over an empty spot.

#include "tests/mac/TargetRowsScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik::mac::test {
namespace {

using fixture::PanelScene;

DiscreteTargetRowHit pillHit(const std::string& pillId) {
    return {PanelScene::modeId(), pillId, DiscreteTargetRowRegion::Pill};
}

TEST(TargetRowsLayoutPass, HoverAndFocusAreDroppedOrMovedWhenTheirPillGoes) {
    struct Case {
        const char* name;
        std::string removed; // pill taken out of the row before the pass
        bool hideRow;
        std::optional<std::string> hovered;
        std::optional<std::string> focused;
    };
    const Case cases[] = {
        {"both stay", "", false, "pill-2", "pill-3"},
        {"focused pill gone: current pill", "pill-3", false, "pill-2", "pill-1"},
        {"hovered pill gone", "pill-2", false, std::nullopt, "pill-3"},
        {"row gone", "", true, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetRowsScene scene;
        scene.state.hoveredPill = pillHit("pill-2");
        scene.state.focusedPill = pillHit("pill-3");
        if (!c.removed.empty()) {
            ASSERT_TRUE(scene.panel->removeAdjustTargetRowPill(PanelScene::modeId(), c.removed,
                                                               std::nullopt));
        }
        if (c.hideRow) {
            ASSERT_TRUE(scene.panel->setAdjustTargetRowHidden(PanelScene::modeId(), true, false));
        }
        scene.refresh();
        EXPECT_EQ(scene.state.hoveredPill ? std::optional(scene.state.hoveredPill->localId)
                                          : std::nullopt,
                  c.hovered);
        EXPECT_EQ(scene.state.focusedPill ? std::optional(scene.state.focusedPill->localId)
                                          : std::nullopt,
                  c.focused);
        if (!c.hideRow) {
            EXPECT_EQ(scene.snapshot(PanelScene::modeId()).focusedPillId, c.focused);
            EXPECT_EQ(scene.snapshot(PanelScene::modeId()).hoveredPillId, c.hovered);
        }
    }
}

TEST(TargetRowsLayoutPass, TheGestureOwnerMarksItsHandleBeforeTheHoveredOne) {
    TargetRowsScene scene;
    scene.state.hoveredContinuous =
        ContinuousTargetRowHit{PanelScene::gainId(), ContinuousTargetGesture::Maximum, true};
    scene.refresh();
    EXPECT_EQ(scene.snapshot(PanelScene::gainId()).activeContinuousGesture,
              ContinuousTargetGesture::Maximum);
    scene.state.gestureOwner =
        ContinuousTargetGestureOwner{PanelScene::gainId(), ContinuousTargetGesture::Center};
    scene.refresh();
    EXPECT_EQ(scene.snapshot(PanelScene::gainId()).activeContinuousGesture,
              ContinuousTargetGesture::Center);
    EXPECT_FALSE(scene.snapshot(PanelScene::modeId()).activeContinuousGesture);
}

TEST(TargetRowsLayoutPass, ANarrowWidthIsLaidOutAt240) {
    TargetRowsScene scene;
    scene.width = 100;
    scene.refresh();
    for (const TargetRowGeometry& row : scene.state.rows) {
        EXPECT_EQ(row.bounds.width, 240);
    }
    EXPECT_EQ(targetRowsFrameSize(scene.state.rows, 100, 10).width, 240);
    EXPECT_EQ(targetRowsFrameSize({}, 300, 0), (TargetRowsFrameSize{300, 1}));
    EXPECT_EQ(targetRowsFrameSize({}, 300, 50), (TargetRowsFrameSize{300, 50}));
}

TEST(TargetRowsLayoutPass, ThePillPreviewShowsOnlyOverAnEmptySpotWithNothingPressed) {
    struct Case {
        const char* name;
        double coordinate; // along Mode's track; pill-1 sits at 0.3
        bool pressed;
        bool gesture;
        bool preview;
    };
    const Case cases[] = {
        {"empty spot", 0.05, false, false, true},
        {"on a pill", 0.3, false, false, false},
        {"a press pending", 0.05, true, false, false},
        {"a panel gesture", 0.05, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetRowsScene scene;
        const DiscreteTargetRowGeometry& part = *scene.row(PanelScene::modeId()).discrete;
        const double pillMiddle = scene.pill("pill-1").rect.y + 7;
        scene.state.pointer =
            TargetRowPoint{part.track.x + c.coordinate * part.track.width, pillMiddle};
        if (c.pressed) {
            scene.state.pendingDiscretePress = TonvikPendingDiscretePress{};
        }
        if (c.gesture) {
            ASSERT_TRUE(scene.panel->beginAdjustTargetRowGesture(PanelScene::gainId(),
                                                                 ContinuousTargetGesture::Minimum));
        }
        scene.refresh();
        EXPECT_EQ(scene.row(PanelScene::modeId()).discrete->pillPreview.has_value(), c.preview);
    }
    TargetRowsScene scene;
    scene.state.pointer.reset();
    scene.refresh();
    EXPECT_FALSE(scene.row(PanelScene::modeId()).discrete->pillPreview);
}

// Both layouts of a pass, with the add preview and without, grow the rows by what the view's
// read-out reach asks, and the frame's height follows.
TEST(TargetRowsLayoutPass, RowsGrowByWhatTheViewsReadOutReachAsks) {
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "with the preview" : "without");
        TargetRowsScene scene;
        const std::vector<TargetRowGeometry> fixed = scene.state.rows;
        scene.state.readOutReach = [](const TargetRowGeometry& row,
                                      const TargetRowReadOnlyFieldGeometry& field) {
            return row.stableId == PanelScene::modeId() ? field.rect.y + 60.0 : 0.0;
        };
        if (preview) {
            const DiscreteTargetRowGeometry& part = *scene.row(PanelScene::modeId()).discrete;
            scene.state.pointer = TargetRowPoint{part.track.x + 0.05 * part.track.width,
                                                 scene.pill("pill-1").rect.y + 7};
        }
        scene.refresh();
        ASSERT_EQ(scene.row(PanelScene::modeId()).discrete->pillPreview.has_value(), preview);
        double grown = 0;
        for (std::size_t i = 0; i < fixed.size(); ++i) {
            const TargetRowGeometry& row = scene.state.rows.at(i);
            EXPECT_EQ(row.bounds.y, fixed[i].bounds.y + grown) << row.stableId;
            grown += row.bounds.height - fixed[i].bounds.height;
        }
        // Collapsed, the read-out's slot is 38 below the row's top.
        EXPECT_EQ(scene.row(PanelScene::modeId()).bounds.height, 98);
        EXPECT_EQ(grown, 98 - 72);
        EXPECT_EQ(targetRowsContentHeight(scene.state.rows),
                  targetRowsContentHeight(fixed) + grown);
    }
}

// A row is as tall as its read-out at rest needs: a hovered pill or an add preview shows another
// value in the field, never moving the row's bottom or the rows below.
TEST(TargetRowsLayoutPass, HoverNeverChangesARowsHeight) {
    TargetRowsScene scene;
    // Only the current value, at rest, needs more room than the row has.
    scene.state.readOutReach = [](const TargetRowGeometry& row,
                                  const TargetRowReadOnlyFieldGeometry& field) {
        return row.stableId == PanelScene::modeId() && field.label == "CURRENT"
                   ? field.rect.y + 60.0
                   : 0.0;
    };
    scene.refresh();
    const std::vector<TargetRowGeometry> resting = scene.state.rows;
    ASSERT_EQ(scene.row(PanelScene::modeId()).bounds.height, 98);
    const DiscreteTargetRowGeometry& part = *scene.row(PanelScene::modeId()).discrete;
    const TargetRowPoint overTrack{part.track.x + 0.05 * part.track.width,
                                   scene.pill("pill-1").rect.y + 7};
    const std::vector<std::pair<const char*, std::function<void(TargetRowsScene&)>>> hovers = {
        {"pill hovered", [](TargetRowsScene& s) { s.state.hoveredPill = pillHit("pill-2"); }},
        {"add preview", [&](TargetRowsScene& s) { s.state.pointer = overTrack; }},
    };
    for (const auto& [name, hover] : hovers) {
        SCOPED_TRACE(name);
        hover(scene);
        scene.refresh();
        EXPECT_NE(scene.row(PanelScene::modeId()).discrete->readOnlyField->label, "CURRENT")
            << "the field shows the hovered value";
        ASSERT_EQ(scene.state.rows.size(), resting.size());
        for (std::size_t i = 0; i < resting.size(); ++i) {
            EXPECT_EQ(scene.state.rows[i].bounds.y, resting[i].bounds.y) << resting[i].stableId;
            EXPECT_EQ(scene.state.rows[i].bounds.height, resting[i].bounds.height)
                << resting[i].stableId;
        }
        scene.state.hoveredPill.reset();
        scene.state.pointer.reset();
    }
}

// The rows view keeps the frame it holds while the inputs of its pass stand. A pass over the
// same inputs lays that frame out again; each change of what the pass reads moves the inputs
// and shows in the frame a pass lays out.
TEST(TargetRowsLayoutPass, TheFrameHeldStandsExactlyWhileItsInputsStand) {
    struct Change {
        const char* name;
        std::function<void(TargetRowsScene&)> apply;
    };
    const auto pointerAt = [](TargetRowsScene& s, double coordinate) {
        const DiscreteTargetRowGeometry& part = *s.row(PanelScene::modeId()).discrete;
        s.state.pointer = TargetRowPoint{part.track.x + coordinate * part.track.width,
                                         s.pill("pill-1").rect.y + 7};
    };
    const std::vector<Change> changes = {
        {"nothing", [](TargetRowsScene&) {}},
        {"pointer moved to another empty spot", [&](TargetRowsScene& s) { pointerAt(s, 0.9); }},
        {"pointer gone", [](TargetRowsScene& s) { s.state.pointer.reset(); }},
        {"pill hovered", [](TargetRowsScene& s) { s.state.hoveredPill = pillHit("pill-2"); }},
        {"pill focused", [](TargetRowsScene& s) { s.state.focusedPill = pillHit("pill-3"); }},
        {"handle hovered",
         [](TargetRowsScene& s) {
             s.state.hoveredContinuous = ContinuousTargetRowHit{
                 PanelScene::gainId(), ContinuousTargetGesture::Maximum, true};
         }},
        {"handle dragged",
         [](TargetRowsScene& s) {
             s.state.gestureOwner = ContinuousTargetGestureOwner{PanelScene::gainId(),
                                                                 ContinuousTargetGesture::Center};
         }},
        {"press pending",
         [](TargetRowsScene& s) { s.state.pendingDiscretePress = TonvikPendingDiscretePress{}; }},
        {"panel gesture begun",
         [](TargetRowsScene& s) {
             ASSERT_TRUE(s.panel->beginAdjustTargetRowGesture(PanelScene::gainId(),
                                                              ContinuousTargetGesture::Minimum));
         }},
        {"wider", [](TargetRowsScene& s) { s.width += 120; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        TargetRowsScene scene;
        pointerAt(scene, 0.05); // over an empty spot: the add preview shows
        scene.refresh();
        const std::uint64_t revision = scene.panel->adjustTargetRowSnapshotsRevision();
        const TargetRowsLayoutInputs held =
            targetRowsLayoutInputs(*scene.panel, scene.state, revision, scene.width);
        change.apply(scene);
        TargetRowsViewState passed = scene.state;
        const TargetRowsFrame frame = layoutTargetRowsPass(
            *scene.panel, passed, scene.panel->lastAdjustTargetRowSnapshots(), scene.width);
        const bool frameStands =
            frame.snapshots == scene.state.snapshots && frame.rows == scene.state.rows;
        EXPECT_EQ(targetRowsLayoutInputs(*scene.panel, passed, revision, scene.width) == held,
                  frameStands);
        EXPECT_EQ(frameStands, std::string(change.name) == "nothing");
    }
}

// After new snapshots alone the view lays out only the rows that changed, and the frame it then
// holds is the one the whole pass lays out; where a row came or went, a hover or a focus must
// follow a pill, an add preview may show or a height moved, it leaves the frame to the pass.
TEST(TargetRowsLayoutPass, ARelayoutOfTheChangedRowsHoldsWhatTheWholePassLaysOut) {
    using Step = std::function<void(TargetRowsScene&)>;
    struct Case {
        const char* name;
        Step marks;  // the view's state when the frame held was laid out
        Step change; // what moved since
        std::optional<std::vector<std::size_t>> changed; // nothing: the whole pass must run
        bool controlsKept = true;
    };
    const Step none = [](TargetRowsScene&) {};
    const Step gainMoved = [](TargetRowsScene& s) {
        s.host.control(PanelScene::gainId()).value = 0.62;
    };
    const auto pointerOver = [](const std::string& id) {
        return [id](TargetRowsScene& s) {
            s.state.pointer = TargetRowsScene::centre(s.row(id).bodyRect);
        };
    };
    const Step modeMarked = [](TargetRowsScene& s) {
        s.state.hoveredPill = pillHit("pill-2");
        s.state.focusedPill = pillHit("pill-3");
    };
    const std::vector<Case> cases = {
        {"nothing", none, none, std::vector<std::size_t>{}},
        {"Gain moved, Mode's pills hovered and focused", modeMarked, gainMoved,
         std::vector<std::size_t>{0}},
        {"Gain moved", none, gainMoved, std::vector<std::size_t>{0}},
        {"Mode moved, its pills hovered and focused", modeMarked,
         [](TargetRowsScene& s) { s.host.control(PanelScene::modeId()).value = 0.5; },
         std::vector<std::size_t>{1}},
        {"Gain moved, pointer over Gain", pointerOver(PanelScene::gainId()), gainMoved,
         std::vector<std::size_t>{0}},
        {"Gain moved, pointer over Mode", pointerOver(PanelScene::modeId()), gainMoved,
         std::nullopt},
        {"focused pill removed",
         [](TargetRowsScene& s) { s.state.focusedPill = pillHit("pill-3"); },
         [](TargetRowsScene& s) {
             ASSERT_TRUE(
                 s.panel->removeAdjustTargetRowPill(PanelScene::modeId(), "pill-3", std::nullopt));
         },
         std::nullopt},
        {"expanded Gain's participation switched off",
         [](TargetRowsScene& s) {
             ASSERT_TRUE(s.panel->setAdjustTargetRowExpanded(PanelScene::gainId(), true));
         },
         [](TargetRowsScene& s) {
             ASSERT_TRUE(s.panel->setAdjustTargetRowParticipation(PanelScene::gainId(), false));
         },
         std::vector<std::size_t>{0}, false},
        {"row hidden", none,
         [](TargetRowsScene& s) {
             ASSERT_TRUE(s.panel->setAdjustTargetRowHidden(PanelScene::gainId(), true, false));
         },
         std::nullopt},
        {"row expanded", none,
         [](TargetRowsScene& s) {
             ASSERT_TRUE(s.panel->setAdjustTargetRowExpanded(PanelScene::gainId(), true));
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetRowsScene scene;
        c.marks(scene);
        scene.refresh();
        c.change(scene);
        const std::vector<TargetRowSnapshot>& fresh = scene.panel->adjustTargetRowSnapshots();
        TargetRowsViewState relaid = scene.state;
        const std::optional<TargetRowsRelayout> relayout =
            relayoutChangedTargetRows(*scene.panel, relaid, fresh, scene.width);
        ASSERT_EQ(relayout.has_value(), c.changed.has_value());
        if (!relayout) {
            EXPECT_EQ(relaid.snapshots, scene.state.snapshots);
            EXPECT_EQ(relaid.rows, scene.state.rows);
            continue;
        }
        TargetRowsViewState passed = scene.state;
        adoptTargetRowsFrame(passed,
                             layoutTargetRowsPass(*scene.panel, passed, fresh, scene.width));
        EXPECT_EQ(relayout->changed, *c.changed);
        EXPECT_EQ(relayout->controlsKept, c.controlsKept);
        EXPECT_EQ(relaid.snapshots, passed.snapshots);
        EXPECT_EQ(relaid.rows, passed.rows);
    }
}
// The panel's row revisions speak for its own answer only: a copy of it with a row changed is
// compared row by row, and the panel's answer after it again, so that the frame holds what the
// whole pass lays out each time.
TEST(TargetRowsLayoutPass, RowsOtherThanThePanelsAnswerAreComparedRowByRow) {
    TargetRowsScene scene;
    std::vector<TargetRowSnapshot> copy = scene.panel->adjustTargetRowSnapshots();
    copy[1].primaryLabel += " (moved)";
    const auto relaidEqualsWholePass = [&](const std::vector<TargetRowSnapshot>& snapshots) {
        TargetRowsViewState passed = scene.state;
        adoptTargetRowsFrame(passed,
                             layoutTargetRowsPass(*scene.panel, passed, snapshots, scene.width));
        const std::optional<TargetRowsRelayout> relayout =
            relayoutChangedTargetRows(*scene.panel, scene.state, snapshots, scene.width);
        ASSERT_TRUE(relayout);
        EXPECT_EQ(relayout->changed, std::vector<std::size_t>{1});
        EXPECT_EQ(scene.state.snapshots, passed.snapshots);
        EXPECT_EQ(scene.state.rows, passed.rows);
    };
    {
        SCOPED_TRACE("a copy with Mode's label changed");
        relaidEqualsWholePass(copy);
    }
    {
        SCOPED_TRACE("the panel's answer again");
        relaidEqualsWholePass(scene.panel->lastAdjustTargetRowSnapshots());
    }
}

// Rows of one id each take the first one's frame before in the whole pass, so a frame with a
// repeated id is left to it.
TEST(TargetRowsLayoutPass, ARepeatedRowIdLeavesTheFrameToTheWholePass) {
    TargetRowsScene scene;
    std::vector<TargetRowSnapshot> twins = scene.panel->adjustTargetRowSnapshots();
    twins[1].stableId = twins[0].stableId;
    adoptTargetRowsFrame(scene.state,
                         layoutTargetRowsPass(*scene.panel, scene.state, twins, scene.width));
    twins[0].primaryLabel += " (moved)";
    EXPECT_FALSE(relayoutChangedTargetRows(*scene.panel, scene.state, twins, scene.width));
}

} // namespace
} // namespace tonvik::mac::test
