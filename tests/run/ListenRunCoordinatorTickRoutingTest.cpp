// A fade tick, and the capture tick's routing check, read the project only when the host's change
// key moved since the last check passed; an edit between two checks is still found by the second.

#include "tests/run/ListenRunPreparationFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;

// A scene in the fade-out after a vote, one tick into it.
struct FadingScene : PreparedRunScene {
    // The first tick is spent here, so the tick a test makes follows a check that has already
    // passed. Voting needs the audition playing, and the fade needs the vote, so the three steps
    // keep this order.
    FadingScene() {
        playAudition(0.5);
        fixture::require(coordinator->voteCurrentCandidate(nullptr).message == "Next match...",
                         "the vote starts no fade");
        fixture::require(tick().message == "Next match...", "the fade does not run");
    }
    // Adds up the four host calls that read the project or the audition routing; the counts cannot
    // be negative, so a sum of 0 means none of them was made.
    std::size_t fullReads() const {
        return host.callCount("renderRelevantProjectStateFingerprint") +
               host.callCount("renderRelevantProjectContext") +
               host.callCount("auditionMuteAwaitingConfirmation") +
               host.callCount("auditionRoutingInvariantHolds");
    }
};

TEST(ListenRunCoordinatorTickRouting, ATickWhileNothingMovedReadsOnlyTheChangeKey) {
    FadingScene scene;
    // Drops the calls made while the scene was set up, so the counts below belong to a single
    // tick.
    scene.host.calls.clear();
    EXPECT_EQ(scene.tick().message, "Next match...");
    EXPECT_EQ(scene.fullReads(), 0U);
    EXPECT_EQ(scene.host.callCount("projectChangeKey"), 1U);

    // A host that cannot tell has the project read in full on every tick.
    scene.host.failing.insert("projectChangeKey");
    // The same scene goes on with nothing edited, so the failing change key alone accounts for the
    // full read on this tick.
    scene.host.calls.clear();
    EXPECT_EQ(scene.tick().message, "Next match...");
    EXPECT_EQ(scene.host.callCount("renderRelevantProjectContext"), 1U);
}

// A playing audition, no fade running, its routing checked once by the capture tick.
struct PlayingScene : PreparedRunScene {
    // The check made here has to pass before a test starts, because only a passed check lets the
    // next one rely on the change key.
    PlayingScene() {
        playAudition(0.5);
        fixture::require(check().status == ListenRunCommandStatus::applied,
                         "the routing check fails");
    }
    ListenRunCommandResult check() { return coordinator->validateAuditionRouting(); }
};

TEST(ListenRunCoordinatorTickRouting, ACaptureTickWhileNothingMovedReadsOnlyTheChangeKey) {
    PlayingScene scene;
    scene.host.calls.clear();
    EXPECT_EQ(scene.check().status, ListenRunCommandStatus::applied);
    EXPECT_EQ(scene.host.callCount("renderRelevantProjectContext") +
                  scene.host.callCount("auditionMuteAwaitingConfirmation"),
              0U);
    EXPECT_EQ(scene.host.callCount("projectChangeKey"), 1U);

    // Save Render checks in full.
    scene.host.calls.clear();
    // The result is ignored, as only the reads matter. They are expected at least once, leaving
    // the save free to check more often.
    scene.coordinator->saveCurrentAuditionRender();
    EXPECT_GE(scene.host.callCount("renderRelevantProjectContext"), 1U);
    EXPECT_GE(scene.host.callCount("auditionMuteAwaitingConfirmation"), 1U);
}

TEST(ListenRunCoordinatorTickRouting, AnEditBetweenTwoTicksIsFoundByTheSecond) {
    struct Edit {
        const char* name;
        // Takes the base scene, so the same edit can be made on a FadingScene and on a
        // PlayingScene.
        std::function<void(PreparedRunScene&)> make;
        ListenRunCommandStatus status;
        const char* message;
    };
    // The row without an edit is the control: it shows that a second tick passes by itself, so the
    // refusals in the other rows come from their edits.
    const std::vector<Edit> edits = {
        {"nothing", [](PreparedRunScene&) {}, ListenRunCommandStatus::applied, "Next match..."},
        {"a render-relevant edit",
         [](PreparedRunScene& s) { s.host.activeProject().editCount += 1; },
         ListenRunCommandStatus::rejected, "Project changed; comparison discarded."},
        {"a track soloed",
         [](PreparedRunScene& s) {
             // The solo is entered as a track mix state with editCount left alone, so this row
             // does not lean on the counter used by the row above.
             s.host.activeProject().trackMixStates.push_back({"{TRACK-PAD}", false, 1});
         },
         ListenRunCommandStatus::rejected, "Project changed; comparison discarded."},
        {"the audition routing broken",
         [](PreparedRunScene& s) { s.host.audition.routingInvariantHolds = false; },
         ListenRunCommandStatus::rejected, "Audition output changed; comparison discarded."},
        {"the audition muted by the host",
         [](PreparedRunScene& s) { s.host.audition.muteAwaitingConfirmation = true; },
         ListenRunCommandStatus::rejected, "Audition muted; confirm Unmute and retry."},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        FadingScene scene;
        // The edit lands after the tick in the scene's constructor, that is, between a passed
        // check and the next one.
        edit.make(scene);
        const ListenRunCommandResult result = scene.tick();
        EXPECT_EQ(result.status, edit.status);
        EXPECT_EQ(result.message, edit.message);

        SCOPED_TRACE("the capture tick's check");
        PlayingScene playing;
        edit.make(playing);
        const ListenRunCommandResult checked = playing.check();
        EXPECT_EQ(checked.status, edit.status);
        // With no fade running a passed check has nothing to tell, so the unedited row expects an
        // empty message here where the tick said "Next match...". Refusals carry the same text on
        // both paths.
        EXPECT_EQ(checked.message,
                  edit.status == ListenRunCommandStatus::applied ? "" : edit.message);
    }
}

} // namespace
} // namespace tonvik
