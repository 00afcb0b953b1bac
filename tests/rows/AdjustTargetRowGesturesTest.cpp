#include "rows/AdjustTargetRowCommands.h"

#include "model/NumberText.h"

#include "tests/rows/RowCommandBench.h"
#include "tests/rows/RowFixtures.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using namespace fixture;
using namespace fixture::gesture;

using Role = ContinuousTargetGesture;

constexpr const char* kDisappeared = "Tonvik Target Identity disappeared during the gesture";
constexpr const char* kUnavailable = "Tonvik Target Identity is unavailable";
constexpr const char* kBounded = "Target Search Center is bounded by the active range";

const ContinuousSearchSetup& continuousOf(RowCommandBench& b, const fake::FakeControl& control) {
    return *b.row(control).searchSetup->continuous;
}

const DiscreteSearchSetup& discreteOf(RowCommandBench& b, const fake::FakeControl& control) {
    return *b.row(control).searchSetup->discrete;
}

// A host that rounds every write to a quarter, and labels values its own way.
void quarterGrid(fake::FakeControl& control) {
    control.writeGrid = 0.25;
    control.label = [](double value) { return "q" + formatDouble(value); };
}

TEST(AdjustTargetRowGestures, BoundDrags) {
    runRowCases({
        {"a Minimum drag writes nothing until it is released, then the bound once",
         [](RowCommandBench& b) { quarterGrid(b.cutoff); },
         {press(cutoffControl, Role::Minimum), drag(0.3), drag(0.35),
          meanwhile("nothing written yet",
                    [](RowCommandBench& b) { EXPECT_TRUE(b.host.writes.empty()); }),
          release()},
         "",
         applied(kMinimum),
         {0.25, 0.5},
         [](RowCommandBench& b) {
             const ContinuousSearchSetup& range = continuousOf(b, b.cutoff);
             EXPECT_EQ(range.minimum.value, 0.25);
             EXPECT_EQ(range.minimum.label, "q0.25");
             EXPECT_EQ(b.cutoff.value, 0.5);
         }},
        {"coordinates beyond the ends are the ends",
         {},
         {press(volumeControl, Role::Maximum), drag(7.0),
          meanwhile("at the top",
                    [](RowCommandBench& b) {
                        EXPECT_EQ(continuousOf(b, b.volume).maximum, hostValue(1.0));
                    }),
          drag(-3.0, false), expectError("Continuous maximum cannot be below minimum"), release()},
         "",
         applied(kMaximum),
         {},
         [](RowCommandBench& b) { EXPECT_EQ(continuousOf(b, b.volume).maximum, hostValue(1.0)); }},
        {"a coordinate the host cannot resolve",
         {},
         {press(volumeControl, Role::Minimum), drag(fixture::kNaN, false), release()},
         "",
         notApplied(kMinimum),
         {},
         [](RowCommandBench& b) { EXPECT_EQ(b.host.activeProject().targetSaves, 0); }},
        {"a bound whose formatting cannot put the live value back",
         [](RowCommandBench& b) {
             b.host.afterNamedCall("setTargetValue", 1, [&b] { b.cutoff.writable = false; });
         },
         {press(cutoffControl, Role::Minimum), drag(0.3), release(false)},
         "Continuous bound formatting could not restore the live target",
         notApplied(kMinimum),
         {0.3},
         [](RowCommandBench& b) { EXPECT_FALSE(b.commands->continuousGestureActive()); }},
        {"a bound is never written while the prior value cannot be read",
         {},
         {press(cutoffControl, Role::Minimum), drag(0.3),
          meanwhile("the plug-in stops answering",
                    [](RowCommandBench& b) { b.cutoff.value.reset(); }),
          release(false)},
         "Host could not read the current target value",
         notApplied(kMinimum),
         {},
         {}},
        {"a refused save at completion puts the setup back",
         [](RowCommandBench& b) { b.host.failing.insert("saveAdjustTargets"); },
         {press(cutoffControl, Role::Maximum), drag(0.6), release(false)},
         "Continuous target gesture could not be saved",
         notApplied(kMaximum),
         {0.6, 0.5},
         [](RowCommandBench& b) { EXPECT_EQ(continuousOf(b, b.cutoff).maximum.value, 0.8); }},
        {"a bound of a mixer control is stored as the host resolves it, unwritten",
         {},
         {press(volumeControl, Role::Maximum), drag(0.6), release()},
         "",
         applied(kMaximum),
         {},
         [](RowCommandBench& b) { EXPECT_EQ(continuousOf(b, b.volume).maximum, hostValue(0.6)); }},
    });
}

// A drag by coordinate asks the host for the value there once, as a plain resolution of the same
// coordinate does, and moves the bound to what it answered.
TEST(AdjustTargetRowGestures, ADraggedCoordinateIsResolvedOnce) {
    const auto resolutions = [](const fake::FakeHostAdapter& host, std::size_t from) {
        return std::count_if(
            host.calls.begin() + static_cast<std::ptrdiff_t>(from), host.calls.end(),
            [](const std::string& name) { return name.starts_with("resolveTargetSearch"); });
    };
    RowCommandBench b;
    std::size_t from = b.host.calls.size();
    const std::optional<ResolvedTargetValue> there =
        b.host.resolveTargetSearchCoordinate(b.cutoff.capture.identity, 0.3);
    ASSERT_TRUE(there);
    const auto plain = resolutions(b.host, from);

    ASSERT_TRUE(b.commands->beginContinuousGesture(RowCommandBench::id(b.cutoff), Role::Minimum));
    from = b.host.calls.size();
    ASSERT_TRUE(b.commands->updateContinuousGestureCoordinate(0.3));
    EXPECT_EQ(resolutions(b.host, from), plain);
    EXPECT_EQ(continuousOf(b, b.cutoff).minimum, *there);
}

TEST(AdjustTargetRowGestures, CenterDrags) {
    runRowCases({
        {"the live value follows every update, and the centre is what the host took",
         [](RowCommandBench& b) { quarterGrid(b.cutoff); },
         {press(cutoffControl, Role::Center), drag(0.3),
          meanwhile(
              "on the grid",
              [](RowCommandBench& b) { EXPECT_EQ(continuousOf(b, b.cutoff).center.value, 0.25); }),
          drag(0.7), release()},
         "",
         applied(kCenter),
         {0.25, 0.75},
         [](RowCommandBench& b) {
             EXPECT_EQ(continuousOf(b, b.cutoff).center.value, 0.75);
             EXPECT_EQ(continuousOf(b, b.cutoff).center.label, "q0.75");
             EXPECT_EQ(b.cutoff.value, 0.75);
         }},
        {"with range following the centre, the range moves past the end",
         [](RowCommandBench& b) { b.list.rangeFollowsCenter = true; },
         {press(volumeControl, Role::Center), drag(0.9), release()},
         "",
         applied(kCenter),
         {0.9},
         [](RowCommandBench& b) {
             const ContinuousSearchSetup& range = continuousOf(b, b.volume);
             EXPECT_NEAR(range.minimum.value, 0.4, 1e-12);
             EXPECT_EQ(range.maximum.value, 1.0);
             EXPECT_EQ(range.center.value, 0.9);
         }},
        {"without it, the move past the end is refused before anything is written",
         {},
         {press(volumeControl, Role::Center), drag(0.9, false), expectError(kBounded), release()},
         "",
         notApplied(kCenter),
         {},
         {}},
        {"a read-back the range refuses puts the prior value back",
         [](RowCommandBench& b) {
             quarterGrid(b.cutoff);
             b.row(b.cutoff).searchSetup->continuous =
                 ContinuousSearchSetup{hostValue(0.3), hostValue(0.7), hostValue(0.5)};
         },
         {press(cutoffControl, Role::Center), dragToValue(0.69, false), expectError(kBounded),
          escape()},
         "",
         notApplied(kCenter),
         {0.75, 0.5, 0.5},
         [](RowCommandBench& b) { EXPECT_EQ(b.cutoff.value, 0.5); }},
        {"a rejected update whose restore does not hold says so",
         [](RowCommandBench& b) {
             quarterGrid(b.cutoff);
             b.row(b.cutoff).searchSetup->continuous =
                 ContinuousSearchSetup{hostValue(0.3), hostValue(0.7), hostValue(0.5)};
             b.host.afterNamedCall("setTargetValue", 1, [&b] { b.cutoff.ignoresWrites = true; });
         },
         {press(cutoffControl, Role::Center), dragToValue(0.69, false)},
         "Host could not restore the prior Target Search Center after a rejected gesture update",
         {"begin"},
         {0.75, 0.5},
         [](RowCommandBench& b) {
             EXPECT_EQ(b.cutoff.value, 0.75);
             EXPECT_TRUE(b.commands->continuousGestureActive());
         }},
        {"a refused write",
         [](RowCommandBench& b) { b.cutoff.writable = false; },
         {press(cutoffControl, Role::Center), drag(0.6, false)},
         "Host could not restore the prior Target Search Center after a rejected gesture update",
         {"begin"},
         {},
         {}},
        {"a refused save at completion restores the start",
         [](RowCommandBench& b) { b.host.failing.insert("saveAdjustTargets"); },
         {press(cutoffControl, Role::Center), drag(0.6), release(false)},
         "Continuous target gesture could not be saved",
         notApplied(kCenter),
         {0.6, 0.5},
         [](RowCommandBench& b) { EXPECT_EQ(b.cutoff.value, 0.5); }},
        {"a cancel whose restore fails keeps the gesture and its block",
         {},
         {press(cutoffControl, Role::Center), drag(0.6),
          meanwhile("the control stops taking writes",
                    [](RowCommandBench& b) { b.cutoff.writable = false; }),
          escape(false), expectError("Host did not restore the exact starting target value"),
          meanwhile("still dragging, block open",
                    [](RowCommandBench& b) {
                        EXPECT_TRUE(b.commands->continuousGestureActive());
                        EXPECT_EQ(b.host.openUndoBlocks(), 1);
                    }),
          meanwhile("it takes them again", [](RowCommandBench& b) { b.cutoff.writable = true; }),
          escape()},
         "",
         notApplied(kCenter),
         {0.6, 0.5},
         [](RowCommandBench& b) { EXPECT_FALSE(b.commands->continuousGestureActive()); }},
        {"a refused save whose restore fails keeps the gesture and its block, as a cancel does",
         [](RowCommandBench& b) { b.host.failing.insert("saveAdjustTargets"); },
         {press(cutoffControl, Role::Center), drag(0.6),
          meanwhile("the control stops taking writes",
                    [](RowCommandBench& b) { b.cutoff.writable = false; }),
          release(false), expectError("Host did not restore the exact starting target value"),
          meanwhile("still dragging, block open",
                    [](RowCommandBench& b) {
                        EXPECT_TRUE(b.commands->continuousGestureActive());
                        EXPECT_EQ(b.host.openUndoBlocks(), 1);
                        EXPECT_EQ(b.cutoff.value, 0.6);
                    }),
          meanwhile("it takes them again", [](RowCommandBench& b) { b.cutoff.writable = true; }),
          escape()},
         "",
         notApplied(kCenter),
         {0.6, 0.5},
         [](RowCommandBench& b) { EXPECT_EQ(b.cutoff.value, 0.5); }},
        {"a Target drag moves the live value and its cancel puts it back",
         {},
         {press(volumeControl, Role::Target), drag(0.6), escape()},
         "",
         notApplied(kTarget),
         {0.6, 0.5},
         [](RowCommandBench& b) { EXPECT_EQ(b.volume.value, 0.5); }},
        {"a Target drag of an FX parameter formats the maximum at completion",
         {},
         {press(cutoffControl, Role::Target), drag(0.6), release()},
         "",
         applied(kTarget),
         {0.6, 0.8, 0.6},
         [](RowCommandBench& b) {
             EXPECT_EQ(continuousOf(b, b.cutoff).center.value, 0.6);
             EXPECT_EQ(b.cutoff.value, 0.6);
         }},
        {"a Target drag cannot begin without the live value",
         [](RowCommandBench& b) { b.volume.value.reset(); },
         {press(volumeControl, Role::Target, false)},
         "Host could not read the starting Target Search Center",
         {},
         {},
         {}},
        {"a Center drag cannot begin on an automated target",
         [](RowCommandBench& b) {
             b.cutoff.automated = true;
             b.row(b.cutoff).automationPolicy = AutomationTargetPolicy::writeListenWindow;
         },
         {press(cutoffControl, Role::Center, false)},
         "Automation-Overridden Search Center is indicator-only",
         {},
         {},
         {}},
        {"a Center drag cannot begin on a centre outside its range",
         [](RowCommandBench& b) {
             b.row(b.cutoff).searchSetup->continuous->center = hostValue(0.9);
         },
         {press(cutoffControl, Role::Center, false)},
         "Detached Search Center is indicator-only",
         {},
         {},
         {}},
        {"no handle drag on a discrete row, a hidden one or an excluded automated one",
         [](RowCommandBench& b) {
             b.row(b.volume).hidden = true;
             b.cutoff.automated = true;
         },
         {press(panControl, Role::Minimum, false),
          expectError("Active Continuous Search Setup is unavailable"),
          press(volumeControl, Role::Minimum, false),
          expectError("Continuous controls are unavailable for this target"),
          press(cutoffControl, Role::Maximum, false)},
         "Continuous controls are unavailable for this target",
         {},
         {},
         {}},
    });
}

TEST(AdjustTargetRowGestures, ACompletionWhoseRowWentAwayEndsItsBlock) {
    runRowCases({
        {"a Center drag whose row was removed is no success",
         {},
         {press(cutoffControl, Role::Center), drag(0.6),
          meanwhile("the row goes", [](RowCommandBench& b) { b.removeRow(b.cutoff); }),
          drag(0.7, false), expectError(kUnavailable), release(false)},
         kDisappeared,
         notApplied(kCenter),
         {0.6},
         [](RowCommandBench& b) {
             EXPECT_FALSE(b.commands->continuousGestureActive());
             EXPECT_EQ(b.host.activeProject().targetSaves, 0);
         },
         true},
        {"a Center drag whose row lost its range gets its start back",
         {},
         {press(cutoffControl, Role::Center), drag(0.6),
          meanwhile("the range goes",
                    [](RowCommandBench& b) { b.row(b.cutoff).searchSetup->continuous.reset(); }),
          release(false)},
         kUnavailable,
         notApplied(kCenter),
         {0.6, 0.5},
         [](RowCommandBench& b) { EXPECT_EQ(continuousOf(b, b.cutoff).center, hostValue(0.5)); }},
        {"a Minimum drag whose row was removed",
         {},
         {press(cutoffControl, Role::Minimum), drag(0.3),
          meanwhile("the row goes", [](RowCommandBench& b) { b.removeRow(b.cutoff); }),
          release(false)},
         kUnavailable,
         notApplied(kMinimum),
         {},
         {},
         true},
        {"a Center drag of a Wet control the host stopped exposing",
         [](RowCommandBench& b) {
             b.list.targets[3] = fixture::continuousTarget(b.wet, 0.2, 0.8, 0.5);
         },
         {press(wetControl, Role::Center), drag(0.6),
          meanwhile("the Wet control goes", [](RowCommandBench& b) { b.wet.value.reset(); }),
          release(false)},
         "Wet unavailable — REAPER no longer exposes this FX control.",
         notApplied(kCenter),
         {0.6},
         {}},
        {"a pill drag whose row was removed",
         {},
         {pressPill(panControl, "pill-3"),
          meanwhile("the row goes", [](RowCommandBench& b) { b.removeRow(b.pan); }),
          dragPill(0.6, false), expectError(kUnavailable), releasePill(false)},
         kDisappeared,
         notApplied(kPillValue),
         {0.75},
         [](RowCommandBench& b) { EXPECT_FALSE(b.commands->discreteGestureActive()); },
         true},
        {"a cancel waits for the row to come back",
         {},
         [] {
             auto kept = std::make_shared<CapturedTarget>();
             return std::vector<RowStep>{pressPill(panControl, "pill-3"),
                                         meanwhile("the row goes",
                                                   [kept](RowCommandBench& b) {
                                                       *kept = b.row(b.pan);
                                                       b.removeRow(b.pan);
                                                   }),
                                         escapePill(false),
                                         expectError(kDisappeared),
                                         meanwhile("the row comes back",
                                                   [kept](RowCommandBench& b) {
                                                       EXPECT_TRUE(
                                                           b.commands->discreteGestureActive());
                                                       b.list.targets.push_back(*kept);
                                                   }),
                                         escapePill()};
         }(),
         "",
         notApplied(kPillValue),
         {0.75, 0.5},
         [](RowCommandBench& b) {
             EXPECT_EQ(discreteOf(b, b.pan).current, hostValue(0.5));
             EXPECT_EQ(b.pan.value, 0.5);
         },
         true},
        {"a pill drag whose row left discrete mode",
         {},
         {pressWeight(panControl, "pill-1"), share(0.5),
          meanwhile("the row turns continuous",
                    [](RowCommandBench& b) {
                        b.row(b.pan).searchSetup->activeMode = TargetSearchMode::continuous;
                    }),
          share(0.6, false), expectError("Discrete target setup changed during the drag"),
          releaseWeight(false)},
         "Discrete target setup changed during the drag",
         notApplied(kPillWeight),
         {},
         [](RowCommandBench& b) {
             EXPECT_EQ(b.row(b.pan).searchSetup->activeMode, TargetSearchMode::continuous);
         },
         true},
    });
}

TEST(AdjustTargetRowGestures, UndoLabels) {
    EXPECT_EQ(gestureUndoLabel(Role::Minimum), kMinimum);
    EXPECT_EQ(gestureUndoLabel(Role::Maximum), kMaximum);
    EXPECT_EQ(gestureUndoLabel(Role::Center), kCenter);
    EXPECT_EQ(gestureUndoLabel(Role::Target), kTarget);
    EXPECT_EQ(gestureUndoLabel(static_cast<Role>(9)), kTarget);
}

} // namespace
} // namespace tonvik
