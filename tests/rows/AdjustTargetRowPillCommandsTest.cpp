/*
 * Runs the discrete pill commands of a target row against a fake host and checks what they leave
 * behind. A case holds, in order, a name, a setup, the steps, the final error text, the undo
 * trail, the values written to the host and a last look at the bench. Small helpers turn one
 * command on the pan row into a step. Selecting or moving a pill changes the live value, adding
 * one writes it briefly and puts it back, and the remaining edits just save the row.
 */
#include "rows/AdjustTargetRowCommands.h"

#include "model/NumberText.h"

#include "tests/rows/RowCommandBench.h"
#include "tests/rows/RowFixtures.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tonvik {
namespace {

using namespace fixture;

std::string id(const fake::FakeControl& control) {
    return RowCommandBench::id(control);
}

// Two settings belong together here: the control reports automation and the row's policy says how
// to treat it. With the flag alone the fixture's policy stays, under which adding a pill is
// refused.
void automatedPan(RowCommandBench& b, AutomationTargetPolicy policy) {
    b.pan.automated = true;
    b.row(b.pan).automationPolicy = policy;
}

// The pan row must have a discrete setup. The reference points into the bench, so the checks fetch
// it again after the steps have run.
const DiscreteSearchSetup& panPills(RowCommandBench& b) {
    return *b.row(b.pan).searchSetup->discrete;
}

// Captures by value because the step runs later, when a bench is passed in. The succeeds flag is
// the result the command must return; the error text is checked by the case.
RowStep selectPan(std::string pillId, bool succeeds = true) {
    return act([=](auto& c, auto& b) { return c.selectDiscretePill(id(b.pan), pillId); }, succeeds);
}

RowStep addToPan(double value, std::optional<double> weight, bool succeeds = true) {
    return act([=](auto& c, auto& b) { return c.addDiscretePill(id(b.pan), value, weight); },
               succeeds);
}

RowStep moveCurrentOfPan(double value, bool succeeds = true) {
    return act([=](auto& c, auto& b) { return c.moveDiscreteCurrentPill(id(b.pan), value); },
               succeeds);
}

// The pan starts at 0.5 and pill-3 sits at 0.75, so a refused save gives the writes 0.75 and then
// 0.5. Requests turned down early, such as an unknown pill, leave the undo trail empty. A refused
// write comes after the undo block was opened, so that block ends as not applied.
TEST(AdjustTargetRowPillCommands, SelectingAndMovingTheCurrentPill) {
    constexpr const char* kSelect = "Tonvik: Select Current Value Pill";
    runRowCases({
        {"selecting a pill makes it the live value",
         {},
         {selectPan("pill-3")},
         "",
         applied(kSelect),
         {0.75},
         [](RowCommandBench& b) {
             EXPECT_EQ(b.pan.value, 0.75);
             EXPECT_EQ(panPills(b).current, hostValue(0.75));
         }},
        {"selecting a pill on an automated target",
         [](RowCommandBench& b) { automatedPan(b, AutomationTargetPolicy::writeListenWindow); },
         {selectPan("pill-3", false)},
         "Automation owns the current value; drag a pill to edit its candidate value",
         {},
         {},
         {}},
        {"selecting an unknown pill",
         {},
         {selectPan("pill-9", false)},
         "Unknown Discrete Value Pill",
         {},
         {},
         {}},
        {"a value that cannot be read after the read-back",
         [](RowCommandBench& b) {
             // The first read succeeds and later ones fail. The empty undo trail and write list
             // show that the command stops before it opens a block or writes.
             b.host.afterNamedCall("getTargetValue", 1,
                                   [&b] { b.host.failing.insert("getTargetValue"); });
         },
         {selectPan("pill-3", false)},
         "Host could not read the current target value",
         {},
         {},
         {}},
        {"a refused write whose restore is refused too",
         [](RowCommandBench& b) { b.pan.writable = false; },
         {selectPan("pill-3", false)},
         "Host could not select and read back the Discrete Value Pill; prior live value could "
         "not be restored",
         notApplied(kSelect),
         {},
         {}},
        {"a refused save puts the prior value back and verifies it",
         [](RowCommandBench& b) { b.host.failing.insert("saveAdjustTargets"); },
         {selectPan("pill-3", false)},
         "Target row change could not be saved",
         notApplied(kSelect),
         {0.75, 0.5},
         [](RowCommandBench& b) { EXPECT_EQ(b.pan.value, 0.5); }},
        {"a refused save whose restore does not read back",
         [](RowCommandBench& b) {
             b.host.failing.insert("saveAdjustTargets");
             // The second write is the restore to 0.5. Changing the control to 0.6 right after it
             // makes the read-back differ, so the command must report a failed restore although
             // the host accepted the write.
             b.host.afterNamedCall("setTargetValue", 2, [&b] { b.pan.value = 0.6; });
         },
         {selectPan("pill-3", false)},
         "Target row change could not be saved or restore the prior live value",
         notApplied(kSelect),
         {0.75, 0.5},
         {}},
        {"moving the current pill",
         {},
         {moveCurrentOfPan(0.6)},
         "",
         applied("Tonvik: Move Current Value Pill"),
         {0.6},
         [](RowCommandBench& b) {
             // Index 1 is pill-2, the pill at the live 0.5. The pill and the current value have to
             // move together, or the current value would no longer match its pill.
             EXPECT_EQ(panPills(b).pills[1].value, hostValue(0.6));
             EXPECT_EQ(panPills(b).current, hostValue(0.6));
         }},
        {"moving the current pill under automation",
         [](RowCommandBench& b) { automatedPan(b, AutomationTargetPolicy::writeListenWindow); },
         {moveCurrentOfPan(0.6, false)},
         "Automation-Overridden Current Value Indicator is read-only",
         {},
         {},
         {}},
        {"moving to a value the host cannot resolve",
         {},
         {moveCurrentOfPan(fixture::kNaN, false)},
         "Host could not resolve the Discrete Value Pill",
         {},
         {},
         {}},
    });
}

// To resolve a new pill the command writes the requested value, reads back what the host made of
// it and writes the old live value again. The weight is checked after that round trip: -1.0 is
// refused once 0.33 and 0.5 have been written.
TEST(AdjustTargetRowPillCommands, AddingPills) {
    constexpr const char* kAdd = "Tonvik: Add Discrete Value Pill";
    runRowCases({
        {"a new pill takes the host's own value and label; the live value stays",
         [](RowCommandBench& b) {
             // With steps of 0.125 the request 0.33 lands on 0.375, since 0.33 / 0.125 is 2.64 and
             // the nearest step is 3.
             b.pan.writeGrid = 0.125;
             b.pan.label = [](double value) { return "p" + formatDouble(value); };
         },
         {addToPan(0.33, std::nullopt)},
         "",
         applied(kAdd),
         {0.375, 0.5},
         [](RowCommandBench& b) {
             EXPECT_EQ(b.pan.value, 0.5);
             ASSERT_EQ(panPills(b).pills.size(), 4u);
             const DiscreteValuePill& added = panPills(b).pills[3];
             EXPECT_EQ(added.value.value, 0.375);
             EXPECT_EQ(added.value.label, "p0.375");
             // No weight was given, so the pill gets the mean of the three existing ones, whose
             // weights add up to 4.
             EXPECT_EQ(added.weight, 4.0 / 3.0);
             EXPECT_EQ(panPills(b).current.value, 0.5);
         }},
        {"on an automated target nothing live is written",
         [](RowCommandBench& b) {
             // The grid would turn 0.33 into 0.375 if the value went through the control. That the
             // pill keeps 0.33 confirms the empty write list.
             b.pan.writeGrid = 0.125;
             automatedPan(b, AutomationTargetPolicy::replaceAutomation);
         },
         {addToPan(0.33, 2.0)},
         "",
         applied(kAdd),
         {},
         [](RowCommandBench& b) {
             ASSERT_EQ(panPills(b).pills.size(), 4u);
             EXPECT_EQ(panPills(b).pills[3].value.value, 0.33);
             EXPECT_EQ(panPills(b).pills[3].weight, 2.0);
         }},
        {"on an excluded automated target",
         [](RowCommandBench& b) { b.pan.automated = true; },
         {addToPan(0.33, std::nullopt, false)},
         "Automated Discrete Value Pills are read-only",
         {},
         {},
         {}},
        {"when the host cannot take the value back",
         [](RowCommandBench& b) {
             // Blocks the control after the trial write, so the write back to 0.5 is refused and
             // the live value stays at 0.33.
             b.host.afterNamedCall("setTargetValue", 1, [&b] { b.pan.writable = false; });
         },
         {addToPan(0.33, std::nullopt, false)},
         "Host could not restore the current target value after resolving the Discrete Value "
         "Pill; prior live value could not be restored",
         notApplied(kAdd),
         {0.33},
         [](RowCommandBench& b) { EXPECT_EQ(b.pan.value, 0.33); }},
        {"a weight the setup refuses, after the value was put back",
         {},
         {addToPan(0.33, -1.0, false)},
         "Invalid Discrete Value Pill",
         notApplied(kAdd),
         {0.33, 0.5},
         [](RowCommandBench& b) { EXPECT_EQ(b.pan.value, 0.5); }},
    });
}

RowStep weighPan(std::string pillId, double weight, bool succeeds = true) {
    return act([=](auto& c, auto& b) { return c.setDiscretePillWeight(id(b.pan), pillId, weight); },
               succeeds);
}

// The write list stays empty in these cases, and the refused ones do not open an undo block. In
// the last case the control has moved from outside: the weight edit also brings the stored current
// value up to 0.75, so that no stale value is saved with it.
TEST(AdjustTargetRowPillCommands, EditsThatOnlySave) {
    constexpr const char* kWeight = "Tonvik: Change Value Pill Weight";
    runRowCases({
        {"a new weight",
         {},
         {weighPan("pill-1", 3.0)},
         "",
         applied(kWeight),
         {},
         [](RowCommandBench& b) { EXPECT_EQ(panPills(b).pills[0].weight, 3.0); }},
        {"removing a pill, with a replacement id that has no effect",
         {},
         {act([](auto& c, auto& b) {
             return c.removeDiscretePill(id(b.pan), "pill-1", std::string("pill-3"));
         })},
         "",
         applied("Tonvik: Remove Discrete Value Pill"),
         {},
         [](RowCommandBench& b) {
             ASSERT_EQ(panPills(b).pills.size(), 2u);
             EXPECT_EQ(panPills(b).pills[0].id, "pill-2");
         }},
        {"a weight on a hidden row",
         [](RowCommandBench& b) { b.row(b.pan).hidden = true; },
         {weighPan("pill-1", 3.0, false)},
         "Discrete controls are unavailable for this target",
         {},
         {},
         {}},
        {"a weight on a continuous row",
         {},
         {act([](auto& c, auto& b) { return c.setDiscretePillWeight(id(b.cutoff), "pill-1", 3.0); },
              false)},
         "Active Discrete Search Setup is unavailable",
         {},
         {},
         {}},
        {"a weight the setup refuses",
         {},
         {weighPan("pill-1", -2.0, false)},
         "Value Pill Weight must be nonnegative",
         {},
         {},
         {}},
        {"an edit follows a control the user moved first",
         [](RowCommandBench& b) { b.pan.value = 0.75; },
         {weighPan("pill-1", 3.0)},
         "",
         applied(kWeight),
         {},
         [](RowCommandBench& b) { EXPECT_EQ(panPills(b).current, hostValue(0.75)); }},
    });
}

} // namespace
} // namespace tonvik
