/*
 * Drives a session that writes a candidate's values and a stage gain into a fake host project, and
 * later either puts the saved originals back or keeps the live values. A preview first captures
 * each target and the stage, then writes; dormant targets are captured but left alone. Restore,
 * release, promote and commit all work on that one snapshot, so the tests check it next to the
 * project's real values. Several tests make the host fail, switch project or raise its generation
 * at a chosen call, to pin down what stays pending and which calls are refused until a full
 * restore succeeds.
 */
#include "candidates/LiveCandidateApplySession.h"

#include "tests/support/LivePreviewFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::LivePreviewScene;
using fixture::masterNormGainStage;

PreviewNormGain gain(double gainDb) {
    return {masterNormGainStage(), gainDb};
}

// Turns targets into their stable ids in the order given, so the assertions check order as well as
// membership.
std::vector<std::string> ids(const std::vector<TargetIdentity>& targets) {
    std::vector<std::string> result;
    for (const TargetIdentity& target : targets) {
        result.push_back(stableTargetId(target));
    }
    return result;
}

struct ApplyScene : LivePreviewScene {
    // The host lives in the base class, so it is built before the session that takes it and
    // destroyed after it.
    LiveCandidateApplySession session{host};

    // Targets 0 and 1 written, target 2 dormant, the stage on +3 dB.
    bool begin(std::optional<PreviewNormGain> normGain = gain(3.0)) {
        // Two numbers fill targets 0 and 1 by position; target 2 goes in the separate dormant
        // list. Their values before the preview are 0.2, 0.3 and 0.4.
        return session.beginPreview(values({0.7, 0.8}), {target(2)}, ProbeCandidateSide::B,
                                    normGain);
    }
};

TEST(LiveCandidateApplySession, PreviewWritesValuesAndStageThenRestoresEverything) {
    ApplyScene scene;
    scene.addStage(-1.5);
    ASSERT_TRUE(scene.begin());
    EXPECT_TRUE(scene.session.active());
    EXPECT_EQ(scene.session.activeSideName(), "B");
    EXPECT_EQ(scene.value(0), 0.7);
    EXPECT_EQ(scene.value(1), 0.8);
    EXPECT_FALSE(scene.written(2)) << "a dormant target is saved, never written";
    EXPECT_EQ(scene.stageGain(), 3.0);
    EXPECT_TRUE(scene.session.normGainRestorePending());
    // Previewed targets are the written ones, whereas the snapshot below also lists the dormant
    // target, whose 0.4 can be asked for although it was not written.
    EXPECT_EQ(ids(scene.session.previewTargets()),
              (std::vector<std::string>{scene.id(0), scene.id(1)}));
    EXPECT_EQ(ids(scene.session.snapshottedTargets()),
              (std::vector<std::string>{scene.id(0), scene.id(1), scene.id(2)}));
    EXPECT_EQ(scene.session.originalValue(scene.target(2)), 0.4);
    // Back at zero, each host operation that was opened has been closed again; an unbalanced one
    // would leave the depth above zero.
    EXPECT_EQ(scene.host.operationDepth, 0);

    ASSERT_TRUE(scene.session.restore());
    EXPECT_FALSE(scene.session.active());
    EXPECT_EQ(scene.session.activeSideName(), "");
    EXPECT_EQ(scene.value(0), 0.2);
    EXPECT_EQ(scene.value(1), 0.3);
    EXPECT_FALSE(scene.written(2));
    EXPECT_EQ(scene.stageGain(), -1.5);
    EXPECT_TRUE(scene.session.snapshottedTargets().empty());
    EXPECT_FALSE(scene.session.restore()) << "nothing is live any more";
    EXPECT_EQ(scene.host.operationDepth, 0);
}

TEST(LiveCandidateApplySession, ValuesSavedFirstSurviveRepeatedWritesAndLaterPreviews) {
    ApplyScene scene;
    scene.addStage(-1.5);
    const TargetIdentity& first = scene.target(0);
    // The same target appears twice in one request: both writes go out and 0.9 wins, but one
    // snapshot entry is kept, holding the 0.2 from before the first write.
    ASSERT_TRUE(scene.session.beginPreview({{first, 0.6, AutomationTargetPolicy::excludeAutomated},
                                            {first, 0.9, AutomationTargetPolicy::excludeAutomated}},
                                           {}, ProbeCandidateSide::A, gain(2.0)));
    EXPECT_EQ(scene.host.writes.size(), 2u) << "both writes, in order";
    EXPECT_EQ(scene.value(0), 0.9);
    EXPECT_EQ(scene.session.snapshottedTargets().size(), 1u);

    // Starts a second preview while the first is live. Target 0 now reads 0.9 and the stage 2.0,
    // so capturing them afresh would lose the user's 0.2 and -1.5.
    ASSERT_TRUE(
        scene.session.beginPreview(scene.values({0.5, 0.5}), {}, ProbeCandidateSide::B, gain(4.0)));
    EXPECT_EQ(scene.session.originalValue(first), 0.2) << "the user's value, not the first write";
    ASSERT_TRUE(scene.session.restore());
    EXPECT_EQ(scene.value(0), 0.2);
    // Target 1 joined with the second preview, so its original was saved then, before 0.5 was
    // written.
    EXPECT_EQ(scene.value(1), 0.3);
    EXPECT_EQ(scene.stageGain(), -1.5);
}

TEST(LiveCandidateApplySession, EmptyPreviewIsRefusedWithoutFurtherHostCalls) {
    ApplyScene scene;
    EXPECT_FALSE(scene.session.beginPreview({}, {}, ProbeCandidateSide::A, std::nullopt));
    // Asking which project is current is the one host call allowed here; the loop also passes if
    // no call was made.
    for (const std::string& call : scene.host.calls) {
        EXPECT_EQ(call, "currentProjectIdentity");
    }
    EXPECT_FALSE(scene.session.active());
}

TEST(LiveCandidateApplySession, RefusedCaptureLeavesSnapshotAndProjectUntouched) {
    // Each case spoils one thing that capture depends on. The arrange step runs on a fresh scene
    // before the preview starts, so no case can affect another.
    struct Case {
        const char* name;
        std::function<void(ApplyScene&)> arrange;
        std::optional<PreviewNormGain> normGain;
    };
    // NaN makes both a "below minimum" and an "above maximum" test false, so it needs its own case
    // beside the plain out-of-range gain.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"unreadable target", [](ApplyScene& s) { s.controls[1]->value.reset(); }, gain(3.0)},
        {"no stage", [](ApplyScene&) {}, gain(3.0)},
        {"legacy stage", [](ApplyScene& s) { s.addStage().state.legacy = true; }, gain(3.0)},
        {"gain out of range", [](ApplyScene& s) { s.addStage(); }, gain(30.0)},
        {"gain not finite", [](ApplyScene& s) { s.addStage(); }, gain(nan)},
        {"stage gain out of its range", [](ApplyScene& s) { s.addStage(-40.0); }, gain(3.0)},
        {"automated target",
         [](ApplyScene& s) {
             s.controls[0]->automated = true;
             s.addStage();
         },
         gain(3.0)},
    };
    for (const Case& c : cases) {
        ApplyScene scene;
        c.arrange(scene);
        // Read after the arrange step, because the automated case needs a policy that would write
        // to an automated target instead of excluding it.
        const bool automated = scene.controls[0]->automated;
        const bool begun = scene.session.beginPreview(
            scene.values({0.7, 0.8}, automated ? AutomationTargetPolicy::writeListenWindow
                                               : AutomationTargetPolicy::excludeAutomated),
            {scene.target(2)}, ProbeCandidateSide::A, c.normGain);
        EXPECT_FALSE(begun) << c.name;
        EXPECT_FALSE(scene.session.active()) << c.name;
        EXPECT_TRUE(scene.session.snapshottedTargets().empty()) << c.name;
        // Even the case that fails at the second target must write nothing to the first: capture
        // has to succeed as a whole before the first write.
        EXPECT_TRUE(scene.host.writes.empty()) << c.name;
        EXPECT_EQ(scene.host.callCount("setNormGainStageGainDb"), 0u) << c.name;
    }
}

TEST(LiveCandidateApplySession, SecondStageCannotJoinALivePreview) {
    ApplyScene scene;
    scene.addStage(-1.5);
    ASSERT_TRUE(scene.begin());
    PreviewNormGain other = gain(1.0);
    // A different GUID makes this another stage, although the rest of its identity is copied from
    // the first one.
    other.stage.fxGuid = "{OTHER}";
    scene.host.activeProject().normGainStages.push_back(
        {other.stage, {0.0, -24.0, 24.0, true, false}, false});
    // The request brings 0.1 for all three targets as well, so the unchanged 0.7 below shows that
    // the refusal comes before any value is written.
    EXPECT_FALSE(scene.session.beginPreview(scene.values({0.1, 0.1, 0.1}), {},
                                            ProbeCandidateSide::A, other));
    EXPECT_EQ(scene.session.snapshottedTargets().size(), 3u) << "the snapshot as it was";
    EXPECT_EQ(scene.value(0), 0.7);
    ASSERT_TRUE(scene.session.restore());
    EXPECT_EQ(scene.stageGain(), -1.5);
}

TEST(LiveCandidateApplySession, FailedWriteRestoresAndKeepsOnlyWhatCouldNotBePutBack) {
    ApplyScene scene;
    scene.addStage(-1.5);
    // Target 1 can be read but not written, so capture succeeds and the failure comes in the write
    // phase, after target 0 already holds 0.7.
    scene.controls[1]->writable = false;
    EXPECT_FALSE(scene.begin());
    EXPECT_EQ(scene.value(0), 0.2) << "the written target was put back";
    EXPECT_EQ(scene.stageGain(), -1.5);
    EXPECT_TRUE(scene.session.active()) << "the unwritable target is still pending";
    // The entry stays so that a later restore can still bring back 0.3; the restored target 0 and
    // the dormant target 2 are dropped.
    EXPECT_EQ(ids(scene.session.previewTargets()), std::vector<std::string>{scene.id(1)});

    scene.controls[1]->writable = true;
    ASSERT_TRUE(scene.session.restore());
    EXPECT_FALSE(scene.session.active());
    EXPECT_EQ(scene.value(1), 0.3);
}

// The user deleted the stage while the preview was live: the candidate's values must still come
// out of the project; only the stage stays pending.
TEST(LiveCandidateApplySession, DeletedStageDoesNotKeepTheCandidateValuesInTheProject) {
    ApplyScene scene;
    scene.addStage(-1.5);
    ASSERT_TRUE(scene.begin());
    scene.deleteStage();

    // False here means that something is still pending, not that nothing happened: both targets
    // are already back at 0.2 and 0.3.
    EXPECT_FALSE(scene.session.restore()) << "the restore is incomplete";
    EXPECT_EQ(scene.value(0), 0.2);
    EXPECT_EQ(scene.value(1), 0.3);
    EXPECT_TRUE(scene.session.active());
    EXPECT_TRUE(scene.session.normGainRestorePending());
    EXPECT_TRUE(scene.session.snapshottedTargets().empty());

    // Empties the log so that the check below counts the writes of the second restore alone.
    scene.host.writes.clear();
    // The stage returns at the previewed 3.0, and the gain saved before the preview, -1.5, is what
    // must replace it.
    scene.addStage(3.0); // the user undid the deletion
    ASSERT_TRUE(scene.session.restore());
    EXPECT_TRUE(scene.host.writes.empty()) << "the targets are not written twice";
    EXPECT_EQ(scene.stageGain(), -1.5);
    EXPECT_FALSE(scene.session.active());
}

TEST(LiveCandidateApplySession, ProjectSwitchDuringWritesLosesTheContextUntilAFullRestore) {
    ApplyScene scene;
    scene.addStage(-1.5);
    // The switch happens right after the first target write, so target 0 holds 0.7 in the source
    // project while target 1 and the stage have not been changed yet.
    scene.host.afterNamedCall("setTargetValue", 1,
                              [&] { scene.host.switchToProject(LivePreviewScene::kOtherProject); });
    EXPECT_FALSE(scene.begin());
    EXPECT_EQ(scene.host.callCount("setTargetValue"), 1u) << "no write after the switch";
    EXPECT_TRUE(scene.session.active());

    // In the other project nothing may be written or committed.
    EXPECT_FALSE(scene.session.restore());
    EXPECT_FALSE(scene.session.restoreTarget(scene.target(0)));
    EXPECT_FALSE(scene.session.adjustApply());
    EXPECT_FALSE(scene.session.ensureNormGainForCommit());
    // Still the single write from the start: the four refused calls above must not touch the
    // project that is now current.
    EXPECT_EQ(scene.host.callCount("setTargetValue"), 1u);
    EXPECT_EQ(scene.host.callCount("restoreNormGainStageGainAfterTemporaryPreview"), 0u);

    // Back in the source project, only a complete restore clears the lost context.
    scene.host.switchToProject(1);
    // Being back in the right project is not enough. Releasing, promoting, committing or starting
    // a new preview would each build on a snapshot whose writes were cut short.
    EXPECT_FALSE(scene.session.releaseTarget(scene.target(0)));
    EXPECT_FALSE(scene.session.promoteDormantTarget(scene.target(2)));
    EXPECT_FALSE(scene.session.adjustApply());
    EXPECT_FALSE(
        scene.session.beginPreview(scene.values({0.5}), {}, ProbeCandidateSide::A, std::nullopt));
    // Restore is the one call accepted in this state; it puts the saved values back and clears the
    // lost context.
    ASSERT_TRUE(scene.session.restore());
    EXPECT_EQ(scene.value(0), 0.2);
    EXPECT_EQ(scene.value(1), 0.3);
    EXPECT_EQ(scene.stageGain(), -1.5);
    // A new write is accepted again, which shows that the lost context did not outlive the
    // restore.
    EXPECT_TRUE(scene.session.apply(scene.values({0.5}), ProbeCandidateSide::A));
}

TEST(LiveCandidateApplySession, GenerationRaisedDuringRestoreKeepsTheRestForLater) {
    ApplyScene scene;
    ASSERT_TRUE(scene.begin(std::nullopt));
    // Calls are counted from the start of the scene: the preview made writes one and two, so the
    // third is the first write of the restore.
    scene.host.afterNamedCall("setTargetValue", 3, [&] { ++scene.host.generation; });
    EXPECT_FALSE(scene.session.restore());
    EXPECT_EQ(scene.value(1), 0.8) << "no write after the change";
    EXPECT_EQ(ids(scene.session.previewTargets()),
              (std::vector<std::string>{scene.id(0), scene.id(1)}))
        << "the write made as the ground moved is not trusted";
    EXPECT_FALSE(scene.session.adjustApply()) << "context lost";
    // The second attempt writes target 0 again as well as target 1, because both entries were
    // kept.
    ASSERT_TRUE(scene.session.restore());
    EXPECT_EQ(scene.value(1), 0.3);
}

TEST(LiveCandidateApplySession, SingleTargetsAreRestoredReleasedAndPromoted) {
    ApplyScene scene;
    scene.addStage(-1.5);
    ASSERT_TRUE(scene.begin());

    // Restoring a single target writes its original back but keeps its entry, unlike the release
    // variant used further down.
    ASSERT_TRUE(scene.session.restoreTarget(scene.target(0)));
    EXPECT_EQ(scene.value(0), 0.2);
    EXPECT_EQ(scene.session.previewTargets().size(), 2u) << "still previewed";
    EXPECT_TRUE(scene.session.restoreTarget(scene.target(2))) << "dormant: nothing to write";

    // The user moves the dormant target; promoting it makes restore put the saved value back.
    scene.host.userMovesControl(scene.id(2), 0.9);
    EXPECT_TRUE(scene.session.promoteDormantTarget(scene.target(2)));
    // The first call already made it a previewed target, so there is no dormant entry left to
    // promote.
    EXPECT_FALSE(scene.session.promoteDormantTarget(scene.target(2)));

    // Writes 0.3 back and then drops the entry, so the final restore has targets 0 and 2 left to
    // handle.
    ASSERT_TRUE(scene.session.restoreTargetAndRelease(scene.target(1)));
    EXPECT_EQ(scene.value(1), 0.3);
    EXPECT_EQ(ids(scene.session.snapshottedTargets()),
              (std::vector<std::string>{scene.id(0), scene.id(2)}));
    ASSERT_TRUE(scene.session.restore());
    // 0.4 was captured when the preview began; the user's later move to 0.9 does not replace it.
    EXPECT_EQ(scene.value(2), 0.4);
}

// The project's record holds, at every step, exactly what a restore after a crash must give
// back: the previewed targets' saved values and the stage's gain from before.
TEST(LiveCandidateApplySession, TheProjectRecordFollowsWhatThePreviewMustGiveBack) {
    ApplyScene scene;
    scene.addStage(-1.5);
    // Flattens the project's record into id and value pairs with the stage last. No record gives
    // an empty list, while a record without a stage gain still adds a "stage" entry of 0.0, so the
    // two cannot be confused.
    const auto recorded = [&] {
        std::vector<std::pair<std::string, double>> entries;
        const std::optional<LivePreviewRestoreRecord>& record =
            scene.host.activeProject().livePreviewRecord;
        if (record) {
            for (const LivePreviewRestoreRecord::Target& entry : record->targets) {
                entries.emplace_back(stableTargetId(entry.target), entry.value);
            }
            entries.emplace_back("stage", record->normGain ? record->normGain->gainDb : 0.0);
        }
        return entries;
    };
    using Entries = std::vector<std::pair<std::string, double>>;
    ASSERT_TRUE(scene.begin());
    // Target 2 is in the snapshot but not in the record: it was not written, so a crash would
    // leave nothing to undo there.
    EXPECT_EQ(recorded(), (Entries{{scene.id(0), 0.2}, {scene.id(1), 0.3}, {"stage", -1.5}}));
    scene.host.userMovesControl(scene.id(2), 0.9);
    ASSERT_TRUE(scene.session.promoteDormantTarget(scene.target(2)));
    ASSERT_TRUE(scene.session.releaseTarget(scene.target(1)));
    // Promotion adds target 2 with its saved 0.4, not the 0.9 it reads now, and release removes
    // target 1 because its live value is meant to stay.
    EXPECT_EQ(recorded(), (Entries{{scene.id(0), 0.2}, {scene.id(2), 0.4}, {"stage", -1.5}}));
    ASSERT_TRUE(scene.session.restore());
    EXPECT_EQ(recorded(), Entries{});
    // A kept preview leaves nothing to give back either.
    ASSERT_TRUE(scene.begin());
    // Committing must clear the record too; otherwise a later recovery would undo values the user
    // chose to keep.
    ASSERT_TRUE(scene.session.adjustApply());
    EXPECT_EQ(recorded(), Entries{});
}

TEST(LiveCandidateApplySession, ReleasingTheLastPreviewedTargetEndsThePreview) {
    ApplyScene scene;
    scene.addStage(-1.5);
    ASSERT_TRUE(scene.session.beginPreview(scene.values({0.7}), {scene.target(2)},
                                           ProbeCandidateSide::A, gain(3.0)));
    // Target 0 is the sole previewed target. With it gone, the dormant entry cannot keep the
    // session alive, and the stage returns from 3.0 to -1.5.
    ASSERT_TRUE(scene.session.releaseTarget(scene.target(0)));
    EXPECT_FALSE(scene.session.active());
    EXPECT_TRUE(scene.session.snapshottedTargets().empty()) << "dormant entries go too";
    EXPECT_EQ(scene.value(0), 0.7) << "the released target keeps its live value";
    EXPECT_EQ(scene.stageGain(), -1.5);
}

TEST(LiveCandidateApplySession, CommitKeepsTheLiveValuesAndTheStageGain) {
    ApplyScene scene;
    scene.addStage(-1.5);
    ASSERT_TRUE(scene.begin());
    scene.host.activeProject().normGainStages[0].state.gainDb = 0.0; // moved by hand
    // Runs before the commit because the stage was moved to 0.0 by hand: it writes the previewed
    // 3.0 again, so the commit keeps the gain that belongs to the candidate.
    ASSERT_TRUE(scene.session.ensureNormGainForCommit());
    EXPECT_EQ(scene.stageGain(), 3.0);
    // Reasserting the gain does not commit it; the original -1.5 stays pending until the commit
    // below drops it.
    EXPECT_TRUE(scene.session.normGainRestorePending());
    ASSERT_TRUE(scene.session.adjustApply());
    EXPECT_FALSE(scene.session.active());
    EXPECT_FALSE(scene.session.normGainRestorePending());
    EXPECT_EQ(scene.value(0), 0.7);
    EXPECT_EQ(scene.stageGain(), 3.0);
    EXPECT_FALSE(scene.session.adjustApply()) << "nothing left to commit";
}

} // namespace
} // namespace tonvik
