/*
 * Drives the Candidate Preview of a prepared run through entering, promoting hand edits,
 * restoring, releasing and applying, and checks the status, message and project values after each
 * command. Each test builds its own PreparedRunScene, whose fake host holds the project values and
 * can fail a named call or switch projects inside a command. Commands write to those same values,
 * so a test records them before entering the preview, or while it is live, and compares later
 * reads with the recorded copy. The table tests share one body: a row brings the scene into a
 * state, the command runs once, and the result is checked.
 */
#include "tests/run/ListenRunPreparationFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;

// A fatal assertion returns from this helper only. If entry fails, the calling test runs on, and
// its later expectations can fail as a consequence.
void enterHeardPreview(PreparedRunScene& scene) {
    const ListenRunCommandResult entered =
        scene.coordinator->enterPreview(ListenRunPreviewChoice::heardSide);
    ASSERT_EQ(entered.status, ListenRunCommandStatus::applied) << entered.message;
}

// Throws when the target is missing, and value() throws when no resolution is active, so a test
// cannot go on with a made-up value. The result refers into the resolution and is no copy, so read
// it before sending the next command.
const ResolvedPreviewValue& previewValue(PreparedRunScene& scene, const std::string& targetId) {
    for (const ResolvedPreviewValue& value :
         scene.access().preview().activeResolution().value().values) {
        if (value.targetId == targetId) {
            return value;
        }
    }
    throw std::logic_error("the target is not previewed");
}

// Target 0 is filled in at its Before value after the renders: no render confirmed it, so the
// preview holds it.
void holdFirstTarget(PreparedRunScene& scene) {
    ListenRunTargetSettingsCommand command;
    // The command carries the current target list unchanged; what is to be filled in is named by
    // fillTargetIds alone.
    command.targets = scene.access().targets();
    command.change = ListenRunTargetSettingsChange::fillCompatible;
    command.fillTargetIds = {scene.id(0)};
    fixture::require(scene.coordinator->targetSettingsChanged(command).status ==
                         ListenRunCommandStatus::applied,
                     "target 0 is not filled in");
}

TEST(ListenRunCoordinatorPreviewLifecycle, AHandEditIsPromotedAndSingleTargetsRestoredOrReleased) {
    PreparedRunScene scene;
    scene.prepare();
    holdFirstTarget(scene);
    // Taken after the hold and before entry, so it is what a full restore has to bring back,
    // target 0 included.
    const std::vector<double> original = scene.projectValues();
    enterHeardPreview(scene);
    const std::vector<double> previewed = scene.projectValues();
    // These two checks give the later ones their meaning: had the preview not moved target 2, its
    // value at the end could not tell a release from a restore.
    ASSERT_EQ(previewed[0], original[0]);
    ASSERT_NE(previewed[2], original[2]);

    // Written straight into the project control, past the coordinator, which learns of the edit
    // only when the promotion is asked for.
    scene.controls[0]->value = 0.77; // the user's own edit of the held target
    ListenRunCommandResult result = scene.coordinator->promoteExternallyEditedPreviewTargets();
    EXPECT_EQ(result.status, ListenRunCommandStatus::applied) << result.message;
    EXPECT_EQ(result.message, "Candidate Preview target promotion applied.");
    EXPECT_EQ(previewValue(scene, scene.id(0)).valueSource, PreviewValueSource::manualEdit);

    // Only target 1 goes back here; the preview stays live for the others.
    result = scene.coordinator->restorePreviewTargets({scene.id(1)});
    EXPECT_EQ(result.message, "Preview targets restored.");
    EXPECT_EQ(scene.value(1), original[1]);

    // A release differs from a restore: the value stays in the project and the target leaves the
    // preview, so the full restore below passes it over.
    result = scene.coordinator->releasePreviewTarget(scene.id(2));
    EXPECT_EQ(result.message, "Preview target released.");
    EXPECT_TRUE(scene.snapshot().preview.liveApplyActive);

    result = scene.coordinator->restorePreview();
    EXPECT_EQ(result.status, ListenRunCommandStatus::applied);
    EXPECT_EQ(result.message, "Candidate Preview restored.");
    EXPECT_FALSE(scene.snapshot().preview.liveApplyActive);
    // The released target keeps what was live; the others are back as before the preview.
    EXPECT_EQ(scene.value(2), previewed[2]);
    EXPECT_EQ(scene.value(3), original[3]);
    // Back to the recorded value and not 0.77: the promotion made the edit part of the preview, so
    // the restore undoes it too.
    EXPECT_EQ(scene.value(0), original[0]);
    // Ending the preview does not end the run; the candidates can still be auditioned.
    EXPECT_TRUE(scene.run().hasPreparedCandidates());
}

TEST(ListenRunCoordinatorPreviewLifecycle, PromotionIsRefusedWithoutASteadyLivePreview) {
    struct Case {
        const char* label;
        // Empty in the row without a preview. The loop tests it first, because calling an empty
        // std::function throws.
        std::function<void(PreparedRunScene&)> arrange;
        ListenRunCommandStatus status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no preview", {}, ListenRunCommandStatus::rejected, "No Candidate Preview is active."},
        {"recovery pending",
         [](PreparedRunScene& s) {
             enterHeardPreview(s);
             // Comes after entry, since a restore can only be left incomplete once there is a
             // preview to restore.
             s.failPreviewRestore();
         },
         ListenRunCommandStatus::rejected,
         "Restore the incomplete Preview before editing more targets."},
        {"another project active",
         [](PreparedRunScene& s) {
             enterHeardPreview(s);
             s.host.switchToProject(PreparedRunScene::kOtherProject);
         },
         ListenRunCommandStatus::recovery,
         "Preview target promotion interrupted; restore the Preview in its source project."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PreparedRunScene scene;
        scene.prepare();
        holdFirstTarget(scene);
        if (c.arrange) {
            c.arrange(scene);
        }
        // Preparation and preview entry write to the host as well. Clearing here leaves only the
        // writes of the promotion itself, and a refusal must make none.
        scene.host.writes.clear();
        const ListenRunCommandResult result =
            scene.coordinator->promoteExternallyEditedPreviewTargets();
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.message, c.message);
        EXPECT_TRUE(scene.host.writes.empty());
    }
}

// Two things are outstanding at once, a live preview and a winner rollback. While the rollback
// cannot finish, the restore must leave the preview live and report recovery, so that the same
// command can be sent again.
TEST(ListenRunCoordinatorPreviewLifecycle, ARestoreWaitsForAPendingWinnerRollback) {
    PreparedRunScene scene;
    scene.prepare();
    const std::vector<double> original = scene.projectValues();
    enterHeardPreview(scene);
    scene.leaveWinnerRollbackPending();
    // The name stays in the set until it is erased, so the first restore meets the failure and the
    // second does not.
    scene.host.failing.insert("restoreWinnerValue");
    ListenRunCommandResult result = scene.coordinator->restorePreview();
    EXPECT_EQ(result.status, ListenRunCommandStatus::recovery);
    EXPECT_EQ(result.message, "Preview Restore Snapshot recovery remains active.");
    EXPECT_TRUE(scene.snapshot().preview.liveApplyActive);
    EXPECT_EQ(scene.snapshot().recoverySafety, ListenRunSafety::restorationRequired);

    scene.host.failing.erase("restoreWinnerValue");
    result = scene.coordinator->restorePreview();
    EXPECT_EQ(result.message, "Candidate Preview restored.");
    EXPECT_EQ(scene.snapshot().recoverySafety, ListenRunSafety::none);
    EXPECT_TRUE(scene.snapshot().recoveryText.empty());
    // One successful restore settles both: the rollback is gone, the recovery state is cleared and
    // the values match those from before the preview.
    EXPECT_FALSE(scene.access().winnerApply().pendingRollback().has_value());
    EXPECT_EQ(scene.projectValues(), original);
    // A further restore finds nothing to do, which shows the preview has ended and not merely that
    // the values are back.
    EXPECT_EQ(scene.coordinator->restorePreview().message, "No Candidate Preview is active.");
}

TEST(ListenRunCoordinatorPreviewLifecycle, ApplyKeepsTheValuesAndTheStageGainAndEndsTheRun) {
    PreparedRunScene scene;
    scene.previewWithReplaceAutomation();
    // Recorded while the preview is live, because an apply has to keep these values and not the
    // ones from before it.
    const std::vector<double> previewed = scene.projectValues();
    const double previewGain = scene.stageGain();

    // The unconfirmed call must change nothing, since the confirmed call below works from the same
    // preview.
    ListenRunCommandResult result = scene.coordinator->applyPreviewCandidate(false);
    EXPECT_EQ(result.status, ListenRunCommandStatus::rejected);
    EXPECT_EQ(result.message, "Replace Target Automation requires confirmation.");
    EXPECT_TRUE(scene.snapshot().preview.liveApplyActive);
    EXPECT_TRUE(scene.run().hasPreparedCandidates());

    result = scene.coordinator->applyPreviewCandidate(true);
    ASSERT_EQ(result.status, ListenRunCommandStatus::applied) << result.message;
    EXPECT_EQ(result.message, "Preview candidate applied and Listen run ended.");
    EXPECT_EQ(scene.projectValues(), previewed);
    EXPECT_EQ(scene.stageGain(), previewGain);
    EXPECT_FALSE(scene.snapshot().preview.liveApplyActive);
    EXPECT_FALSE(scene.snapshot().outputActive);
    // From here on the checks look for remains of the run: renders, baseline, candidate records,
    // the probe's source project and any recovery state.
    EXPECT_TRUE(scene.host.media.retainedRenders.empty());
    EXPECT_FALSE(scene.host.media.baselineRetained);
    EXPECT_TRUE(scene.access().committed().records.empty());
    EXPECT_FALSE(scene.run().hasPreparedCandidates());
    EXPECT_FALSE(scene.access().probe().sourceProject().has_value());
    EXPECT_EQ(scene.snapshot().recoverySafety, ListenRunSafety::none);
    EXPECT_EQ(scene.snapshot().recoveryKind, ListenRunRecoveryKind::none);
}

TEST(ListenRunCoordinatorPreviewLifecycle,
     ASwitchOnceTheMediaIsClearedEndsTheRunWithTheValuesKept) {
    PreparedRunScene scene;
    scene.previewWithReplaceAutomation();
    const std::vector<double> previewed = scene.projectValues();
    const double previewGain = scene.stageGain();
    const fake::FakeHostAdapter::ProjectValues other =
        scene.host.projectValues(PreparedRunScene::kOtherProject);
    // The switch lands after the media clear, the step that can still hold a run back. With the
    // renders gone the run has to end, although the result reports recovery.
    scene.host.afterNamedCall("clearAuditionRenderMedia", 1, [&scene] {
        scene.host.switchToProject(PreparedRunScene::kOtherProject);
    });

    const ListenRunCommandResult result = scene.coordinator->applyPreviewCandidate(true);
    EXPECT_EQ(result.status, ListenRunCommandStatus::recovery);
    EXPECT_EQ(result.message,
              "Preview values were applied, but source-project cleanup was interrupted.");
    EXPECT_FALSE(scene.run().hasPreparedCandidates()) << "nothing of the run is left to restore";
    // Checked before switching back: the interrupted cleanup must not have written into the tab
    // that became active.
    EXPECT_EQ(scene.host.projectValues(PreparedRunScene::kOtherProject), other);
    // The scene reads the active project, so the source has to be active again before its values
    // are compared.
    scene.host.switchToProject(PreparedRunScene::kSourceProject);
    EXPECT_EQ(scene.projectValues(), previewed);
    EXPECT_EQ(scene.stageGain(), previewGain);
}

// Compare the media cleanup row with the test above. When the clear itself fails, the run is
// retained; when the clear succeeds and the project changes afterwards, the run ends.
TEST(ListenRunCoordinatorPreviewLifecycle, AnApplyThatCannotFinishKeepsTheRun) {
    struct Case {
        const char* label;
        std::function<void(PreparedRunScene&)> arrange;
        ListenRunCommandStatus status;
        const char* message;
    };
    // Builds the arranging function for one failing host call. The name is inserted after the
    // preview is set up, so the setup does not run into the failure.
    const auto failing = [](const char* name) {
        return [name](PreparedRunScene& s) {
            s.previewWithReplaceAutomation();
            s.host.failing.insert(name);
        };
    };
    // The same unfinished restore gives two results. In the source project the apply is rejected
    // as stale; with another project active it is reported as recovery.
    const auto recoveryPending = [](bool elsewhere) {
        return [elsewhere](PreparedRunScene& s) {
            s.previewWithReplaceAutomation();
            s.failPreviewRestore();
            if (elsewhere) {
                s.host.switchToProject(PreparedRunScene::kOtherProject);
                ++s.host.generation; // as the panel raises it for every switch
            }
        };
    };
    const std::vector<Case> cases = {
        {"no preview", [](PreparedRunScene& s) { s.prepare(); }, ListenRunCommandStatus::rejected,
         "No Candidate Preview is apply-ready."},
        {"pending edits", failing("restorePendingProjectEdits"), ListenRunCommandStatus::recovery,
         "Pending project edit restoration remains incomplete; run retained."},
        {"recovery pending", recoveryPending(false), ListenRunCommandStatus::rejected,
         "Preview targets are stale or unavailable."},
        {"recovery pending, another project active", recoveryPending(true),
         ListenRunCommandStatus::recovery,
         "Preview apply interrupted; restore the Preview in its source project."},
        {"media cleanup", failing("clearAuditionRenderMedia"), ListenRunCommandStatus::recovery,
         "Preview values were applied, but render-media cleanup is incomplete."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PreparedRunScene scene;
        c.arrange(scene);
        // Confirmed in each row, so that the refusal for missing confirmation cannot hide the
        // reason under test.
        const ListenRunCommandResult result = scene.coordinator->applyPreviewCandidate(true);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.message, c.message);
        EXPECT_TRUE(scene.run().hasPreparedCandidates());
        // The rejected rows cover one scene that had no preview and one with a restore
        // outstanding, so no common safety value is expected of them.
        if (c.status == ListenRunCommandStatus::recovery) {
            EXPECT_EQ(scene.snapshot().recoverySafety, ListenRunSafety::restorationRequired);
        }
    }
}

} // namespace
} // namespace tonvik
