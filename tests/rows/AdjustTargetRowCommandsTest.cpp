#include "rows/AdjustTargetRowCommands.h"

#include "tests/rows/RowCommandBench.h"
#include "tests/rows/RowFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

using namespace fixture;

constexpr const char* kWetUnavailable =
    "Wet unavailable — REAPER no longer exposes this FX control.";
constexpr const char* kUnavailable = "Tonvik Target Identity is unavailable";

std::string id(const fake::FakeControl& control) {
    return RowCommandBench::id(control);
}

TEST(AdjustTargetRowCommands, ParticipationAndVisibility) {
    runRowCases({
        {"switching participation off saves once",
         {},
         {act([](auto& c, auto& b) { return c.setTargetParticipation(id(b.cutoff), false); })},
         "",
         applied("Tonvik: Target Participation"),
         {},
         [](RowCommandBench& b) {
             EXPECT_FALSE(b.row(b.cutoff).participates);
             EXPECT_EQ(b.host.activeProject().targetSaves, 1);
         }},
        {"participation already as asked opens no block",
         {},
         {act([](auto& c, auto& b) { return c.setTargetParticipation(id(b.cutoff), true); })},
         "",
         {},
         {},
         {}},
        {"participation of an unknown row",
         {},
         {act([](auto& c, auto&) { return c.setTargetParticipation("nothing", false); }, false)},
         kUnavailable,
         {},
         {},
         {}},
        {"participation of a Wet control the host no longer exposes",
         [](RowCommandBench& b) { b.wet.value.reset(); },
         {act([](auto& c, auto& b) { return c.setTargetParticipation(id(b.wet), false); }, false)},
         kWetUnavailable,
         {},
         {},
         {}},
        {"no ids to hide",
         {},
         {act(
             [](auto& c, auto&) { return c.setTargetsHidden({}, true, "Tonvik: Clear Targets"); })},
         "",
         {},
         {},
         {}},
        {"one unknown id among known ones hides nothing",
         {},
         {act(
             [](auto& c, auto& b) {
                 return c.setTargetsHidden({id(b.pan), "nothing"}, true, "Tonvik: Clear Targets");
             },
             false)},
         kUnavailable,
         {},
         {},
         [](RowCommandBench& b) { EXPECT_FALSE(b.row(b.pan).hidden); }},
        {"hiding keeps participation as it was",
         [](RowCommandBench& b) { b.row(b.volume).participates = false; },
         {act([](auto& c, auto& b) {
             return c.setTargetsHidden({id(b.cutoff), id(b.volume)}, true, "Tonvik: Clear Targets");
         })},
         "",
         applied("Tonvik: Clear Targets"),
         {},
         [](RowCommandBench& b) {
             EXPECT_TRUE(b.row(b.cutoff).hidden && b.row(b.volume).hidden);
             EXPECT_TRUE(b.row(b.cutoff).participates);
             EXPECT_FALSE(b.row(b.volume).participates);
         }},
        {"unhiding turns participation on",
         [](RowCommandBench& b) {
             b.row(b.pan).hidden = true;
             b.row(b.pan).participates = false;
         },
         {act([](auto& c, auto& b) { return c.setTargetHidden(id(b.pan), false); })},
         "",
         applied("Tonvik: Unhide Target"),
         {},
         [](RowCommandBench& b) {
             EXPECT_FALSE(b.row(b.pan).hidden);
             EXPECT_TRUE(b.row(b.pan).participates);
         }},
        {"hiding a row already hidden changes nothing",
         [](RowCommandBench& b) { b.row(b.pan).hidden = true; },
         {act([](auto& c, auto& b) { return c.setTargetHidden(id(b.pan), true); })},
         "",
         {},
         {},
         {}},
        {"a refused save keeps the list",
         [](RowCommandBench& b) { b.host.failing.insert("saveAdjustTargets"); },
         {act([](auto& c, auto& b) { return c.setTargetHidden(id(b.pan), true); }, false)},
         "Target row change could not be saved",
         notApplied("Tonvik: Hide Target"),
         {},
         [](RowCommandBench& b) { EXPECT_FALSE(b.row(b.pan).hidden); }},
    });
}

TEST(AdjustTargetRowCommands, AddingTargets) {
    runRowCases({
        {"a new target goes first, keyed by its identity",
         {},
         {act([](auto& c, auto& b) {
             CapturedTarget target = fixture::continuousTarget(b.send, 0.2, 0.8, 0.5);
             target.stableId = "stored elsewhere";
             return c.addTarget(target);
         })},
         "",
         applied("Tonvik: Add Target"),
         {},
         [](RowCommandBench& b) {
             ASSERT_EQ(b.list.targets.size(), 5u);
             EXPECT_EQ(b.list.targets.front().stableId, id(b.send));
         }},
        {"a target that is already a row, hidden or not",
         [](RowCommandBench& b) { b.row(b.volume).hidden = true; },
         {act([](auto& c, auto& b) { return c.addTarget(b.volume.capture); }, false)},
         "Tonvik Target Identity is already configured",
         {},
         {},
         {}},
    });
}

TargetSetupDestination destination(TargetSearchMode mode, AutomationTargetPolicy policy) {
    return {mode, policy, setupLabel(mode, policy)};
}

// A setup change of the row of a control to the given mode and policy.
fixture::RowStep changeSetup(fixture::ControlOf control, TargetSearchMode mode,
                             AutomationTargetPolicy policy, bool succeeds = true) {
    return act(
        [=](auto& c, auto& b) {
            return c.applyTargetSetupChange(id(control(b)), destination(mode, policy));
        },
        succeeds);
}

TEST(AdjustTargetRowCommands, SetupChanges) {
    constexpr auto kContinuous = TargetSearchMode::continuous;
    constexpr auto kDiscrete = TargetSearchMode::discrete;
    constexpr auto kExclude = AutomationTargetPolicy::excludeAutomated;
    constexpr const char* kLabel = "Tonvik: Target Setup Change";
    runRowCases({
        {"the mode and policy the row already has",
         {},
         {changeSetup(cutoffControl, kContinuous, kExclude)},
         "",
         {},
         {},
         {}},
        {"a row without a setup is pinned to its current value, then switched",
         [](RowCommandBench& b) { b.row(b.volume).searchSetup.reset(); },
         {changeSetup(volumeControl, kDiscrete, kExclude)},
         "",
         applied(kLabel),
         {},
         [](RowCommandBench& b) {
             const TargetSearchSetup& setup = *b.row(b.volume).searchSetup;
             EXPECT_EQ(setup.activeMode, TargetSearchMode::discrete);
             ASSERT_TRUE(setup.continuous && setup.discrete);
             EXPECT_EQ(setup.continuous->minimum, hostValue(0.5));
             EXPECT_EQ(setup.continuous->maximum, hostValue(0.5));
             ASSERT_EQ(setup.discrete->pills.size(), 1u);
             EXPECT_EQ(setup.discrete->pills[0].value, hostValue(0.5));
         }},
        {"a discrete row switched to continuous under another policy",
         [](RowCommandBench& b) {
             b.pan.automated = true;
             b.pan.automationWriteCapability = 1;
         },
         {changeSetup(panControl, kContinuous, AutomationTargetPolicy::replaceAutomation)},
         "",
         applied(kLabel),
         {},
         [](RowCommandBench& b) {
             EXPECT_EQ(b.row(b.pan).automationPolicy, AutomationTargetPolicy::replaceAutomation);
             EXPECT_EQ(b.row(b.pan).searchSetup->activeMode, TargetSearchMode::continuous);
         }},
        {"continuous on a target that cannot be continuous",
         [](RowCommandBench& b) { b.pan.capabilities.continuousCapable = false; },
         {changeSetup(panControl, kContinuous, kExclude, false)},
         "Target is not continuous-capable",
         {},
         {},
         {}},
        {"writing automation the host cannot write, with its reason",
         [](RowCommandBench& b) {
             b.cutoff.automated = true;
             b.cutoff.automationWriteCapability = 2;
             b.cutoff.automationUnsupportedReason = "Envelope is read-only";
         },
         {changeSetup(cutoffControl, kContinuous, AutomationTargetPolicy::writeListenWindow,
                      false)},
         "Envelope is read-only",
         {},
         {},
         {}},
        {"writing automation the host cannot write, without a reason",
         [](RowCommandBench& b) {
             b.cutoff.automated = true;
             b.cutoff.automationWriteCapability = 2;
         },
         {changeSetup(cutoffControl, kContinuous, AutomationTargetPolicy::replaceAutomation,
                      false)},
         "Target automation Write/Replace is unsupported; use Exclude",
         {},
         {},
         {}},
        {"a current value the host cannot read",
         [](RowCommandBench& b) { b.volume.value.reset(); },
         {changeSetup(volumeControl, kDiscrete, kExclude, false)},
         "Host could not resolve the current target value",
         {},
         {},
         {}},
        {"a Wet control the host no longer exposes",
         [](RowCommandBench& b) { b.wet.value.reset(); },
         {changeSetup(wetControl, kContinuous, kExclude, false)},
         kWetUnavailable,
         {},
         {},
         {}},
    });
}

TargetSearchSetup twoPills() {
    return {
        TargetSearchMode::discrete, std::nullopt,
        DiscreteSearchSetup{{pill("pill-1", 0.5, 1.0), pill("pill-2", 0.9, 3.0)}, hostValue(0.5)}};
}

fixture::RowStep replacePills(fixture::ControlOf control, TargetSearchSetup setup, bool undo,
                              bool succeeds = true) {
    return act([=](auto& c, auto& b) { return c.replacePillSetup(id(control(b)), setup, undo); },
               succeeds);
}

TEST(AdjustTargetRowCommands, ReplacingPillSetups) {
    TargetSearchSetup invalid = twoPills();
    invalid.discrete->pills[0].weight = 0.0;
    invalid.discrete->pills[1].weight = 0.0;
    runRowCases({
        {"accepting suggested pills",
         {},
         {replacePills(panControl, twoPills(), false)},
         "",
         applied("Tonvik: Accept suggested pills"),
         {},
         [](RowCommandBench& b) { EXPECT_EQ(*b.row(b.pan).searchSetup, twoPills()); }},
        {"undoing suggested pills",
         {},
         {replacePills(panControl, twoPills(), true)},
         "",
         applied("Tonvik: Undo suggested pills"),
         {},
         {}},
        {"a setup that does not validate",
         {},
         {replacePills(panControl, invalid, false, false)},
         "discrete setup needs at least one positive-weight pill",
         {},
         {},
         {}},
        {"a hidden row",
         [](RowCommandBench& b) { b.row(b.pan).hidden = true; },
         {replacePills(panControl, twoPills(), false, false)},
         "Target is unavailable",
         {},
         {},
         {}},
        {"an automated row that is excluded",
         [](RowCommandBench& b) { b.pan.automated = true; },
         {replacePills(panControl, twoPills(), false, false)},
         "Target is unavailable",
         {},
         {},
         {}},
        {"a Wet row whose value cannot be read",
         [](RowCommandBench& b) { b.wet.value.reset(); },
         {replacePills(wetControl, twoPills(), false, false)},
         "Target is unavailable",
         {},
         {},
         {}},
        {"a later row of the same id stands in for one that cannot take pills",
         [](RowCommandBench& b) {
             CapturedTarget hidden = b.row(b.pan);
             hidden.hidden = true;
             b.list.targets.insert(b.list.targets.begin(), hidden);
         },
         {replacePills(panControl, twoPills(), false)},
         "",
         applied("Tonvik: Accept suggested pills"),
         {},
         [](RowCommandBench& b) {
             EXPECT_NE(*b.list.targets[0].searchSetup, twoPills());
             EXPECT_EQ(*b.list.targets[3].searchSetup, twoPills());
         }},
    });
}

TEST(AdjustTargetRowCommands, EveryCommandButPillReplacementWaitsForTheGesture) {
    using Command = std::function<bool(AdjustTargetRowCommands&, RowCommandBench&)>;
    const std::vector<std::pair<const char*, Command>> commands = {
        {"participation",
         [](auto& c, auto& b) { return c.setTargetParticipation(id(b.pan), false); }},
        {"hide", [](auto& c, auto& b) { return c.setTargetHidden(id(b.pan), true); }},
        {"hide none",
         [](auto& c, auto&) { return c.setTargetsHidden({}, true, "Tonvik: Clear Targets"); }},
        {"add", [](auto& c, auto& b) { return c.addTarget(b.send.capture); }},
        {"setup change",
         [](auto& c, auto& b) {
             return c.applyTargetSetupChange(id(b.pan),
                                             destination(TargetSearchMode::continuous,
                                                         AutomationTargetPolicy::excludeAutomated));
         }},
        {"select", [](auto& c, auto& b) { return c.selectDiscretePill(id(b.pan), "pill-3"); }},
        {"add pill",
         [](auto& c, auto& b) { return c.addDiscretePill(id(b.pan), 0.4, std::nullopt); }},
        {"move current",
         [](auto& c, auto& b) { return c.moveDiscreteCurrentPill(id(b.pan), 0.4); }},
        {"weight",
         [](auto& c, auto& b) { return c.setDiscretePillWeight(id(b.pan), "pill-1", 2.0); }},
        {"remove",
         [](auto& c, auto& b) { return c.removeDiscretePill(id(b.pan), "pill-1", std::nullopt); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        RowCommandBench bench;
        ASSERT_TRUE(bench.commands->beginContinuousGesture(id(bench.volume),
                                                           ContinuousTargetGesture::Minimum));
        ASSERT_TRUE(bench.commands->updateContinuousGestureCoordinate(0.3));
        const AdjustTargetList during = bench.list;
        const std::size_t calls = bench.host.calls.size();

        EXPECT_FALSE(command(*bench.commands, bench));
        EXPECT_EQ(bench.commands->lastError(),
                  "Complete or cancel the active target gesture first");
        EXPECT_EQ(bench.host.calls.size(), calls);
        EXPECT_EQ(bench.list, during);
        EXPECT_TRUE(bench.commands->completeContinuousGesture());
        EXPECT_EQ(bench.undoTrail(), applied("Tonvik: Adjust Continuous Minimum"));
    }

    RowCommandBench bench;
    ASSERT_TRUE(bench.commands->beginDiscreteWeightGesture(id(bench.pan), "pill-1"));
    EXPECT_TRUE(bench.commands->replacePillSetup(id(bench.pan), twoPills(), false));
    EXPECT_TRUE(bench.commands->discreteGestureActive());
}

} // namespace
} // namespace tonvik
