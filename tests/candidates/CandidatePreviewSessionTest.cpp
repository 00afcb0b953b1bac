/*
 * Drives a preview session against a fake host and checks which values reach the project, what the
 * session remembers and what it reports. A scene holds the project, the bindings and one
 * candidate; enter writes the candidate's values, and restore, suspend, release or commit takes
 * the preview on from there. Many tests plant a change of project or generation after a chosen
 * host call, to show that the session stops there and can finish once the source project is active
 * again. The host's logs of calls and writes tell whether something was really written. Messages
 * are compared in full, so changing a text in the session breaks these tests.
 */
#include "candidates/CandidatePreviewSession.h"

#include "tests/support/CandidateFixtures.h"
#include "tests/support/ContextSweep.h"
#include "tests/support/LivePreviewFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::LivePreviewScene;
using fixture::valueOf;
using Status = CandidatePreviewStatus;
using ValueStatus = CandidateTargetValueStatus;

// A prepared candidate over the three targets (start values 0.2, 0.3, 0.4): target 0 realised
// at 0.7, target 1 fixed at 0.8, target 2 unconfirmed and so held at its live value.
struct PreviewScene : LivePreviewScene {
    // Bindings are passed to the session anew through environment(), so a test can remove or alter
    // one after the scene is built and the next call sees it.
    std::vector<CandidatePreparationTargetBinding> bindings;
    // Kept apart from the bindings, which hold their own copies. A test that drops a binding
    // therefore still gets a full resolution, and the session has to notice the mismatch.
    std::vector<CandidateTargetPlan> plans;
    CandidateRecord record;
    CandidateAppliedGainMode auditionLevelMode = CandidateAppliedGainMode::off;
    // Empty means that no stage was recorded at preparation. The session then uses the stage it
    // finds in the project.
    std::optional<NormGainStageIdentity> preparedStage;
    // The host belongs to the base class, so it exists before this member is built and outlives
    // it.
    CandidatePreviewSession session{host};
    int handBacks = 0;
    // Tests replace this callback to make the hand-back fail or to switch the project during it.
    // The default captures the scene's address, so a copied or moved scene would go on counting in
    // the old one.
    CandidatePreviewSession::OutputHandBack handBack = [this] {
        ++handBacks;
        return CandidatePreviewResult{};
    };

    PreviewScene() {
        for (std::size_t k = 0; k < controls.size(); ++k) {
            plans.push_back(fixture::continuousPlan(id(k), 0.0, 1.0, value(k)));
            // Automation is excluded by default; tests about overriding or replacing automation
            // change the policy on single bindings.
            bindings.push_back({plans.back(), target(k), AutomationTargetPolicy::excludeAutomated});
        }
        record = fixture::recordOf(1, {valueOf(id(0), 0.7, ValueStatus::realised),
                                       valueOf(id(1), 0.8, ValueStatus::fixed),
                                       valueOf(id(2), 0.4, ValueStatus::unconfirmed)});
        record.renderHandle = 1;
        record.auditionRevision = 1;
        // A gain of 0 with the level mode off needs no stage, which is why a plain scene can be
        // entered without adding one.
        record.appliedGain = CandidateAppliedGain{0.0, true};
        record.appliedGainMode = CandidateAppliedGainMode::off;
    }

    // The candidate rendered at -2 dB under an exact Level Target, with the stage at +1.5 dB.
    void renderWithStage() {
        addStage(1.5);
        // The mode is set on both sides because enter compares them. If only the record or only
        // the environment changed, the preview would be refused for its gain provenance.
        auditionLevelMode = CandidateAppliedGainMode::lufsIExact;
        record.appliedGainMode = CandidateAppliedGainMode::lufsIExact;
        record.appliedGain = CandidateAppliedGain{-2.0, true};
        // Recording the stage lets the session tell it from one that took its place later.
        preparedStage = fixture::masterNormGainStage();
    }

    CandidatePreviewEnvironment environment() const {
        return {bindings, auditionLevelMode, preparedStage, record};
    }

    // The optional is dereferenced unchecked, so the record must be resolvable against the plans.
    // It is computed at each call and follows changes a test has made to the record.
    PreviewResolution resolution(PreviewOrigin origin = {}) const {
        return *resolveCandidatePreview(record, plans, origin).resolution;
    }

    // The resolution, the environment and the hand-back are read at the time of the call, so
    // changes made to the scene beforehand take effect.
    CandidatePreviewResult enter() { return session.enter(resolution(), environment(), handBack); }

    // Exact equality is intended: a restore must return the stored number itself, not one close to
    // it.
    void expectProjectValues(double a, double b, double c) const {
        EXPECT_EQ(value(0), a);
        EXPECT_EQ(value(1), b);
        EXPECT_EQ(value(2), c);
    }
};

CandidatePreviewResult result(Status status, std::string message) {
    return {status, std::move(message)};
}

TEST(CandidatePreviewSession, EnterWritesConfirmedValuesAndRestoreGivesTheProjectBack) {
    PreviewScene scene;
    EXPECT_EQ(scene.enter(), result(Status::done, "Candidate Preview active."));
    // The output is handed back once per successful entry.
    EXPECT_EQ(scene.handBacks, 1);
    scene.expectProjectValues(0.7, 0.8, 0.4);
    EXPECT_FALSE(scene.written(2)) << "the held target is not written";
    EXPECT_TRUE(scene.session.liveApply().active());
    EXPECT_TRUE(scene.session.activeResolution());
    // Operations opened on the host must be closed again by the time enter returns.
    EXPECT_EQ(scene.host.operationDepth, 0);
    EXPECT_EQ(scene.enter(), result(Status::refused, "Candidate Preview is already active."));

    ASSERT_TRUE(scene.session.restore());
    scene.expectProjectValues(0.2, 0.3, 0.4);
    // The two checks go together: the first says that nothing is live, the second that the session
    // no longer remembers a candidate. In other states they differ, for instance after a restore
    // for audition.
    EXPECT_FALSE(scene.session.liveApply().active());
    EXPECT_FALSE(scene.session.activeResolution());
    EXPECT_TRUE(scene.session.restore()) << "idle: nothing to do";
}

TEST(CandidatePreviewSession, EnterRefusesBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::function<void(PreviewScene&)> arrange;
        CandidatePreviewResult expected;
    };
    const std::vector<Case> cases = {
        {"binding gone", [](PreviewScene& s) { s.bindings.pop_back(); },
         result(Status::refused, "Candidate Preview refused: exact target identity is stale.")},
        {"automation override",
         [](PreviewScene& s) {
             // The policy would allow a write, but the control reports automation it cannot
             // handle. The control's own reason is passed on in the message.
             s.bindings[0].automationPolicy = AutomationTargetPolicy::writeListenWindow;
             s.controls[0]->automated = true;
             s.controls[0]->automationUnsupportedReason = "Envelope is locked.";
         },
         result(Status::refused, "Candidate Preview refused: Envelope is locked.")},
        {"hand-back refused",
         [](PreviewScene& s) {
             // A failure of the hand-back comes back as it is, with its status and text, and the
             // preview does not start.
             s.handBack = [] { return result(Status::recoveryRequired, "Output is stuck."); };
         },
         result(Status::recoveryRequired, "Output is stuck.")},
        {"project switched by the hand-back",
         [](PreviewScene& s) {
             // The switch falls between the hand-back and the first write. Nothing has been
             // written, yet the result is recovery and not refusal, because the project under the
             // session has changed.
             s.handBack = [&s] {
                 s.host.switchToProject(LivePreviewScene::kOtherProject);
                 return CandidatePreviewResult{};
             };
         },
         result(Status::recoveryRequired,
                "Preview setup interrupted; recover the run in its source project.")},
        {"write refused once",
         [](PreviewScene& s) {
             // Target 0 is written first, then the second write, to target 1, is refused. The
             // control turns writable right after that, so the rollback can succeed and bring
             // target 0 from 0.7 back to 0.2.
             s.controls[1]->writable = false;
             s.host.afterNamedCall("setTargetValue", 2, [&s] { s.controls[1]->writable = true; });
         },
         result(Status::refused,
                "Candidate Preview application failed; live values were rolled back.")},
    };
    for (const Case& c : cases) {
        PreviewScene scene;
        c.arrange(scene);
        EXPECT_EQ(scene.enter(), c.expected) << c.name;
        // One case leaves the other project active, so the source project is selected again before
        // its values are read. For the other cases this changes nothing.
        scene.host.switchToProject(1);
        scene.expectProjectValues(0.2, 0.3, 0.4);
        EXPECT_FALSE(scene.session.liveApply().active()) << c.name;
        EXPECT_FALSE(scene.session.activeResolution()) << c.name;
    }
}

TEST(CandidatePreviewSession, WriteThatCannotBeRolledBackKeepsThePreviewForRecovery) {
    PreviewScene scene;
    // Unlike the case that is refused once, the control stays unwritable, so the rollback fails on
    // it as well. Target 0 does get its old value back, but the session keeps the resolution
    // because the rollback as a whole is incomplete.
    scene.controls[1]->writable = false;
    EXPECT_EQ(scene.enter(),
              result(Status::recoveryRequired,
                     "Candidate Preview application failed and rollback is incomplete."));
    EXPECT_EQ(scene.value(0), 0.2);
    EXPECT_TRUE(scene.session.activeResolution());
    // With the control writable again the same session can finish the restore; no new entry is
    // needed.
    scene.controls[1]->writable = true;
    ASSERT_TRUE(scene.session.restore());
    EXPECT_FALSE(scene.session.activeResolution());
}

TEST(CandidatePreviewSession, ProjectSwitchDuringEnterKeepsThePreviewForRecovery) {
    PreviewScene scene;
    // The switch comes after the first target has been written, so one candidate value is live in
    // the source project when enter stops.
    scene.host.afterNamedCall("setTargetValue", 1,
                              [&] { scene.host.switchToProject(LivePreviewScene::kOtherProject); });
    EXPECT_EQ(scene.enter(),
              result(Status::recoveryRequired,
                     "Preview setup interrupted; recover the run in its source project."));
    EXPECT_TRUE(scene.session.activeResolution()) << "what is live must stay known";
    EXPECT_FALSE(scene.session.restore()) << "never restored into the other project";
    // One call in all: the write from enter. Neither the second target nor the attempted restore
    // wrote anything while the other project was active.
    EXPECT_EQ(scene.host.callCount("setTargetValue"), 1u);

    scene.host.switchToProject(1);
    ASSERT_TRUE(scene.session.restore());
    scene.expectProjectValues(0.2, 0.3, 0.4);
}

TEST(CandidatePreviewSession, RestoreForAuditionKeepsThePreviewToResume) {
    PreviewScene scene;
    ASSERT_EQ(scene.enter().status, Status::done);
    ASSERT_TRUE(scene.session.restoreForAudition());
    scene.expectProjectValues(0.2, 0.3, 0.4);
    EXPECT_TRUE(scene.session.restoredForAudition());
    EXPECT_TRUE(scene.session.activeResolution());
    // Emptying the log lets the next check prove that a second restore for audition writes nothing
    // at all, not even the same values again.
    scene.host.writes.clear();
    EXPECT_TRUE(scene.session.restoreForAudition());
    EXPECT_TRUE(scene.host.writes.empty()) << "restored once";

    // Resumed from the restored state, then forgotten.
    ASSERT_EQ(scene.enter().status, Status::done);
    EXPECT_FALSE(scene.session.restoredForAudition());
    EXPECT_FALSE(scene.session.clearRestored()) << "not while live";
    ASSERT_TRUE(scene.session.restoreForAudition());
    ASSERT_TRUE(scene.session.clearRestored());
    EXPECT_FALSE(scene.session.activeResolution());

    // A generation change in the middle leaves the rest live and the audition waiting.
    ASSERT_EQ(scene.enter().status, Status::done);
    scene.host.calls.clear();
    // The generation changes after the first target is restored, so the second stays at its
    // candidate value. The session must not claim to be restored, or an audition would play a
    // mixture of project and candidate.
    scene.host.afterNamedCall("setTargetValue", 1, [&] { ++scene.host.generation; });
    EXPECT_FALSE(scene.session.restoreForAudition());
    EXPECT_FALSE(scene.session.restoredForAudition());
    EXPECT_TRUE(scene.session.liveApply().active());
}

TEST(CandidatePreviewSession, SuspendAndReinstateBringBackTheUsersEdits) {
    PreviewScene scene;
    ASSERT_EQ(scene.enter().status, Status::done);
    EXPECT_EQ(scene.session.trackManualEdits(),
              result(Status::refused, "No externally edited Preview target was found."));

    // The user edits the held target and a written one by hand while the preview is live.
    scene.host.userMovesControl(scene.id(2), 0.9);
    scene.host.userMovesControl(scene.id(0), 0.65);
    EXPECT_EQ(scene.session.trackManualEdits(),
              result(Status::done, "Candidate Preview target promotion applied."));
    EXPECT_EQ(scene.session.activeResolution()->values[2].valueSource,
              PreviewValueSource::manualEdit);
    EXPECT_EQ(scene.session.activeResolution()->values[0].valueSource,
              PreviewValueSource::candidate)
        << "edits of written targets are not promotions";

    bool asked = false;
    // The callback notes that it was asked and returns true in one expression. An empty callback
    // is accepted too, as the next call shows.
    EXPECT_EQ(scene.session.suspend([&] { return asked = true; }),
              result(Status::done, "Candidate Preview suspended for preparation."));
    EXPECT_TRUE(asked);
    // Target 2 goes back from the user's 0.9 to 0.4 although enter never wrote it: promotion made
    // it a previewed target with a value to restore.
    scene.expectProjectValues(0.2, 0.3, 0.4);
    EXPECT_EQ(scene.session.suspend({}),
              result(Status::done, "Candidate Preview is already suspended for preparation."));

    EXPECT_EQ(scene.session.reinstate(scene.environment(), scene.handBack),
              result(Status::done, "Candidate Preview active."));
    // Suspension keeps the live values, not the candidate's own: target 0 returns at 0.65 instead
    // of 0.7, and target 2 at the edited 0.9.
    scene.expectProjectValues(0.65, 0.8, 0.9);
    EXPECT_FALSE(scene.session.suspended());
    EXPECT_EQ(scene.session.reinstate(scene.environment(), scene.handBack),
              result(Status::done, "No suspended Candidate Preview requires restoration."));

    ASSERT_TRUE(scene.session.restore());
    // After being reinstated the preview still restores to the values from before the first entry,
    // so the edits do not leak into the project.
    scene.expectProjectValues(0.2, 0.3, 0.4);
}

TEST(CandidatePreviewSession, SuspensionSurvivesStaleBindingsAndEndsWithThePreparation) {
    PreviewScene scene;
    ASSERT_EQ(scene.enter().status, Status::done);
    ASSERT_EQ(scene.session.suspend({}).status, Status::done);
    const std::vector<CandidatePreparationTargetBinding> kept = scene.bindings;
    // One missing binding refuses the whole reinstatement before any write, and the suspension
    // stays in place for a later try.
    scene.bindings.erase(scene.bindings.begin());
    EXPECT_EQ(
        scene.session.reinstate(scene.environment(), scene.handBack),
        result(Status::refused, "Candidate Preview refused: exact target identity is stale."));
    EXPECT_TRUE(scene.session.suspended());
    scene.expectProjectValues(0.2, 0.3, 0.4);

    // A new batch was prepared: the old preview is remembered as restored, not live.
    EXPECT_TRUE(scene.session.preparationSucceeded(true));
    EXPECT_FALSE(scene.session.suspended());
    EXPECT_TRUE(scene.session.restoredForAudition());
    EXPECT_TRUE(scene.session.activeResolution());
    EXPECT_FALSE(scene.session.preparationSucceeded(true)) << "nothing suspended any more";
    EXPECT_TRUE(scene.session.preparationSucceeded(false));
    EXPECT_FALSE(scene.session.activeResolution());
}

TEST(CandidatePreviewSession, ProjectChangeStopsSuspensionAndPromotion) {
    PreviewScene scene;
    ASSERT_EQ(scene.enter().status, Status::done);
    scene.host.userMovesControl(scene.id(2), 0.9);
    scene.host.calls.clear();
    // The change strikes after the first value is read, so the edit of target 2 is seen in a
    // generation that no longer matches. The promotion is dropped and the target stays held.
    scene.host.afterNamedCall("getTargetValue", 1, [&] { ++scene.host.generation; });
    EXPECT_EQ(scene.session.trackManualEdits(),
              result(Status::recoveryRequired,
                     "Preview target promotion interrupted; restore the Preview in its source "
                     "project."));
    EXPECT_EQ(scene.session.activeResolution()->values[2].valueSource, PreviewValueSource::held);

    PreviewScene other;
    ASSERT_EQ(other.enter().status, Status::done);
    // With the log emptied, the count of writes further down covers the suspension alone and not
    // the entry before it.
    other.host.calls.clear();
    other.host.afterNamedCall("getTargetValue", 1,
                              [&] { other.host.switchToProject(LivePreviewScene::kOtherProject); });
    EXPECT_EQ(other.session.suspend({}),
              result(Status::recoveryRequired,
                     "Preview suspension interrupted; restore the Preview in its source project."));
    EXPECT_FALSE(other.session.suspended());
    EXPECT_EQ(other.host.callCount("setTargetValue"), 0u) << "nothing restored elsewhere";
    // A second try from the wrong project gives the same answer. The session stays live until its
    // source project is active again.
    EXPECT_EQ(other.session.suspend({}).status, Status::recoveryRequired);
    other.host.switchToProject(1);
    ASSERT_TRUE(other.session.restore());
    other.expectProjectValues(0.2, 0.3, 0.4);
}

TEST(CandidatePreviewSession, ReinstateInterruptedByAProjectSwitchKeepsTheSuspension) {
    PreviewScene scene;
    ASSERT_EQ(scene.enter().status, Status::done);
    ASSERT_EQ(scene.session.suspend({}).status, Status::done);
    scene.host.calls.clear();
    scene.host.afterNamedCall("setTargetValue", 1,
                              [&] { scene.host.switchToProject(LivePreviewScene::kOtherProject); });
    EXPECT_EQ(scene.session.reinstate(scene.environment(), scene.handBack),
              result(Status::recoveryRequired,
                     "Preview setup interrupted; recover the run in its source project."));
    EXPECT_TRUE(scene.session.suspended());
    // Suspended and live are both true in part here: target 0 has been written again and target 1
    // has not. The session has to keep both facts for the restore below to give the project its
    // values back.
    EXPECT_TRUE(scene.session.activeResolution()) << "the partly written preview stays known";
    EXPECT_EQ(scene.host.callCount("setTargetValue"), 1u);
    scene.host.switchToProject(1);
    // A direct restore is enough from this state; the suspension does not have to be completed
    // first.
    ASSERT_TRUE(scene.session.restore());
    scene.expectProjectValues(0.2, 0.3, 0.4);
}

TEST(CandidatePreviewSession, RestoresAndReleasesSingleTargets) {
    PreviewScene scene;
    // With no preview live, even a known target needs nothing, so the answer is done and not
    // refused.
    EXPECT_EQ(scene.session.restoreTargets({scene.id(0)}),
              result(Status::done, "No Candidate Preview target restoration required."));
    ASSERT_EQ(scene.enter().status, Status::done);

    EXPECT_EQ(scene.session.restoreTargets({scene.id(0), scene.id(2)}),
              result(Status::done, "Preview targets restored."));
    scene.expectProjectValues(0.2, 0.8, 0.4);
    EXPECT_FALSE(scene.written(2)) << "a held target is not previewed, so it is skipped";
    // A restored target stays on the list of previewed targets, so the count is still two, targets
    // 0 and 1. Only releasing a target takes it off.
    EXPECT_EQ(scene.session.liveApply().previewTargets().size(), 2u);

    EXPECT_EQ(scene.session.releaseTarget("unknown"),
              result(Status::refused, "Preview target release refused: target is stale."));
    EXPECT_EQ(scene.session.releaseTarget(scene.id(1)),
              result(Status::done, "Preview target released."));
    EXPECT_EQ(scene.value(1), 0.8) << "a released target keeps its live value";
    EXPECT_EQ(scene.session.activeResolution()->values.size(), 2u);
    // The full restore passes over the released target 1, which keeps 0.8, and puts target 0 at
    // 0.2, where it already was.
    ASSERT_TRUE(scene.session.restore());
    scene.expectProjectValues(0.2, 0.8, 0.4);

    // Releasing the last previewed target ends the preview.
    ASSERT_EQ(scene.enter().status, Status::done);
    // Target 2 is still held at this point, but a held target alone does not keep a preview alive:
    // releasing the two written ones ends it.
    ASSERT_EQ(scene.session.releaseTarget(scene.id(0)).status, Status::done);
    ASSERT_EQ(scene.session.releaseTarget(scene.id(1)).status, Status::done);
    EXPECT_FALSE(scene.session.liveApply().active());
    EXPECT_FALSE(scene.session.activeResolution());
}

TEST(CandidatePreviewSession, ReleaseInAnotherProjectIsIncomplete) {
    PreviewScene scene;
    scene.renderWithStage();
    ASSERT_EQ(scene.enter().status, Status::done);
    // One target is still previewed after this release, so the stage keeps the rendered gain of -2
    // dB. Only the last release puts the stage back.
    ASSERT_EQ(scene.session.releaseTarget(scene.id(0)).status, Status::done);
    scene.host.switchToProject(LivePreviewScene::kOtherProject);
    // This would be the last release, which has to return the stage to +1.5 dB as well. That must
    // happen in the source project, so the release stays incomplete.
    EXPECT_EQ(scene.session.releaseTarget(scene.id(1)),
              result(Status::recoveryRequired, "Preview target release remains incomplete."));
    scene.host.switchToProject(1);
    EXPECT_EQ(scene.stageGain(), -2.0) << "the stage was not touched from the other project";
    // The same release can be repeated after switching back, since the failed try left the target
    // on the list.
    ASSERT_EQ(scene.session.releaseTarget(scene.id(1)).status, Status::done);
    EXPECT_EQ(scene.stageGain(), 1.5);
    EXPECT_FALSE(scene.session.activeResolution());
    scene.expectProjectValues(0.7, 0.8, 0.4);
}

// A stale id anywhere in the list refuses the whole restoration before anything is written.
TEST(CandidatePreviewSession, StaleIdRefusesTargetRestorationBeforeAnyWrite) {
    PreviewScene scene;
    ASSERT_EQ(scene.enter().status, Status::done);
    scene.host.writes.clear();
    // The good id comes first in the list, so a session that checked and wrote target by target
    // would already have restored target 0.
    EXPECT_EQ(
        scene.session.restoreTargets({scene.id(0), "unknown"}),
        result(Status::refused, "Preview target restoration refused: target identity is stale."));
    EXPECT_TRUE(scene.host.writes.empty());
    scene.expectProjectValues(0.7, 0.8, 0.4);
}

TEST(CandidatePreviewSession, TargetRestorationThatDoesNotHoldIsRolledBack) {
    PreviewScene scene;
    ASSERT_EQ(scene.enter().status, Status::done);
    // The control accepts the write without an error but its value does not change. Only reading
    // the value back reveals this.
    scene.controls[0]->ignoresWrites = true; // the host takes the write late
    EXPECT_EQ(scene.session.restoreTargets({scene.id(1), scene.id(0)}),
              result(Status::recoveryRequired, "Preview target restore verification failed."));
    scene.expectProjectValues(0.7, 0.8, 0.4);
    // The last four writes are two restores and their two reversals. Target 1 did take its project
    // value of 0.3 and is set back to 0.8, so the preview is whole again and not half restored.
    const std::vector<fake::FakeWrite> tail(scene.host.writes.end() - 4, scene.host.writes.end());
    EXPECT_EQ(tail, (std::vector<fake::FakeWrite>{{1, scene.id(1), 0.3},
                                                  {1, scene.id(0), 0.2},
                                                  {1, scene.id(1), 0.8},
                                                  {1, scene.id(0), 0.7}}))
        << "both restores are undone, in order";

    scene.controls[0]->ignoresWrites = false;
    scene.host.calls.clear();
    // The switch follows the first read, before any target is written, so the restore stops with
    // no write made.
    scene.host.afterNamedCall("getTargetValue", 1,
                              [&] { scene.host.switchToProject(LivePreviewScene::kOtherProject); });
    EXPECT_EQ(scene.session.restoreTargets({scene.id(0)}),
              result(Status::recoveryRequired,
                     "Preview target restoration interrupted; restore the Preview in its source "
                     "project."));
    EXPECT_EQ(scene.host.callCount("setTargetValue"), 0u);
    scene.host.switchToProject(1);
    ASSERT_TRUE(scene.session.restore());
    scene.expectProjectValues(0.2, 0.3, 0.4);
}

TEST(CandidatePreviewSession, CommitKeepsTheLiveValuesOnceTheWinnerApplyWroteThem) {
    PreviewScene scene;
    // The policy is set while the target has no automation yet, so the preview starts without a
    // question. Confirmation is needed only at commit, once automation exists.
    scene.bindings[0].automationPolicy = AutomationTargetPolicy::replaceAutomation;
    ASSERT_EQ(scene.enter().status, Status::done);
    // The user adds writable automation to target 0 while the preview is live.
    scene.controls[0]->automated = true;
    scene.controls[0]->automationWriteCapability = 1;
    scene.host.writes.clear();
    // The argument says whether replacing automation has been confirmed. Without it the commit
    // carries no values, so there is nothing a caller could apply by mistake.
    const CandidatePreviewCommit unconfirmed = scene.session.prepareCommit(false);
    EXPECT_EQ(unconfirmed.status, Status::refused);
    EXPECT_EQ(unconfirmed.message, "Replace Target Automation requires confirmation.");
    EXPECT_TRUE(unconfirmed.values.empty());
    EXPECT_TRUE(scene.host.writes.empty());

    // The commit must take the value that is live now, so target 1 is expected at 0.85 and not at
    // the candidate's 0.8.
    scene.host.userMovesControl(scene.id(1), 0.85);
    const CandidatePreviewCommit commit = scene.session.prepareCommit(true);
    ASSERT_EQ(commit.status, Status::done) << commit.message;
    EXPECT_EQ(commit.message, "");
    // The commit is stamped with the generation it was read in, which lets finalizeCommit notice a
    // project event in between.
    EXPECT_EQ(commit.generation, scene.host.generation);
    // Target 2 is missing from the list: it was held, so the winner apply has nothing to write
    // there.
    EXPECT_EQ(commit.values,
              (std::vector<LiveCandidateValue>{
                  {scene.target(0), 0.7, AutomationTargetPolicy::replaceAutomation},
                  {scene.target(1), 0.85, AutomationTargetPolicy::excludeAutomated}}));

    // The first flag says that the values were applied, the second that a failed apply was rolled
    // back. Both failures keep the preview; the second flag decides between refused and recovery
    // required.
    EXPECT_EQ(scene.session.finalizeCommit(commit, {false, true}),
              result(Status::refused,
                     "Preview values were not fully applied; preview remains restorable."));
    EXPECT_EQ(scene.session.finalizeCommit(commit, {false, false}),
              result(Status::recoveryRequired,
                     "Preview values were not fully applied and target rollback is incomplete."));
    // A commit that was refused at preparation returns its own refusal, even when the flags report
    // full success.
    EXPECT_EQ(scene.session.finalizeCommit(unconfirmed, {true, true}),
              result(Status::refused, "Replace Target Automation requires confirmation."));
    // Finishing the commit ends the preview without restoring anything, so the live values become
    // the project's values.
    EXPECT_EQ(scene.session.finalizeCommit(commit, {true, true}), result(Status::done, ""));
    EXPECT_FALSE(scene.session.liveApply().active());
    EXPECT_FALSE(scene.session.activeResolution());
    scene.expectProjectValues(0.7, 0.85, 0.4);
    EXPECT_EQ(scene.session.prepareCommit(true).message, "No Candidate Preview is apply-ready.");
}

TEST(CandidatePreviewSession, CommitIsRefusedWhenTheProjectMoved) {
    PreviewScene scene;
    ASSERT_EQ(scene.enter().status, Status::done);
    const CandidatePreviewCommit commit = scene.session.prepareCommit(false);
    ASSERT_EQ(commit.status, Status::done);
    ++scene.host.generation; // a project lifecycle event between preparation and apply
    // The flags report success, but the generation differs from the one in the commit, so the
    // session stays live and can still be restored.
    EXPECT_EQ(scene.session.finalizeCommit(commit, {true, true}),
              result(Status::recoveryRequired,
                     "Preview commit interrupted; restore the Preview in its source project."));
    EXPECT_TRUE(scene.session.liveApply().active());

    PreviewScene other;
    ASSERT_EQ(other.enter().status, Status::done);
    other.host.calls.clear();
    other.host.afterNamedCall("getTargetValue", 1,
                              [&] { other.host.switchToProject(LivePreviewScene::kOtherProject); });
    const CandidatePreviewCommit interrupted = other.session.prepareCommit(true);
    EXPECT_EQ(interrupted.status, Status::recoveryRequired);
    EXPECT_EQ(interrupted.message,
              "Preview apply interrupted; restore the Preview in its source project.");
}

TEST(CandidatePreviewSession, StageHoldsTheRenderedGainWhileACandidateIsLive) {
    PreviewScene scene;
    scene.renderWithStage();
    ASSERT_EQ(scene.enter().status, Status::done);
    EXPECT_EQ(scene.stageGain(), -2.0);

    // Moved by hand: the commit puts the rendered gain back on the stage.
    scene.host.activeProject().normGainStages[0].state.gainDb = 0.0;
    ASSERT_EQ(scene.session.prepareCommit(false).status, Status::done);
    EXPECT_EQ(scene.stageGain(), -2.0);
    ASSERT_TRUE(scene.session.restore());
    // The restore returns to the gain from before the preview, 1.5, and not to the manual 0.0 or
    // the rendered -2.0.
    EXPECT_EQ(scene.stageGain(), 1.5);

    // Before was rendered without the candidate gain: its preview leaves the stage alone.
    PreviewOrigin origin;
    origin.kind = PreviewKind::before;
    scene.record.isBefore = true;
    scene.record.candidateId = 0;
    scene.host.calls.clear();
    // The empty hand-back is allowed; there is then no output to give back first.
    ASSERT_EQ(scene.session.enter(scene.resolution(origin), scene.environment(), {}).status,
              Status::done);
    // The stage is not even looked up, so a preview of Before cannot fail because of a missing or
    // duplicate stage.
    EXPECT_EQ(scene.host.callCount("discoverNormGainStage"), 0u);
    EXPECT_EQ(scene.host.callCount("setNormGainStageGainDb"), 0u);
    ASSERT_TRUE(scene.session.restore());
    EXPECT_EQ(scene.stageGain(), 1.5);
}

TEST(CandidatePreviewSession, CandidateGainRefusesUnsafeStages) {
    const std::string prefix = "Candidate Preview refused: ";
    struct Case {
        const char* name;
        std::function<void(PreviewScene&)> arrange;
        std::string message; // empty: the preview goes ahead
    };
    // The scene is first set up with a valid stage and gain, then each case spoils one condition.
    // An empty message marks the cases that must still go through.
    const std::vector<Case> cases = {
        {"rendered under another Level Target",
         [](PreviewScene& s) { s.auditionLevelMode = CandidateAppliedGainMode::lufsIRange; },
         "exact Candidate Applied Gain provenance is unavailable."},
        {"no gain", [](PreviewScene& s) { s.record.appliedGain.reset(); },
         "exact Candidate Applied Gain provenance is unavailable."},
        {"stage deleted", [](PreviewScene& s) { s.deleteStage(); },
         "the rendered candidate requires one Norm Gain Stage."},
        {"two stages", [](PreviewScene& s) { s.addStage().identity.fxGuid = "{SECOND}"; },
         "duplicate Norm Gain Stages prevent an exact live preview."},
        {"legacy stage",
         [](PreviewScene& s) { s.host.activeProject().normGainStages[0].state.legacy = true; },
         "replace legacy Norm Gain with Tonvik Norm Gain (Fixed)."},
        {"gain outside the stage's range",
         [](PreviewScene& s) { s.record.appliedGain->gainDb = -30.0; },
         "the prepared Norm Gain Stage or rendered gain is stale."},
        {"prepared stage replaced by another",
         [](PreviewScene& s) {
             // The stage is in place and in range, but its identity is no longer the one recorded
             // at preparation. Its gain must not be used for this candidate.
             s.host.activeProject().normGainStages[0].identity.fxGuid = "{NEW}";
         },
         "the prepared Norm Gain Stage or rendered gain is stale."},
        {"found stage used when none was prepared",
         [](PreviewScene& s) { s.preparedStage.reset(); }, ""},
        {"rendered without a Level Target and no stage",
         [](PreviewScene& s) {
             // Stage and level mode go together here: with the mode off on both sides there is no
             // gain to place, so the missing stage does not matter.
             s.deleteStage();
             s.auditionLevelMode = CandidateAppliedGainMode::off;
             s.record.appliedGainMode = CandidateAppliedGainMode::off;
         },
         ""},
    };
    for (const Case& c : cases) {
        PreviewScene scene;
        scene.renderWithStage();
        c.arrange(scene);
        const CandidatePreviewResult entered = scene.enter();
        if (c.message.empty()) {
            EXPECT_EQ(entered.status, Status::done) << c.name << ": " << entered.message;
            continue;
        }
        EXPECT_EQ(entered, result(Status::refused, prefix + c.message)) << c.name;
        EXPECT_TRUE(scene.host.writes.empty()) << c.name;
        // The gain is checked before the output is handed back, so a refusal leaves the output as
        // it was.
        EXPECT_EQ(scene.handBacks, 0) << c.name;
    }

    PreviewScene scene;
    scene.renderWithStage();
    // The generation changes right after the stage is looked up. The stage found may no longer be
    // the right one, so neither its gain nor a target is written.
    scene.host.afterNamedCall("discoverNormGainStage", 1, [&] { ++scene.host.generation; });
    EXPECT_EQ(scene.enter(),
              result(Status::recoveryRequired,
                     "Preview setup interrupted; recover the run in its source project."));
    EXPECT_TRUE(scene.host.writes.empty());
}

TEST(CandidatePreviewSession, ProjectSwitchAfterTheStageRestoreStopsEveryTargetWrite) {
    PreviewScene scene;
    scene.renderWithStage();
    ASSERT_EQ(scene.enter().status, Status::done);
    // The stage is restored before the targets. Switching just after it checks that the session
    // looks at the project again between the two steps.
    scene.host.afterNamedCall("restoreNormGainStageGainAfterTemporaryPreview", 1,
                              [&] { scene.host.switchToProject(LivePreviewScene::kOtherProject); });
    scene.host.writes.clear();
    EXPECT_FALSE(scene.session.restore());
    EXPECT_TRUE(scene.host.writes.empty());
    scene.host.switchToProject(1);
    // The second restore completes what the first began: the targets are still pending and the
    // stage is already back at its gain.
    ASSERT_TRUE(scene.session.restore());
    scene.expectProjectValues(0.2, 0.3, 0.4);
    EXPECT_EQ(scene.stageGain(), 1.5);
}

// A switch to a project whose controls and stage have the same identities, after any
// host call of a preview's life (enter with the stage, a single-target restore, suspension and
// reinstatement, the full restore): nothing reaches the other project, and back in the source
// project a restore gives every value and the stage's gain back.
TEST(CandidatePreviewSession, AProjectSwitchAfterAnyHostCallNeverWritesIntoTheOtherProject) {
    constexpr std::uint64_t kTwinProject = 3;
    // Results are ignored on purpose. After a switch most steps may refuse, and the point is what
    // they write, not what they answer.
    const auto life = [](PreviewScene& scene) {
        scene.enter();
        scene.session.restoreTargets({scene.id(0)});
        scene.session.suspend([] { return true; });
        scene.session.reinstate(scene.environment(), scene.handBack);
        scene.session.restore();
    };
    std::vector<std::string> calmCalls;
    {
        PreviewScene calm;
        calm.renderWithStage();
        // Calls made while setting up the scene are dropped, so the log holds just the calls of
        // the preview's life. The places for a switch are derived from this log.
        calm.host.calls.clear();
        life(calm);
        // An undisturbed run must end with nothing live; otherwise the log would not cover a
        // complete life.
        ASSERT_FALSE(calm.session.liveApply().active());
        calmCalls = calm.host.calls;
    }
    for (const fake::GroundMove& move : fake::groundMoves(calmCalls)) {
        // Moves that only raise the generation are skipped, since this test is about switching to
        // another project.
        if (move.raiseGeneration) {
            continue;
        }
        SCOPED_TRACE(move.label);
        PreviewScene scene;
        scene.renderWithStage();
        scene.host.addTwinProject(kTwinProject, "Copy");
        // The snapshot is taken before the preview starts. Because the twin has the same
        // identities, a write to the wrong project would succeed quietly, and only this comparison
        // and the write log would show it.
        const fake::FakeHostAdapter::ProjectValues twin = scene.host.projectValues(kTwinProject);
        scene.host.calls.clear();
        bool armed = true;
        fake::installGroundMove(scene.host, move, kTwinProject, armed);
        life(scene);
        // Turned off before the recovery below, which has to run without another switch.
        armed = false;
        EXPECT_EQ(scene.host.projectValues(kTwinProject), twin);
        for (const fake::FakeWrite& write : scene.host.writes) {
            EXPECT_EQ(write.project, 1u);
        }
        EXPECT_EQ(scene.host.operationDepth, 0);

        scene.host.switchToProject(1);
        // A switch may have left the preview suspended. It is reinstated first, and its result is
        // not checked; the restore that follows has to succeed in either case.
        if (scene.session.suspended()) {
            scene.session.reinstate(scene.environment(), scene.handBack);
        }
        EXPECT_TRUE(scene.session.restore());
        scene.expectProjectValues(0.2, 0.3, 0.4);
        EXPECT_EQ(scene.stageGain(), 1.5);
    }
}

// The user deleted the stage during the preview: the candidate's values still come out.
TEST(CandidatePreviewSession, DeletedStageLeavesOnlyTheStagePending) {
    PreviewScene scene;
    scene.renderWithStage();
    ASSERT_EQ(scene.enter().status, Status::done);
    scene.deleteStage();
    // The result is false because the stage is gone, yet the target values are restored all the
    // same. One missing part must not keep the candidate's values in the project.
    EXPECT_FALSE(scene.session.restore());
    scene.expectProjectValues(0.2, 0.3, 0.4);
    EXPECT_TRUE(scene.session.liveApply().normGainRestorePending());
    EXPECT_TRUE(scene.session.activeResolution()) << "still live: the restore is incomplete";
    // Suspension depends on a complete restore, so it cannot go ahead while the stage is pending.
    EXPECT_EQ(scene.session.suspend({}).status, Status::recoveryRequired);
}

} // namespace
} // namespace tonvik
