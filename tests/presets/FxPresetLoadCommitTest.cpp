/*
 * Runs preset loads against a scriptable host and checks what the commit leaves behind: the merged
 * target list, the live values, the stored text and the undo log. A load test builds a scene and
 * takes a preflight, then may change something before it commits; the order matters because the
 * commit compares the host with what the preflight recorded. Three tables sort the failures by
 * outcome: refusals write nothing, failed writes are rolled back, and failed restores hand back a
 * recovery record. Other tests cover the merge, the live-value tolerance and the helpers for a
 * setup's current value.
 */
#include "presets/FxPresetLoadCommit.h"
#include "tests/presets/PresetLoadScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

using fixture::LoadScene;
using fixture::parameterOf;
using fixture::undoEnds;
using fixture::wetOf;
using Commit = FxPresetLoadCommitStatus;
using Scope = FxPresetLoadScope;
using UndoEnds = std::vector<std::pair<std::string, bool>>;

// Names of the undo blocks as the log shows them once closed. The tests pair the first with true
// and the second with false, so a restored load has to differ in both name and flag.
const std::string kLoaded = "Tonvik: Load FX Target Preset";
const std::string kRestored = "Tonvik: FX Target Preset load restored after failure";

// The project list around the destination: a track volume of another track, the
// destination's Gain (hidden, excluded from runs, its own policy), another parameter of the
// destination the preset does not cover, and the source instance's Gain.
struct MergeScene : LoadScene {
    MergeScene() {
        host.addTrackControl(TargetKind::trackVolume, "T1", "Vocals").value = 0.7;
        host.addFxParameter("T2", "F2", 7, "Drive", "Channel EQ").value = 0.1;
        CapturedTarget volume =
            host.control(fixture::trackIdentity(TargetKind::trackVolume, "T1")).capture;
        CapturedTarget gain = this->gain().capture;
        // Both flags and the policy differ from what a new row gets. The subset test expects the
        // merge to reset the flags yet keep replaceAutomation, so a merge that rebuilt the row
        // from the preset would be noticed.
        gain.participates = false;
        gain.hidden = true;
        gain.automationPolicy = AutomationTargetPolicy::replaceAutomation;
        CapturedTarget drive = host.control(parameterOf("T2", "F2", 7)).capture;
        CapturedTarget sourceGain = host.control(parameterOf("T1", "F1", 3)).capture;
        for (CapturedTarget* target : {&volume, &gain, &drive, &sourceGain}) {
            target->searchSetup =
                makeFixedTargetSearchSetup(fixture::at(target == &volume ? 0.7 : 0.4), {});
        }
        drive.searchSetup = makeFixedTargetSearchSetup(fixture::at(0.1), {});
        // Tests address these rows by index: 0 is the volume, 1 the destination's Gain, 2 Drive
        // and 3 the source's Gain. Reordering them breaks those expectations.
        targets.targets = {volume, gain, drive, sourceGain};
        store();
    }
};

std::vector<std::string> idsOf(const AdjustTargetList& list) {
    std::vector<std::string> ids;
    for (const CapturedTarget& target : list.targets) {
        ids.push_back(target.stableId);
    }
    return ids;
}

TEST(FxPresetLoadCommit, ASubsetLoadMergesTheMembersIntoTheProjectList) {
    MergeScene scene;
    const FxPresetLoadPreflightResult preflight = scene.preflight(Scope::CompatibleSubset);
    ASSERT_EQ(preflight.status, FxPresetLoadPreflightStatus::ready);
    const FxPresetLoadCommitResult result = scene.commit(preflight);
    ASSERT_EQ(result.status, Commit::loaded) << result.message;
    EXPECT_TRUE(result.message.empty());
    EXPECT_FALSE(result.recovery);

    const std::string gain = stableTargetId(parameterOf("T2", "F2", 3));
    const std::string mode = stableTargetId(parameterOf("T2", "F2", 5));
    const std::string wet = stableTargetId(wetOf("T2", "F2"));
    EXPECT_EQ(result.loadedTargetIds, (std::vector<std::string>{gain, mode, wet}));
    // Drive, which the preset does not cover, leaves; the others keep their order; new
    // members come last.
    ASSERT_TRUE(result.projectTargets);
    const AdjustTargetList& list = *result.projectTargets;
    // The rows go from volume, Gain, Drive, source Gain to volume, Gain, source Gain, Mode, Wet,
    // so the source's Gain moves up from index 3 to 2 and Mode takes index 3.
    EXPECT_EQ(idsOf(list),
              (std::vector<std::string>{scene.targets.targets[0].stableId, gain,
                                        scene.targets.targets[3].stableId, mode, wet}));
    const CapturedTarget& covered = list.targets[1];
    EXPECT_EQ(covered.automationPolicy, AutomationTargetPolicy::replaceAutomation);
    EXPECT_TRUE(covered.participates);
    EXPECT_FALSE(covered.hidden);
    EXPECT_EQ(covered.controlDetail, "Channel EQ / Gain");
    ASSERT_TRUE(covered.searchSetup && covered.searchSetup->continuous);
    EXPECT_EQ(covered.searchSetup->continuous->minimum.normalizedCoordinate, 0.25);
    EXPECT_EQ(covered.searchSetup->continuous->maximum.normalizedCoordinate, 0.75);
    const CapturedTarget& added = list.targets[3];
    EXPECT_EQ(added.trackName, "Guitar");
    EXPECT_EQ(added.controlName, "Mode");
    EXPECT_EQ(added.automationPolicy, AutomationTargetPolicy::excludeAutomated);
    EXPECT_TRUE(added.participates && !added.hidden);

    // The controls stand at the setups' current values, which carry the host's labels.
    EXPECT_EQ(scene.gain().value, 0.5);
    EXPECT_EQ(scene.mode().value, 0.8);
    EXPECT_EQ(scene.wet().value, 1.0);
    EXPECT_EQ(covered.searchSetup->continuous->center.label, "0.5");
    EXPECT_EQ(scene.host.project(1).storedTargetsText, serializeAdjustTargets(list));
    EXPECT_EQ(undoEnds(scene.host), (UndoEnds{{kLoaded, true}}));
    EXPECT_EQ(scene.host.openUndoBlocks(), 0);
}

// Neither row flag set: the covered row stays out of runs.
TEST(FxPresetLoadCommit, ACoveredRowJoinsRunsOnlyWhenEitherFlagWasSet) {
    MergeScene scene;
    // MergeScene leaves participates false, so clearing hidden as well gives a visible row that
    // sits out of runs, and the load must keep it so. With hidden still true, as in the test
    // above, the same row would be put back into runs.
    scene.targets.targets[1].hidden = false;
    scene.store();
    const FxPresetLoadCommitResult result = scene.commit(scene.preflight(Scope::CompatibleSubset));
    ASSERT_EQ(result.status, Commit::loaded) << result.message;
    EXPECT_FALSE(result.projectTargets->targets[1].participates);
    EXPECT_FALSE(result.projectTargets->targets[1].hidden);
}

// The state goes in first; the members are resolved on what it set.
TEST(FxPresetLoadCommit, AFullLoadAppliesTheStateThenWritesEveryMember) {
    MergeScene scene;
    const FxPresetLoadCommitResult result = scene.commit(scene.preflight(Scope::Full));
    ASSERT_EQ(result.status, Commit::loaded) << result.message;
    EXPECT_EQ(scene.destinationFx().state->base64, fixture::kPresetPayload);
    EXPECT_EQ(result.loadedTargetIds.size(), 3u);
    // 0.5 is the centre from Gain's own member, which is written after the state, so the member
    // has the last word over whatever the state put there.
    EXPECT_EQ(scene.gain().value, 0.5);
    EXPECT_EQ(scene.host.callCount("applyFxProcessorState"), 1u);
    EXPECT_EQ(undoEnds(scene.host), (UndoEnds{{kLoaded, true}}));
}

struct Refusal {
    std::string label;
    Scope scope = Scope::Full;
    // Changes the scene, the preflight or the list passed to the commit after the preflight.
    std::function<void(LoadScene&, FxPresetLoadPreflightResult&, AdjustTargetList&)> edit;
    std::string message;
};

const std::vector<Refusal>& refusals() {
    using P = FxPresetLoadPreflightResult;
    static const std::vector<Refusal> cases = {
        {"PreflightRefused", Scope::Full,
         [](LoadScene&, P& p, AdjustTargetList&) {
             p.status = FxPresetLoadPreflightStatus::refused;
         },
         "load preflight is not ready"},
        {"NoMembers", Scope::Full, [](LoadScene&, P& p, AdjustTargetList&) { p.members.clear(); },
         "load preflight is not ready"},
        {"SubsetWithoutResolvedMembers", Scope::CompatibleSubset,
         [](LoadScene&, P& p, AdjustTargetList&) { p.resolvedMembers.clear(); },
         "load preflight is not ready"},
        {"ProjectTargetsChanged", Scope::Full,
         [](LoadScene& s, P&, AdjustTargetList& list) {
             // Only the copied list passed to the commit grows; the scene's own list and the
             // stored text stay as they were.
             list.targets.push_back(s.gain().capture);
             list.targets.back().searchSetup = makeFixedTargetSearchSetup(fixture::at(0.4), {});
         },
         "project targets changed after preflight; no changes were made"},
        {"DestinationReplaced", Scope::Full,
         [](LoadScene& s, P&, AdjustTargetList&) {
             s.destinationFx().plugin->fxIdent = "VST3: Other";
         },
         "destination instance changed before commit"},
        {"WetMoved", Scope::Full, [](LoadScene& s, P&, AdjustTargetList&) { s.wet().value = 0.5; },
         "destination live values changed after preflight; no changes were made"},
        {"WetGone", Scope::Full, [](LoadScene& s, P&, AdjustTargetList&) { s.wet().value.reset(); },
         "Preset not loaded — Wet is unavailable on Channel EQ. No changes were made."},
        {"SubsetValueMoved", Scope::CompatibleSubset,
         [](LoadScene& s, P&, AdjustTargetList&) { s.mode().value = 0.31; },
         "destination live values changed after preflight; no changes were made"},
        {"SnapshotsIncomplete", Scope::Full,
         [](LoadScene&, P& p, AdjustTargetList&) { p.priorProcessorState.reset(); },
         "full-load processor snapshots are incomplete"},
        {"StateChanged", Scope::Full,
         [](LoadScene& s, P&, AdjustTargetList&) { s.destinationFx().state->base64 = "QUJD"; },
         "destination processor state changed after preflight; no changes were made"},
        {"WetMemberMoved", Scope::CompatibleSubset,
         [](LoadScene&, P& p, AdjustTargetList&) {
             // Resolved members keep the preset's order, so index 2 is Wet. A changed slot alone
             // is enough to make its target differ.
             p.resolvedMembers[2].target.fxParameter->fxSlot = 0;
         },
         "Wet member identity changed before commit"},
        {"ParameterRemapped", Scope::CompatibleSubset,
         [](LoadScene& s, P&, AdjustTargetList&) {
             s.destinationFx().parameterIdents[5] = "ghost";
         },
         "parameter identity changed before commit: 5:Mode"},
        {"ParameterMemberOnAnotherIndex", Scope::CompatibleSubset,
         [](LoadScene&, P& p, AdjustTargetList&) {
             p.resolvedMembers[0].target.fxParameter->parameterIndex = 4;
         },
         "parameter identity changed before commit: 3:Gain"},
    };
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Refusal; a failing case then prints its label instead of raw bytes.
void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.label;
}

class FxPresetLoadCommitRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(FxPresetLoadCommitRefusal, ChangesNothingAndOpensNoUndoBlock) {
    const Refusal& c = GetParam();
    LoadScene scene;
    scene.store();
    FxPresetLoadPreflightResult preflight = scene.preflight(c.scope);
    ASSERT_EQ(preflight.status, FxPresetLoadPreflightStatus::ready);
    AdjustTargetList passed = scene.targets;
    c.edit(scene, preflight, passed);
    // Taken after the edit, because the edit itself may change the host; only what the commit does
    // may count as a difference.
    const std::string before = scene.picture();
    // Clearing the calls lets the check at the end count the commit's own. The write and undo logs
    // are not cleared, so their checks cover the preflight as well.
    scene.host.calls.clear();

    const FxPresetLoadCommitResult result = commitFxTargetPresetLoad(scene.host, preflight, passed);
    EXPECT_EQ(result.status, Commit::refused);
    EXPECT_EQ(result.message, c.message);
    EXPECT_FALSE(result.projectTargets || result.recovery);
    EXPECT_TRUE(scene.host.writes.empty());
    EXPECT_TRUE(scene.host.undoLog.empty());
    EXPECT_EQ(scene.host.callCount("applyFxProcessorState"), 0u);
    EXPECT_EQ(scene.host.callCount("saveAdjustTargets"), 0u);
    EXPECT_EQ(scene.picture(), before);
    // Readiness is judged from the preflight result alone, so not even a read may reach the host.
    if (c.message == "load preflight is not ready") {
        EXPECT_TRUE(scene.host.calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(ChecksOneToFive, FxPresetLoadCommitRefusal,
                         ::testing::ValuesIn(refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                             return info.param.label;
                         });

TEST(FxPresetLoadCommit, ALiveValueMovedByLessThanTheToleranceStillMatches) {
    LoadScene scene;
    scene.store();
    const FxPresetLoadPreflightResult preflight = scene.preflight(Scope::Full);
    // The preflight recorded 0.9. A drift of 5e-10 is tolerated, whereas the move to 0.5 in the
    // refusal table is not.
    scene.wet().value = 0.9 + 5e-10;
    EXPECT_EQ(scene.commit(preflight).status, Commit::loaded);
}

// The n-th setTargetValue of a calm run of the same load: the first write of the current
// values comes after every write of the member resolution.
std::size_t firstCurrentValueWrite(Scope scope) {
    LoadScene calm;
    calm.store();
    calm.commit(calm.preflight(scope));
    // The preset has three members and each gets one write of its current value at the end. With
    // 10 calls in total these are 8, 9 and 10, so subtracting 2 gives the first of them, which is
    // Gain's.
    return calm.host.callCount("setTargetValue") - 2;
}

struct WriteFailure {
    std::string label;
    Scope scope = Scope::Full;
    std::function<void(LoadScene&)> inject;
    std::string reason;
};

// One-shot faults: each hits the step named, and the restore then finds a working host.
const std::vector<WriteFailure>& writeFailures() {
    static const std::vector<WriteFailure> cases = {
        {"StateRefused", Scope::Full,
         [](LoadScene& s) {
             // The refusal is lifted after the first call because the restore may need the same
             // function to put the earlier state back.
             s.destinationFx().refusesApply = true;
             s.host.afterNamedCall("applyFxProcessorState", 1,
                                   [&s] { s.destinationFx().refusesApply = false; });
         },
         "processor-state application failed"},
        {"StateReadsBackDifferent", Scope::Full,
         [](LoadScene& s) {
             // The apply itself goes through; the fault shows only when the state is read back and
             // compared with the preset's payload.
             s.host.afterNamedCall("applyFxProcessorState", 1,
                                   [&s] { s.destinationFx().state->base64 = "QUJD"; });
         },
         "applied processor state did not match the saved snapshot exactly"},
        {"IdentityChangedByTheState", Scope::Full,
         [](LoadScene& s) {
             s.host.afterNamedCall("applyFxProcessorState", 1,
                                   [&s] { s.destinationFx().plugin->fxIdent = "VST3: Other"; });
         },
         "destination FX identity changed after processor-state application"},
        {"ResolutionFault", Scope::Full,
         [](LoadScene& s) {
             // A full load resolves its members after the state is in, so an identity fault that a
             // subset load would meet in the preflight turns up here with the state already
             // changed.
             s.host.afterNamedCall("applyFxProcessorState", 1,
                                   [&s] { s.destinationFx().parameterIdents[3] = "ghost"; });
         },
         "3:Gain: parameter identity did not resolve exactly"},
        {"LiveWriteRefused", Scope::CompatibleSubset,
         [](LoadScene& s) {
             const std::size_t n = firstCurrentValueWrite(Scope::CompatibleSubset);
             // Gain turns read-only after call n - 1, so call n, its current-value write, is
             // refused. It turns writable again right after, so that the restore can put Gain
             // back.
             s.host.afterNamedCall("setTargetValue", n - 1, [&s] { s.gain().writable = false; });
             s.host.afterNamedCall("setTargetValue", n, [&s] { s.gain().writable = true; });
         },
         "committed live-value write failed"},
        {"ReadbackDoesNotReconcile", Scope::Full,
         [](LoadScene& s) {
             const std::size_t n = firstCurrentValueWrite(Scope::Full);
             s.host.afterNamedCall("setTargetValue", n,
                                   [&s] { s.gain().capabilities.continuousCapable = false; });
         },
         "committed readback or setup reconciliation failed"},
        {"SaveRefused", Scope::CompatibleSubset,
         [](LoadScene& s) { s.host.failing.insert("saveAdjustTargets"); },
         "project target merge persistence failed"},
        // A plug-in whose state leaves its parameters alone: putting the state back does not
        // put back what the load wrote to them.
        {"SaveRefusedForAStateWithoutParameters", Scope::Full,
         [](LoadScene& s) {
             s.destinationFx().parameterValuesByPayload.clear();
             s.host.failing.insert("saveAdjustTargets");
         },
         "project target merge persistence failed"},
    };
    return cases;
}

void PrintTo(const WriteFailure& failure, std::ostream* out) {
    *out << failure.label;
}

class FxPresetLoadWriteFailure : public ::testing::TestWithParam<WriteFailure> {};

TEST_P(FxPresetLoadWriteFailure, RestoresAndVerifiesEverySnapshot) {
    const WriteFailure& c = GetParam();
    LoadScene scene;
    scene.store();
    const FxPresetLoadPreflightResult preflight = scene.preflight(c.scope);
    // Taken before the fault is injected, unlike in the refusal test, because the restore has to
    // bring back the host as the preflight found it.
    const std::string before = scene.picture();
    c.inject(scene);

    const FxPresetLoadCommitResult result = scene.commit(preflight);
    EXPECT_EQ(result.status, Commit::rolledBack);
    EXPECT_EQ(result.message, c.reason);
    EXPECT_FALSE(result.recovery || result.projectTargets);
    EXPECT_TRUE(result.loadedTargetIds.empty());
    EXPECT_EQ(scene.picture(), before);
    // The attempt and its restore share one undo block, which is closed under the restore's name
    // with false.
    EXPECT_EQ(undoEnds(scene.host), (UndoEnds{{kRestored, false}}));
    EXPECT_EQ(scene.host.openUndoBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryWriteStep, FxPresetLoadWriteFailure,
                         ::testing::ValuesIn(writeFailures()),
                         [](const ::testing::TestParamInfo<WriteFailure>& info) {
                             return info.param.label;
                         });

TEST(FxPresetLoadCommit, ADuplicateTargetInTheMergeRollsBack) {
    LoadScene scene;
    // The destination's Gain twice: once under a key of its own, once under its computed one.
    CapturedTarget gain = scene.gain().capture;
    gain.searchSetup = makeFixedTargetSearchSetup(fixture::at(0.4), {});
    CapturedTarget keyed = gain;
    // A different id hides the duplicate from a plain comparison of ids; both rows still point at
    // the same parameter.
    keyed.stableId = "custom";
    scene.targets.targets = {keyed, gain};
    scene.store();
    const std::string before = scene.picture();
    const FxPresetLoadCommitResult result = scene.commit(scene.preflight(Scope::CompatibleSubset));
    EXPECT_EQ(result.status, Commit::rolledBack);
    EXPECT_EQ(result.message, "target merge would create a duplicate project-local target");
    EXPECT_EQ(scene.picture(), before);
}

// A case needs two faults at once: one that makes the load fail and one that breaks a step of the
// restore. The pairs in failures are stage and message.
struct RestoreFailure {
    std::string label;
    Scope scope = Scope::Full;
    std::function<void(LoadScene&)> inject;
    std::vector<std::pair<std::string, std::string>> failures;
};

const std::vector<RestoreFailure>& restoreFailures() {
    static const std::vector<RestoreFailure> cases = {
        {"StateCannotGoBack",
         Scope::Full,
         [](LoadScene& s) {
             // The ghost identity makes the resolution fail and so starts the restore;
             // refusesApply then stays on, so the earlier state cannot be put back.
             s.host.afterNamedCall("applyFxProcessorState", 1, [&s] {
                 s.destinationFx().refusesApply = true;
                 s.destinationFx().parameterIdents[3] = "ghost";
             });
         },
         {{"fx-processor-state", "processor-state rollback failed"}}},
        {"WetCannotGoBack",
         Scope::Full,
         [](LoadScene& s) {
             s.host.afterNamedCall("applyFxProcessorState", 1, [&s] {
                 s.destinationFx().parameterIdents[3] = "ghost";
                 s.wet().ignoresWrites = true;
                 // Wet stood at 0.9. Moving it to 0.2 while it ignores writes makes the failure
                 // visible, because a value still at 0.9 could satisfy the restore without any
                 // write.
                 s.wet().value = 0.2;
             });
         },
         {{stableTargetId(wetOf("T2", "F2")), "live-value rollback failed"}}},
        {"ListCannotBeStored",
         Scope::CompatibleSubset,
         [](LoadScene& s) {
             // SaveRefused blocks the same call and still rolls back, with the stored text left in
             // place. Here the text is gone as well, so the list cannot be brought back without a
             // save.
             s.host.project(1).storedTargetsText.reset();
             s.host.failing.insert("saveAdjustTargets");
         },
         {{"project-target-list", "target-list rollback failed"}}},
    };
    return cases;
}

void PrintTo(const RestoreFailure& failure, std::ostream* out) {
    *out << failure.label;
}

class FxPresetLoadRestoreFailure : public ::testing::TestWithParam<RestoreFailure> {};

TEST_P(FxPresetLoadRestoreFailure, HandsBackTheRecordWithItsFailures) {
    const RestoreFailure& c = GetParam();
    LoadScene scene;
    scene.store();
    const FxPresetLoadPreflightResult preflight = scene.preflight(c.scope);
    c.inject(scene);
    const FxPresetLoadCommitResult result = scene.commit(preflight);
    EXPECT_EQ(result.status, Commit::recoveryRequired);
    ASSERT_TRUE(result.recovery);
    std::vector<std::pair<std::string, std::string>> failures;
    for (const FxPresetRestoreFailure& failure : result.recovery->failures) {
        failures.emplace_back(failure.stage, failure.message);
    }
    // The whole list is compared, so the case also proves that the other stages of the restore
    // reported no failure.
    EXPECT_EQ(failures, c.failures);
    EXPECT_EQ(result.recovery->destination, scene.destination);
    EXPECT_EQ(result.recovery->projectIdentity, 1u);
    EXPECT_EQ(result.recovery->priorLiveValues, preflight.priorLiveValues);
    EXPECT_EQ(undoEnds(scene.host), (UndoEnds{{kRestored, false}}));
}

INSTANTIATE_TEST_SUITE_P(EveryStage, FxPresetLoadRestoreFailure,
                         ::testing::ValuesIn(restoreFailures()),
                         [](const ::testing::TestParamInfo<RestoreFailure>& info) {
                             return info.param.label;
                         });

TEST(FxPresetLoadCommit, RequestedValueAndReadbackFollowTheActiveMode) {
    TargetSearchSetup setup;
    EXPECT_EQ(requestedCurrentValue(setup), std::nullopt);
    setup.continuous = ContinuousSearchSetup{fixture::at(0.2), fixture::at(0.8), fixture::at(0.4)};
    EXPECT_EQ(requestedCurrentValue(setup), 0.4);
    EXPECT_TRUE(reconcileCurrentReadback(setup, fixture::at(0.45), false));
    EXPECT_EQ(setup.continuous->center, fixture::at(0.45));
    // The continuous part is still filled in, but the discrete mode is active and has no setup, so
    // there is neither a value to request nor a place for the readback.
    setup.activeMode = TargetSearchMode::discrete;
    EXPECT_EQ(requestedCurrentValue(setup), std::nullopt);
    EXPECT_FALSE(reconcileCurrentReadback(setup, fixture::at(0.45), false));
}

} // namespace
} // namespace tonvik
