/*
 * Checks how a prepared or idle run answers changes made around it in the project: the Norm Gain
 * toggle, a project lifecycle change and an undo reload. The tables bring a fresh scene into a
 * state, send one notification and compare the message and recovery kind, and where it matters
 * also the host's call log. The log is cleared after the arrangement so that it holds only the
 * calls of the command under test. Vote histograms and adjust targets are planted as serialized
 * text in the active project, past the coordinator, which then has to load or reload them itself.
 */
#include "tests/run/TargetChangeFixtures.h"

#include "model/AdjustTargetText.h"
#include "model/VoteHistogramText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;

// The tests compare whole messages, so a change of wording in the coordinator has to be made here
// as well.
constexpr const char* kNormGainUnavailable =
    "Norm Gain Enable/Bypass is unavailable during active Listen output or Candidate Preview.";
constexpr const char* kExactlyOneStage = "Exactly one readable Tonvik Norm Gain Stage is required.";
constexpr const char* kAwaitsRestoration =
    "Project change awaits target or preset restoration in the source project.";
constexpr const char* kUndoBlocked =
    "Project Undo reload blocked until active restoration completes.";

// One refused toggle. The message is the one expected, and arrange is set in each row, so the loop
// calls it without a check.
struct ToggleCase {
    const char* name;
    std::function<void(PreparedRunScene&)> arrange;
    const char* message;
    bool guardOnly; // refused with no Norm Gain call at all
};

TEST(ListenRunCoordinatorProjectChanges, NormGainToggle) {
    // Only the first two rows prepare a run. The others leave it out, so their refusals come from
    // the stage or the host and not from run state.
    const std::vector<ToggleCase> cases = {
        {"audition output",
         [](PreparedRunScene& s) {
             s.prepare();
             s.beginAudition();
         },
         kNormGainUnavailable, true},
        {"Live Preview",
         [](PreparedRunScene& s) {
             s.prepare();
             s.enterLivePreview();
         },
         kNormGainUnavailable, true},
        {"two stages", [](PreparedRunScene& s) { s.addStage(); }, kExactlyOneStage, false},
        {"no stage", [](PreparedRunScene& s) { s.deleteStage(); }, kExactlyOneStage, false},
        {"unreadable stage",
         [](PreparedRunScene& s) { s.host.failing.insert("readNormGainStageState"); },
         "Norm Gain Enable/Bypass change failed.", false},
        {"refused write",
         [](PreparedRunScene& s) { s.host.failing.insert("setNormGainStageEnabled"); },
         "Norm Gain Enable/Bypass change failed.", false},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedRunScene scene;
        c.arrange(scene);
        // Read after the arrangement, because two rows add or delete a stage; the toggle must
        // leave whatever is there untouched.
        const std::vector<std::pair<double, bool>> stages =
            scene.host.projectValues(scene.kSourceProject).stages;
        scene.host.calls.clear();
        const ListenRunCommandResult result = scene.coordinator->toggleNormGainEnabled();
        EXPECT_EQ(result.status, ListenRunCommandStatus::rejected);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(scene.host.projectValues(scene.kSourceProject).stages, stages);
        if (c.guardOnly) {
            // The project identity is the first thing read, and neither stage call follows, so the
            // guard decides before the stage is looked at.
            EXPECT_EQ(scene.host.calls.front(), "currentProjectIdentity");
            EXPECT_EQ(scene.host.callCount("discoverNormGainStage"), 0u);
            EXPECT_EQ(scene.host.callCount("readNormGainStageState"), 0u);
        }
    }

    PreparedRunScene scene;
    scene.prepare();
    // The stage starts enabled: the first toggle gives false and the second true. Going both ways
    // shows a toggle and not a fixed write, and the prepared run survives it.
    for (const bool enabled : {false, true}) {
        EXPECT_EQ(scene.coordinator->toggleNormGainEnabled().message,
                  "Norm Gain Enable/Bypass changed.");
        EXPECT_EQ(scene.host.activeProject().normGainStages.at(0).state.enabled, enabled);
    }
    EXPECT_TRUE(scene.run().hasPreparedCandidates());
}

void storeHistograms(PreparedRunScene& scene) {
    // Goes straight into the project text, so the coordinator has nothing cached until it is first
    // asked for the histograms.
    scene.host.activeProject().storedHistogramsText =
        serializeVoteHistograms({{scene.id(0), {{0.05, 3, 1, 0, 0.11}, {0.95, 0, 2, 1, {}}}}});
}

// The panel has read the project's stored histograms; with a run, a vote then fails to store
// its own.
void fillHistogramCache(PreparedRunScene& scene) {
    // This call does the loading, so storeHistograms has to come first or there is nothing to
    // load.
    fixture::require(!scene.coordinator->adjustVoteHistograms().empty(), "nothing is loaded");
    if (scene.run().hasActiveMatch()) {
        // The failure is in place for this one vote only. It leaves the save-failed mark set,
        // which a project change must clear along with the cache.
        scene.host.failing.insert("saveVoteHistograms");
        scene.voteForSide(0);
        scene.host.failing.erase("saveVoteHistograms");
        fixture::require(scene.access().voteHistogramSaveFailed(), "the save does not fail");
    }
}

// True only when the entries, the project they belong to and the save-failed mark are all gone. A
// false result means at least one of them is left, not that all are.
bool histogramCacheDropped(PreparedRunScene& scene) {
    ListenRunCoordinatorTestAccess a = scene.access();
    return a.voteHistogramCache().empty() && !a.voteHistogramCacheProject() &&
           !a.voteHistogramSaveFailed();
}

TEST(ListenRunCoordinatorProjectChanges, ALifecycleChangeRestoresTheRunAndForgetsTheHistograms) {
    PreparedRunScene idle;
    storeHistograms(idle);
    fillHistogramCache(idle);
    // Both idle calls give the same message. The cache tells them apart: preparing for a change
    // keeps it, the lifecycle change drops it.
    EXPECT_EQ(idle.coordinator->prepareForProjectChange().message,
              "No Listen run restoration is required.");
    EXPECT_FALSE(histogramCacheDropped(idle));
    const ListenRunCommandResult idleChange = idle.coordinator->projectLifecycleChange(false);
    EXPECT_EQ(idleChange.status, ListenRunCommandStatus::applied);
    EXPECT_EQ(idleChange.message, "No Listen run restoration is required.");
    EXPECT_TRUE(histogramCacheDropped(idle));

    PreparedRunScene playing;
    storeHistograms(playing);
    playing.prepare();
    playing.beginAudition();
    fillHistogramCache(playing);
    // Without the media clear the run cannot be discarded, so the first change is blocked and the
    // histograms must stay with the retained run.
    playing.host.failing.insert("clearAuditionRenderMedia");
    const ListenRunCommandResult blocked = playing.coordinator->projectLifecycleChange(false);
    EXPECT_EQ(blocked.status, ListenRunCommandStatus::recovery);
    EXPECT_EQ(blocked.message, "Cancel Run could not clear render media; run retained.");
    EXPECT_FALSE(histogramCacheDropped(playing));
    // Empties the whole set of failures, after which the same notification succeeds and drops run
    // and cache together.
    playing.host.failing.clear();
    const ListenRunCommandResult restored = playing.coordinator->projectLifecycleChange(false);
    EXPECT_EQ(restored.status, ListenRunCommandStatus::applied);
    EXPECT_EQ(restored.message, "Listen run restored and discarded before project change.");
    EXPECT_FALSE(playing.run().hasPreparedCandidates());
    EXPECT_FALSE(playing.snapshot().outputActive);
    EXPECT_TRUE(histogramCacheDropped(playing));
}

// Whatever the run was doing, a change that awaits restoration ends in the same recovery kind,
// replacing a winner rollback already recorded and stopping a fade under way or armed.
TEST(ListenRunCoordinatorProjectChanges, AwaitingRestorationAlwaysLeavesKindFour) {
    const std::vector<std::pair<const char*, std::function<void(PreparedRunScene&)>>> cases = {
        {"no run", nullptr},
        {"a run with a pending winner rollback",
         [](PreparedRunScene& s) {
             s.prepare();
             s.leaveWinnerRollbackPending();
             fixture::require(s.snapshot().recoveryKind ==
                                  ListenRunRecoveryKind::winnerRollbackPending,
                              "no rollback kind");
         }},
        {"a run fading out",
         [](PreparedRunScene& s) {
             // The vote needs a playing audition to fade from, so playback comes first; the phase
             // is then checked, or the row could pass without any fade.
             s.playAudition(0.5);
             s.coordinator->voteCurrentCandidate(nullptr);
             fixture::require(s.snapshot().transitionPhase == ListenRunTransitionPhase::fadeOut,
                              "no fade-out");
         }},
        {"a run with its first fade-in armed",
         [](PreparedRunScene& s) {
             // No tick follows the resume, so the fade-in is armed but has not advanced.
             s.prepare();
             s.coordinator->resumeAudition();
         }},
    };
    for (const auto& [name, arrange] : cases) {
        SCOPED_TRACE(name);
        PreparedRunScene scene;
        // Serves twice: it decides whether to arrange, and it is the expected answer below, as the
        // notification must neither discard a run nor create one.
        const bool prepared = arrange != nullptr;
        if (prepared) {
            arrange(scene);
        }
        const ListenRunCommandResult result = scene.coordinator->projectLifecycleChange(true);
        EXPECT_EQ(result.status, ListenRunCommandStatus::recovery);
        EXPECT_EQ(result.message, kAwaitsRestoration);
        // The recovery phase is reported even in the row without a run.
        EXPECT_EQ(result.snapshot.phase, ListenRunPhase::recoveryPending);
        EXPECT_EQ(scene.snapshot().recoveryKind, ListenRunRecoveryKind::projectChangePending);
        EXPECT_EQ(scene.snapshot().recoverySafety, ListenRunSafety::restorationRequired);
        EXPECT_EQ(scene.snapshot().recoveryText, kAwaitsRestoration);
        EXPECT_FALSE(scene.coordinator->matchTransitionInProgress());
        EXPECT_EQ(scene.run().hasPreparedCandidates(), prepared);
    }
}

struct UndoCase {
    const char* name;
    std::function<void(PreparedRunScene&)> arrange;
    // Passed to the notification as the panel's own word that it is restoring; kind is the
    // recovery kind expected afterwards.
    bool restorationActive;
    ListenRunRecoveryKind kind;
};

TEST(ListenRunCoordinatorProjectChanges, AnUndoReloadWaitsForAnActiveRestoration) {
    // The first three rows pass false, so the coordinator has to find the live preview, output or
    // stale routing itself. The last has nothing of the kind and is blocked by the flag alone,
    // which gives it a different recovery kind.
    const std::vector<UndoCase> cases = {
        {"Live Preview", [](PreparedRunScene& s) { s.enterLivePreview(); }, false,
         ListenRunRecoveryKind::restoration},
        {"audition output", [](PreparedRunScene& s) { s.beginAudition(); }, false,
         ListenRunRecoveryKind::restoration},
        {"stale routing", [](PreparedRunScene& s) { s.host.audition.staleRecoveryRequired = true; },
         false, ListenRunRecoveryKind::restoration},
        {"the panel's own restoration", nullptr, true, ListenRunRecoveryKind::projectChangePending},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedRunScene scene;
        scene.prepare();
        if (c.arrange) {
            c.arrange(scene);
        }
        // A kind left by an earlier recovery is replaced.
        scene.leaveWinnerRollbackPending();
        ASSERT_EQ(scene.snapshot().recoveryKind, ListenRunRecoveryKind::winnerRollbackPending);
        scene.host.calls.clear();
        const ListenRunCommandResult result =
            scene.coordinator->projectUndoNotification(c.restorationActive);
        EXPECT_EQ(result.status, ListenRunCommandStatus::recovery);
        EXPECT_EQ(result.message, kUndoBlocked);
        EXPECT_EQ(scene.snapshot().recoveryKind, c.kind);
        // Blocked means the stored targets are not even read, so the run keeps the list it is
        // working with.
        EXPECT_EQ(scene.host.callCount("loadAdjustTargets"), 0u);
    }
}

TEST(ListenRunCoordinatorProjectChanges, AnUndoReloadOfASilentRunSynchronizesTheTargets) {
    fixture::TargetChangeScene scene;
    // A copy with the last target removed is stored in the project, as an undo would leave it,
    // while the coordinator still holds the full list.
    AdjustTargetList undone = scene.access().targets();
    undone.targets.pop_back();
    scene.host.activeProject().storedTargetsText = serializeAdjustTargets(undone);
    const std::vector<CandidateRecord> records = scene.access().committed().records;
    const ListenRunCommandResult result = scene.coordinator->projectUndoNotification(false);
    EXPECT_EQ(result.status, ListenRunCommandStatus::applied);
    EXPECT_EQ(result.message, "Target/search settings synchronized.");
    EXPECT_EQ(scene.access().targets(), undone);
    // The bindings must shrink with the list, one for each remaining target, while the candidate
    // records and the run stay as they were.
    EXPECT_EQ(scene.access().preparationBindings().size(), undone.targets.size());
    EXPECT_EQ(scene.access().committed().records, records);
    EXPECT_TRUE(scene.run().hasPreparedCandidates());
}

} // namespace
} // namespace tonvik
