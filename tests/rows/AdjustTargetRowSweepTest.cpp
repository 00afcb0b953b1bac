/*
 * Runs each script once on an undisturbed bench to learn which host calls it makes, then again on
 * a fresh bench for each fault to be placed, checking the outcome every time. callsOfCleanRun
 * supplies the counts, the two tests turn them into traps, and runAndCheck sets a trap between the
 * script's scene and its first step. The fake host keeps the evidence: the undo log, the save
 * counters and the text each project stored. Whether a step succeeds under a fault is not checked,
 * because it may rightly fail; only what it leaves behind is.
 */
#include "rows/AdjustTargetRowCommands.h"

#include "tests/rows/RowCommandBench.h"
#include "tests/rows/RowFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Every command and gesture script, run again with each host call refused in turn and with a
// project switch after each host call in turn. Whatever goes wrong, every undo block that was
// opened is closed once, applied exactly when its save went through; the list in memory is what
// the project last stored; and unless a step said it could not restore it, each live value is
// where its row says it is.

namespace tonvik {
namespace {

using namespace fixture;
using namespace fixture::gesture;

using Role = ContinuousTargetGesture;

// Used as the scene of two scripts. It changes the fake control and the row that targets it
// together, and because scenes run before the starting list is copied, the new policy counts as
// part of the starting state.
void automatedPan(RowCommandBench& b) {
    b.pan.automated = true;
    b.pan.automationWriteCapability = 1;
    b.row(b.pan).automationPolicy = AutomationTargetPolicy::writeListenWindow;
}

// The same steps run on many benches, so a step must take all its state from the bench it is
// handed. An empty scene leaves the bench as it was built.
struct Script {
    const char* name;
    std::function<void(RowCommandBench&)> scene;
    std::vector<RowStep> steps;
};

// The steps outlive this function, so the lambdas that need the id helper copy it; a reference
// would dangle. Ids are looked up when a step runs, from the bench passed in. Where a scene sets
// writeGrid to 0.125, the requested 0.3, 0.33 and 0.6 are not multiples of it.
std::vector<Script> scripts() {
    const auto id = [](const fake::FakeControl& control) { return RowCommandBench::id(control); };
    return {
        {"participation", {}, {act([=](auto& c, auto& b) {
             return c.setTargetParticipation(id(b.cutoff), false);
         })}},
        {"hide and unhide",
         {},
         {act([=](auto& c, auto& b) { return c.setTargetHidden(id(b.pan), true); }),
          act([=](auto& c, auto& b) { return c.setTargetHidden(id(b.pan), false); })}},
        {"add a target", {}, {act([](auto& c, auto& b) {
             return c.addTarget(fixture::continuousTarget(b.send, 0.2, 0.8, 0.5));
         })}},
        {"setup change", {}, {act([=](auto& c, auto& b) {
             return c.applyTargetSetupChange(id(b.volume),
                                             {TargetSearchMode::discrete,
                                              AutomationTargetPolicy::excludeAutomated,
                                              "Discrete / Exclude Automated Target"});
         })}},
        {"replace pills", {}, {act([=](auto& c, auto& b) {
             return c.replacePillSetup(
                 id(b.pan),
                 {TargetSearchMode::discrete, std::nullopt,
                  DiscreteSearchSetup{{pill("pill-1", 0.5, 1.0), pill("pill-2", 0.9, 1.0)},
                                      hostValue(0.5)}},
                 false);
         })}},
        {"select a pill", {}, {act([=](auto& c, auto& b) {
             return c.selectDiscretePill(id(b.pan), "pill-3");
         })}},
        {"add a pill",
         [](RowCommandBench& b) { b.pan.writeGrid = 0.125; },
         {act([=](auto& c, auto& b) { return c.addDiscretePill(id(b.pan), 0.33, std::nullopt); })}},
        {"add a pill under automation", automatedPan, {act([=](auto& c, auto& b) {
             return c.addDiscretePill(id(b.pan), 0.33, 2.0);
         })}},
        {"move the current pill", {}, {act([=](auto& c, auto& b) {
             return c.moveDiscreteCurrentPill(id(b.pan), 0.6);
         })}},
        {"weight and removal",
         {},
         {act([=](auto& c, auto& b) { return c.setDiscretePillWeight(id(b.pan), "pill-1", 3.0); }),
          act([=](auto& c, auto& b) {
              // Has to come after the weight step, since both name pill-1.
              return c.removeDiscretePill(id(b.pan), "pill-1", std::nullopt);
          })}},
        {"minimum drag",
         [](RowCommandBench& b) { b.cutoff.writeGrid = 0.125; },
         {press(cutoffControl, Role::Minimum), drag(0.3), release()}},
        {"centre drag",
         [](RowCommandBench& b) { b.cutoff.writeGrid = 0.125; },
         {press(cutoffControl, Role::Center), drag(0.3), drag(0.6), release()}},
        {"centre drag cancelled", {}, {press(cutoffControl, Role::Center), drag(0.6), escape()}},
        {"range follows centre",
         [](RowCommandBench& b) { b.list.rangeFollowsCenter = true; },
         {press(volumeControl, Role::Center), drag(0.9), release()}},
        {"target drag", {}, {press(cutoffControl, Role::Target), drag(0.6), release()}},
        {"pill value drag", {}, {pressPill(panControl, "pill-3"), dragPill(0.6), releasePill()}},
        {"pill value drag cancelled",
         {},
         {pressPill(panControl, "pill-3"), dragPill(0.6), escapePill()}},
        {"automated pill drag",
         automatedPan,
         {pressPill(panControl, "pill-1"), dragPill(0.4), releasePill()}},
        {"weight drag", {}, {pressWeight(panControl, "pill-3"), share(0.5), releaseWeight()}},
        {"Wet pill drag", {}, {pressPill(wetControl, "pill-3"), dragPill(0.6), releasePill()}},
    };
}

// Runs the script on a fresh bench after `inject` has set its trap, ends the commands, and
// holds the outcome to the invariants.
void runAndCheck(const Script& script, const std::function<void(RowCommandBench&)>& inject) {
    RowCommandBench bench;
    bench.host.addProject(2, "Other");
    if (script.scene) {
        script.scene(bench);
    }
    // Copied after the scene, so the scene's own edits are included, and before the first step. It
    // is the expected list when a fault kept anything from being stored.
    const AdjustTargetList initial = bench.list;
    inject(bench);
    bool restoreReported = false;
    for (const RowStep& step : script.steps) {
        // The step's result is dropped on purpose: with a trap set, failure is an allowed outcome.
        step.run(bench);
        // Read after each step and kept once true, because a later step may replace the message.
        // The match is on the word "restore" in the error text, so rewording that message changes
        // which runs get the live value check below.
        restoreReported =
            restoreReported || bench.commands->lastError().find("restore") != std::string::npos;
    }
    // Destroyed before the log is read, so that a block closed only at destruction still counts as
    // closed. The switch back to project 1 comes afterwards, when no commands object is left to
    // react to it.
    bench.commands.reset();
    bench.host.switchToProject(1);

    std::int64_t depth = 0;
    std::int32_t appliedEnds = 0;
    for (const fake::FakeUndoEvent& event : bench.host.undoLog) {
        depth += event.begin ? 1 : -1;
        // Checked after each event, not just at the end: begin, begin, end, end would also finish
        // at 0 but reaches 2 here, and an end with no begin gives -1. A failed ASSERT leaves only
        // this function, so the sweep goes on with the next fault.
        ASSERT_TRUE(depth == 0 || depth == 1) << "an undo block nested or closed twice";
        // An end event has to carry a label; a begin event may have none.
        ASSERT_TRUE(event.begin || !event.label.empty());
        appliedEnds += !event.begin && event.applied ? 1 : 0;
    }
    EXPECT_EQ(depth, 0) << "an undo block left open";
    const fake::FakeProject& first = bench.host.project(1);
    const fake::FakeProject& other = bench.host.project(2);
    // Saves of both projects are added up, because after a switch a save may have landed in either
    // one. A block applied without a save, or a save inside a block that was not applied, breaks
    // the equality.
    EXPECT_EQ(appliedEnds, first.targetSaves + other.targetSaves);
    const std::optional<std::string>& storedText =
        other.storedTargetsText ? other.storedTargetsText : first.storedTargetsText;
    // Text stored in the second project wins when there is any, else the first project's text
    // counts. If neither project stored anything, the list must still equal the starting copy.
    EXPECT_EQ(serializeAdjustTargets(bench.list),
              storedText ? *storedText : serializeAdjustTargets(initial));

    // Only the live value check is skipped; the undo and storage checks above hold even when a
    // restore failed.
    if (restoreReported) {
        return;
    }
    // Values are looked up in project 1. A row is passed over when that project has no control
    // with its id, when the control has no value, or when the row has no search setup to compare
    // with.
    for (const CapturedTarget& row : bench.list.targets) {
        const auto control = first.controls.find(row.stableId);
        if (control == first.controls.end() || !control->second.value || !row.searchSetup) {
            continue;
        }
        // The active mode decides which stored value the control must match: the current value in
        // discrete mode, the centre in continuous mode.
        const TargetSearchSetup& setup = *row.searchSetup;
        const ResolvedTargetValue& current = setup.activeMode == TargetSearchMode::discrete
                                                 ? setup.discrete->current
                                                 : setup.continuous->center;
        // Every control's legal range is 0..1: its value is its coordinate.
        EXPECT_NEAR(*control->second.value, current.normalizedCoordinate, 1e-9) << row.stableId;
    }
}

// The names of the calls a clean run makes, each with how often it is made.
std::map<std::string, std::size_t> callsOfCleanRun(const Script& script, std::size_t& total) {
    // No trap is set here, so each step has to succeed; otherwise the counts would describe a
    // broken run and the sweeps would miss calls. The checks are EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    RowCommandBench bench;
    if (script.scene) {
        script.scene(bench);
    }
    for (const RowStep& step : script.steps) {
        EXPECT_TRUE(step.run(bench)) << step.what << ": " << bench.commands->lastError();
    }
    std::map<std::string, std::size_t> counts;
    for (const std::string& name : bench.host.calls) {
        ++counts[name];
    }
    total = bench.host.calls.size();
    return counts;
}

TEST(AdjustTargetRowSweep, EachHostCallRefusedInTurn) {
    for (const Script& script : scripts()) {
        SCOPED_TRACE(script.name);
        std::size_t total = 0;
        // The map is built before the loop starts and lives until it ends, so references to its
        // keys stay valid in the body.
        for (const auto& called : callsOfCleanRun(script, total)) {
            // No structured binding: clang 14 lets no lambda capture one, and these do.
            const std::string& name = called.first;
            const std::size_t count = called.second;
            // An empty label is an answer the host may give, not a refusal.
            if (name == "targetValueLabel") {
                continue;
            }
            for (std::size_t occurrence = 1; occurrence <= count; ++occurrence) {
                SCOPED_TRACE(name + " #" + std::to_string(occurrence));
                runAndCheck(script, [&](RowCommandBench& b) {
                    // Exactly one call is refused. For occurrence 3 the name starts failing after
                    // call 2 and stops after call 3, so calls 1, 2 and 4 go through. Occurrence 1
                    // has no earlier call to hang the trap on, so it is armed at once.
                    if (occurrence == 1) {
                        b.host.failing.insert(name);
                    } else {
                        b.host.afterNamedCall(name, occurrence - 1,
                                              [&b, name] { b.host.failing.insert(name); });
                    }
                    // The inner lambdas run after this one has returned, so they copy the name.
                    // The bench may be held by reference because it lives until runAndCheck ends.
                    b.host.afterNamedCall(name, occurrence,
                                          [&b, name] { b.host.failing.erase(name); });
                });
            }
        }
    }
}

TEST(AdjustTargetRowSweep, AProjectSwitchAfterEachHostCall) {
    for (const Script& script : scripts()) {
        SCOPED_TRACE(script.name);
        std::size_t total = 0;
        callsOfCleanRun(script, total);
        // Calls are numbered across all names, label calls included. Up to the switch the run
        // repeats the clean one, so each number up to the total is reached.
        for (std::size_t call = 1; call <= total; ++call) {
            SCOPED_TRACE("switch after call " + std::to_string(call));
            runAndCheck(script,
                        [call](RowCommandBench& b) { b.host.switchProjectAfterCall(call, 2); });
        }
    }
}

} // namespace
} // namespace tonvik
