/*
 * Plays drags of discrete pills, by value or by weight, as sequences of press, update and release
 * or cancel, and checks the undo trail, the host writes and the row afterwards. An accepted press
 * opens an undo block; a release saves the row, a cancel puts the start back, and both close the
 * block when they succeed. Value drags write to the live control on the way unless it is
 * automated, while weight drags leave it alone. One gesture may run at a time, and one still
 * running is ended when the commands object is destroyed.
 */
#include "rows/AdjustTargetRowCommands.h"

#include "tests/rows/RowCommandBench.h"
#include "tests/rows/RowFixtures.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using namespace fixture;
using namespace fixture::gesture;

using Role = ContinuousTargetGesture;

// The control's row must have a discrete setup. The result refers into the bench, so a check sees
// the row as it stands at that moment.
const DiscreteSearchSetup& discreteOf(RowCommandBench& b, const fake::FakeControl& control) {
    return *b.row(control).searchSetup->discrete;
}

// Copies the weights in pill order so that one comparison also covers the pills that were not
// dragged. The expected weights are exact in binary, so plain equality works.
std::vector<double> weightsOf(RowCommandBench& b, const fake::FakeControl& control) {
    std::vector<double> weights;
    for (const DiscreteValuePill& p : discreteOf(b, control).pills) {
        weights.push_back(p.weight);
    }
    return weights;
}

// The write list traces the live value: 0.75 at the press of pill-3, 0.6 at the drag, then 0.5 if
// the gesture is cancelled or its save refused. A refused press leaves no gesture active. When a
// move and its restore are both refused, the undo block stays open, so the trail holds just the
// begin entry.
TEST(AdjustTargetRowPillGestures, PillValueDrags) {
    runRowCases({
        {"the pill is the live value from the press; a cancel restores the start",
         {},
         {pressPill(panControl, "pill-3"), dragPill(0.6), escapePill()},
         "",
         notApplied(kPillValue),
         {0.75, 0.6, 0.5},
         [](RowCommandBench& b) { EXPECT_EQ(b.pan.value, 0.5); }},
        {"a release makes the dragged pill current",
         [](RowCommandBench& b) { b.row(b.pan).searchSetup->discrete->pills[2].suggested = true; },
         {pressPill(panControl, "pill-3"), dragPill(0.6), releasePill()},
         "",
         applied(kPillValue),
         {0.75, 0.6},
         [](RowCommandBench& b) {
             // The release stores 0.6 both in the pill and as the current value. The suggested
             // mark was set before the press, so its loss is the work of the gesture.
             const DiscreteSearchSetup& discrete = discreteOf(b, b.pan);
             EXPECT_EQ(discrete.pills[2].value, hostValue(0.6));
             EXPECT_FALSE(discrete.pills[2].suggested);
             EXPECT_EQ(discrete.current, hostValue(0.6));
             EXPECT_EQ(b.pan.value, 0.6);
         }},
        {"a press and release selects the pill",
         {},
         {pressPill(panControl, "pill-1"), releasePill()},
         "",
         applied(kPillValue),
         {0.25},
         [](RowCommandBench& b) { EXPECT_EQ(discreteOf(b, b.pan).current, hostValue(0.25)); }},
        {"an automated pill drag never moves the current value",
         [](RowCommandBench& b) {
             b.pan.automated = true;
             b.row(b.pan).automationPolicy = AutomationTargetPolicy::writeListenWindow;
         },
         {pressPill(panControl, "pill-1"), dragPill(0.4), releasePill()},
         "",
         applied(kPillValue),
         {},
         [](RowCommandBench& b) {
             // The pill's own value changes while the current value stays at 0.5, because
             // automation owns that one.
             const DiscreteSearchSetup& discrete = discreteOf(b, b.pan);
             EXPECT_EQ(discrete.pills[0].value, hostValue(0.4));
             EXPECT_EQ(discrete.current, hostValue(0.5));
         }},
        {"an automated pill drag cancelled",
         [](RowCommandBench& b) {
             b.pan.automated = true;
             b.row(b.pan).automationPolicy = AutomationTargetPolicy::replaceAutomation;
         },
         {pressPill(panControl, "pill-1"), dragPill(0.4), escapePill()},
         "",
         notApplied(kPillValue),
         {},
         {}},
        {"a press the host cannot take back",
         [](RowCommandBench& b) { b.pan.writable = false; },
         {pressPill(panControl, "pill-3", false)},
         "Host could not select and read back the Discrete Value Pill; prior live value could "
         "not be restored",
         notApplied(kPillValue),
         {},
         [](RowCommandBench& b) { EXPECT_FALSE(b.commands->discreteGestureActive()); }},
        {"a refused move is put back to the previous update",
         [](RowCommandBench& b) {
             // Call 1 is the press at 0.75, after which the host refuses writes. Call 2 is the
             // refused move to 0.6; it counts too, so the second hook lets writes through in time
             // for the restore. The write list holds accepted values: 0.75 from the press, 0.75
             // from the restore, 0.5 from the cancel.
             b.host.afterNamedCall("setTargetValue", 1,
                                   [&b] { b.host.failing.insert("setTargetValue"); });
             b.host.afterNamedCall("setTargetValue", 2,
                                   [&b] { b.host.failing.erase("setTargetValue"); });
         },
         {pressPill(panControl, "pill-3"), dragPill(0.6, false),
          expectError("Host could not move and read back the Discrete Value Pill"), escapePill()},
         "",
         notApplied(kPillValue),
         {0.75, 0.75, 0.5},
         {}},
        {"a refused move whose restore is refused too",
         {},
         {pressPill(panControl, "pill-3"),
          meanwhile("the control stops taking writes",
                    [](RowCommandBench& b) { b.pan.writable = false; }),
          dragPill(0.6, false)},
         "Host could not move the Discrete Value Pill or restore its prior value",
         {"begin"},
         {0.75},
         {},
         true},
        {"a refused save at completion restores the start",
         [](RowCommandBench& b) { b.host.failing.insert("saveAdjustTargets"); },
         {pressPill(panControl, "pill-3"), dragPill(0.6), releasePill(false)},
         "Discrete Value Pill gesture could not be saved",
         notApplied(kPillValue),
         {0.75, 0.6, 0.5},
         [](RowCommandBench& b) { EXPECT_EQ(b.pan.value, 0.5); }},
        {"an unknown pill, and a row without discrete controls",
         [](RowCommandBench& b) { b.row(b.wet).hidden = true; },
         {pressPill(panControl, "pill-9", false), expectError("Unknown Discrete Value Pill"),
          pressPill(cutoffControl, "pill-1", false),
          expectError("Active Discrete Search Setup is unavailable"),
          pressPill(wetControl, "pill-1", false)},
         "Discrete controls are unavailable for this target",
         {},
         {},
         {}},
    });
}

// The total weight stays fixed during a drag, and the other pills divide the rest in the
// proportion they had at the press. A refused share does not end the gesture. If no share was
// accepted, the release closes the undo block as not applied.
TEST(AdjustTargetRowPillGestures, PillWeightDrags) {
    runRowCases({
        {"every share is computed from the weights at the press",
         {},
         {pressWeight(panControl, "pill-3"), share(0.5),
          meanwhile("half",
                    [](RowCommandBench& b) {
                        // The total is 4, so half gives pill-3 a weight of 2 and leaves 1 for each
                        // of the other two.
                        EXPECT_EQ(weightsOf(b, b.pan), (std::vector<double>{1.0, 1.0, 2.0}));
                    }),
          share(1.0),
          meanwhile("all",
                    [](RowCommandBench& b) {
                        // With the others at zero their proportion can't be read from the row any
                        // more, so the next share has to use the weights kept from the press.
                        EXPECT_EQ(weightsOf(b, b.pan), (std::vector<double>{0.0, 0.0, 4.0}));
                    }),
          share(0.25), releaseWeight()},
         "",
         applied(kPillWeight),
         {},
         [](RowCommandBench& b) {
             // A share of 0.25 gives pill-3 0.25 * 4 = 1 and leaves 3 to split evenly, 1.5 each.
             EXPECT_EQ(weightsOf(b, b.pan), (std::vector<double>{1.5, 1.5, 1.0}));
         }},
        {"shares outside zero to one",
         {},
         {pressWeight(panControl, "pill-3"), share(1.5, false),
          expectError("Value Pill Weight share must be between zero and one"),
          share(fixture::kNaN, false), releaseWeight()},
         "",
         notApplied(kPillWeight),
         {},
         {}},
        {"the only positive pill",
         [](RowCommandBench& b) {
             // Leaves pill-2 with the whole weight. A share of 0 would make the total zero, and at
             // 0.5 there is no positive pill to take the other half.
             b.row(b.pan).searchSetup->discrete->pills[0].weight = 0.0;
             b.row(b.pan).searchSetup->discrete->pills[2].weight = 0.0;
         },
         {pressWeight(panControl, "pill-2"), share(0.0, false),
          expectError("At least one Discrete Value Pill must have positive weight"),
          share(0.5, false), expectError("The sole positive Discrete Value Pill has 100% share"),
          escapePill()},
         "",
         notApplied(kPillWeight),
         {},
         {}},
        {"an unknown pill",
         {},
         {pressWeight(panControl, "pill-9", false)},
         "Unknown Discrete Value Pill",
         {},
         {},
         {}},
        {"a refused save at completion",
         [](RowCommandBench& b) { b.host.failing.insert("saveAdjustTargets"); },
         {pressWeight(panControl, "pill-3"), share(0.5), releaseWeight(false)},
         "Value Pill Weight gesture could not be saved",
         notApplied(kPillWeight),
         {},
         {}},
    });
}

TEST(AdjustTargetRowPillGestures, OneGestureAtATimeAndOfItsKind) {
    runRowCases({
        {"a second press while one drag runs",
         {},
         {press(cutoffControl, Role::Minimum), press(volumeControl, Role::Center, false),
          expectError("A target gesture is already active"), pressPill(panControl, "pill-1", false),
          pressWeight(panControl, "pill-1", false), drag(0.3), release()},
         "",
         applied(kMinimum),
         {0.3, 0.5},
         {}},
        {"updates, completions and cancels of the other kind",
         {},
         {pressWeight(panControl, "pill-1"), drag(0.3, false),
          expectError("No continuous target gesture is active"), dragPill(0.3, false),
          expectError("No Discrete Value Pill gesture is active"), releasePill(false),
          expectError("No Discrete Value Pill gesture is active"), release(false),
          expectError("No continuous target gesture is active"), escape(false),
          expectError("No continuous target gesture is active"), escapePill()},
         "",
         notApplied(kPillWeight),
         {},
         {}},
        {"nothing to update, complete or cancel",
         {},
         {share(0.5, false), expectError("No Value Pill Weight gesture is active"),
          releaseWeight(false), expectError("No Value Pill Weight gesture is active"),
          dragToValue(0.5, false), escape(), escapePill()},
         // A cancel with nothing to cancel leaves the texts alone.
         "No continuous target gesture is active",
         {},
         {},
         {}},
        {"a discrete cancel during a handle drag",
         {},
         {press(cutoffControl, Role::Minimum), escapePill(false),
          expectError("No discrete target gesture is active"), escape()},
         "",
         notApplied(kMinimum),
         {},
         {}},
    });
}

// The destructor has to stand in for the missing release or cancel, or the undo block would stay
// open and the live value would keep the drag.
TEST(AdjustTargetRowPillGestures, DestroyingTheCommandsEndsTheGesture) {
    struct Case {
        const char* name;
        bool restoreFails;
        double valueAfter;
    };
    for (const Case c : {Case{"restored by the destructor", false, 0.5},
                         Case{"after a cancel that could not restore", true, 0.6}}) {
        SCOPED_TRACE(c.name);
        RowCommandBench bench;
        // A copy from before the press. The list must equal it at the end even when the live value
        // could not be put back.
        const AdjustTargetList initial = bench.list;
        ASSERT_TRUE(bench.commands->beginContinuousGesture(RowCommandBench::id(bench.cutoff),
                                                           Role::Center));
        ASSERT_TRUE(bench.commands->updateContinuousGestureCoordinate(0.6));
        if (c.restoreFails) {
            // The failed cancel keeps the gesture pending, so the destructor tries the restore
            // again. The control is still blocked then, and the value stays at 0.6.
            bench.cutoff.writable = false;
            EXPECT_FALSE(bench.commands->cancelContinuousGesture());
        }
        // Taken after the failed cancel, so that its own attempt is left out of the difference.
        // Refused calls count as well, which is why both cases expect one.
        const std::size_t writesBefore = bench.host.callCount("setTargetValue");

        bench.commands.reset();

        // One try at the start, and the block is closed whatever it gave.
        EXPECT_EQ(bench.host.callCount("setTargetValue") - writesBefore, 1u);
        EXPECT_EQ(bench.undoTrail(), notApplied(kCenter));
        EXPECT_EQ(bench.cutoff.value, c.valueAfter);
        EXPECT_EQ(bench.list, initial);
    }

    // The same for a discrete gesture: the press has already written 0.75, and the destructor must
    // bring the pan back to 0.5.
    RowCommandBench bench;
    ASSERT_TRUE(
        bench.commands->beginDiscreteValueGesture(RowCommandBench::id(bench.pan), "pill-3"));
    bench.commands.reset();
    EXPECT_EQ(bench.undoTrail(), notApplied(kPillValue));
    EXPECT_EQ(bench.pan.value, 0.5);
}

} // namespace
} // namespace tonvik
