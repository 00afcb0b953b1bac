// The audition routing hand-off: applied and restored value for value, its record in the
// project winning over memory and surviving a reload, and the queries that stand on it.

#include "RoutingHandoffScene.h"
#include "reaper/NativeOperation.h"
#include "tests/support/RestoreCommandChecks.h"

#include <cmath>
#include <functional>

namespace tonvik::test {
namespace {

using ReaperRoutingHandoffTest = RoutingHandoffScene;

// Follows one hand-off there and back. While it is on, the two audition tracks hold the hardware
// outputs, soloed and cut off from the master, and the other tracks checked hold none; restoring
// empties both and gives the user's state back. Each half adds its own named undo point.
TEST_F(ReaperRoutingHandoffTest,
       ApplyGivesTheMastersOutputsToTheAuditionTracksAndRestoreGivesThemBack) {
    const std::size_t undoPoints = project->undoStates.size();
    ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
    MediaTrack* a = audition(AuditionTrack::A);
    MediaTrack* b = audition(AuditionTrack::B);
    for (MediaTrack* track : {a, b}) {
        EXPECT_EQ(outputs(track), (std::vector{left, right}));
        EXPECT_GT(track->info["I_SOLO"], 0.5);
        EXPECT_EQ(track->info["B_MAINSEND"], 0.0);
    }
    for (MediaTrack* track : {project->master, keys, click, pad}) {
        EXPECT_TRUE(outputs(track).empty());
    }
    // Both tracks are soloed at once, so volume decides which is heard: A starts at its gain and B
    // at 0. Selecting the other side later swaps these volumes.
    EXPECT_EQ(a->info["D_VOL"], gainA);
    EXPECT_EQ(b->info["D_VOL"], 0.0);
    EXPECT_EQ(project->timeSelectionStart, 3.0);
    EXPECT_EQ(project->loopEnd, 4.5);
    EXPECT_TRUE(project->repeat);
    EXPECT_EQ(host.cursorPosition, 3.0);
    EXPECT_TRUE(storedMarker(project));
    EXPECT_EQ(project->undoStates.size(), undoPoints + 1);
    EXPECT_EQ(project->undoStates.back().description,
              "Tonvik probe: apply audition routing handoff");
    EXPECT_TRUE(adapter->auditionRoutingHandoffActive());
    // The record is in the project, but it is not stale: this adapter made the hand-off and still
    // has it in memory. A fresh adapter over the same record answers true.
    EXPECT_FALSE(adapter->staleAuditionRecoveryRequired());
    EXPECT_TRUE(adapter->auditionRoutingInvariantHolds());
    EXPECT_FALSE(adapter->auditionTracksDisconnected());
    ASSERT_NE(reaper().auditionHandoffSnapshot(), nullptr);
    EXPECT_EQ(reaper().auditionHandoffProject(), project);

    ASSERT_TRUE(adapter->restoreAuditionRoutingHandoff());
    expectUserStateBack();
    for (MediaTrack* track : {a, b}) {
        EXPECT_TRUE(outputs(track).empty());
        EXPECT_EQ(track->info["I_SOLO"], 0.0);
    }
    EXPECT_EQ(project->undoStates.back().description,
              "Tonvik probe: restore audition routing handoff");
    EXPECT_FALSE(adapter->auditionRoutingHandoffActive());
    EXPECT_EQ(reaper().auditionHandoffSnapshot(), nullptr);
    EXPECT_TRUE(adapter->auditionTracksDisconnected());
    // The query needs both tracks to exist: with B deleted the answer is false, though A still has
    // no output.
    host.deleteTrack(b);
    EXPECT_FALSE(adapter->auditionTracksDisconnected());
}

TEST_F(ReaperRoutingHandoffTest, ApplyRefusesWithoutTouchingTheUsersRouting) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        ResolvedListenWindow window;
        std::function<void()> undo = [] {};
    };
    void* cursor = host.function("GetCursorPosition");
    ResolvedListenWindow other = window;
    other.truncatedByRenderCap = true;
    const std::vector<Case> cases = {
        {"no pair loaded", [&] { reaper().discardLoadedAuditionPairGains(); }, window},
        {"another window", [] {}, other},
        {"no cursor", [&] { host.removeFunction("GetCursorPosition"); }, window,
         [&] { host.restoreFunction("GetCursorPosition", cursor); }},
        {"a master without outputs", [&] { project->master->hardwareOutputs.clear(); }, window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Read after the arrange step, because one case empties the master itself; the comparison
        // is about what apply does.
        const auto masterOutputs = outputs(project->master);
        EXPECT_FALSE(adapter->applyAuditionRoutingHandoff(c.window));
        EXPECT_EQ(outputs(project->master), masterOutputs);
        EXPECT_EQ(outputs(click), std::vector{clickOut});
        EXPECT_EQ(storedMarker(project), std::nullopt);
        EXPECT_FALSE(adapter->auditionRoutingHandoffActive());
        c.undo();
    }
    // Only the audition tracks' own setup remains.
    MediaTrack* a = audition(AuditionTrack::A);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->info["B_SHOWINTCP"], 0.0);
    EXPECT_EQ(a->info["D_VOL"], 1.0);
}

TEST_F(ReaperRoutingHandoffTest, AStaleRecordRefusesApplyUntilRestoreClearsIt) {
    ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
    // REAPER quits during the audition: the next run knows only the project's record.
    adapter = makeReaperHostAdapter(api());
    // A pair is loaded again so that the refusal below comes from the record and not from a
    // missing pair; the same apply succeeds as soon as the restore has cleared it.
    loadPair(reaper());
    EXPECT_TRUE(adapter->staleAuditionRecoveryRequired());
    EXPECT_TRUE(adapter->auditionRoutingHandoffActive());
    EXPECT_FALSE(adapter->applyAuditionRoutingHandoff(window));
    EXPECT_TRUE(adapter->restoreAuditionRoutingHandoff());
    expectUserStateBack();
    EXPECT_FALSE(adapter->staleAuditionRecoveryRequired());
    EXPECT_TRUE(adapter->applyAuditionRoutingHandoff(window));
}

// A marker that cannot be read still records a hand-off never restored. Its bytes are kept
// under a key of its own and it stays the project's record: every restore answers the same
// failure, naming the kept copy, until the user has given the master its outputs back; then the
// restore disconnects the audition tracks and clears the record.
TEST_F(ReaperRoutingHandoffTest, ADamagedMarkerIsKeptAndRefusedUntilTheUserGivesTheOutputsBack) {
    const std::vector<std::pair<const char*, std::function<std::string(const std::string&)>>>
        damages = {
            {"cut after the master's block", cutAfterMastersBlock},
            {"cut after the routing header",
             [](const std::string& text) {
                 const std::string header = "routing_project_state_v1\n";
                 return text.substr(0, text.find(header) + header.size());
             }},
            {"a field damaged",
             [](const std::string& text) {
                 std::string damaged = text;
                 // Puts three tabs in place of the first character of the second line, so the
                 // marker keeps its length in lines but has one bad field.
                 damaged.replace(damaged.find('\n') + 1, 1, "\t\t\t");
                 return damaged;
             }},
            {"a newer version",
             [](const std::string& text) {
                 // The literal is 27 characters long and replaces the first 27, so everything
                 // behind it stays byte for byte as apply wrote it.
                 return "audition_routing_restore_v9" + text.substr(27);
             }},
        };
    const std::string notice =
        "The audition restore record could not be read; it is kept as " + keptMarkerKey + ".";
    for (const auto& [label, damage] : damages) {
        SCOPED_TRACE(label);
        arrangeUserState();
        adapter = makeReaperHostAdapter(api());
        loadPair(reaper());
        ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
        const std::string damaged = damage(*storedMarker(project));
        host.setProjectExtState(project, "Tonvik", kAuditionRestoreMarkerKey, damaged);
        // REAPER quits during the audition.
        adapter = makeReaperHostAdapter(api());
        loadPair(reaper());
        EXPECT_FALSE(adapter->applyAuditionRoutingHandoff(window));
        // Three rounds show that a refused restore changes nothing: the marker, the kept copy and
        // the empty outputs are the same after each, and the notice is given again each time.
        for (int attempt = 0; attempt < 3; ++attempt) {
            EXPECT_TRUE(adapter->staleAuditionRecoveryRequired());
            EXPECT_TRUE(adapter->auditionRoutingHandoffActive());
            EXPECT_FALSE(adapter->restoreAuditionRoutingHandoff());
            EXPECT_EQ(adapter->takeUnreadableRecordNotice(), notice);
            EXPECT_TRUE(outputs(project->master).empty());
            EXPECT_TRUE(outputs(click).empty());
            EXPECT_EQ(storedMarker(project), damaged);
            EXPECT_EQ(host.projectExtState(project, "Tonvik", keptMarkerKey.c_str()), damaged);
        }
        // Three failures over the same bytes make one copy, not three: a second numbered key must
        // not appear.
        EXPECT_FALSE(host.projectExtState(
            project, "Tonvik", (std::string(kAuditionRestoreMarkerKey) + "_unreadable_2").c_str()));
        giveOutputsBackByHand();
        // The marker is still unreadable here. What has changed is that the master has outputs,
        // and that lets the restore drop the record and clear the audition tracks' own outputs and
        // solo.
        ASSERT_TRUE(adapter->restoreAuditionRoutingHandoff());
        EXPECT_EQ(adapter->takeUnreadableRecordNotice(), notice);
        EXPECT_EQ(outputs(project->master), (std::vector{left, right}));
        EXPECT_EQ(outputs(click), std::vector{clickOut});
        for (MediaTrack* track : {audition(AuditionTrack::A), audition(AuditionTrack::B)}) {
            EXPECT_TRUE(outputs(track).empty());
            EXPECT_EQ(track->info["I_SOLO"], 0.0);
        }
        EXPECT_EQ(storedMarker(project), std::nullopt);
        EXPECT_FALSE(adapter->staleAuditionRecoveryRequired());
        // The copy outlives the record, so the bytes remain available after the restore. The test
        // empties the key itself, so the next damage is kept under the same name that the notice
        // gives.
        EXPECT_EQ(host.projectExtState(project, "Tonvik", keptMarkerKey.c_str()), damaged);
        host.setProjectExtState(project, "Tonvik", keptMarkerKey.c_str(), "");
    }
}

// With the hand-off still in memory the outputs come back from it (the timeline, which only
// the marker held, stays), and the damaged marker's bytes are kept before it is cleared.
TEST_F(ReaperRoutingHandoffTest, ADamagedMarkerBesideTheHandoffInMemoryIsKeptBeforeItIsCleared) {
    ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
    const std::string damaged = cutAfterMastersBlock(*storedMarker(project));
    host.setProjectExtState(project, "Tonvik", kAuditionRestoreMarkerKey, damaged);
    ASSERT_TRUE(adapter->restoreAuditionRoutingHandoff());
    EXPECT_EQ(outputs(project->master), (std::vector{left, right}));
    EXPECT_EQ(outputs(click), std::vector{clickOut});
    EXPECT_EQ(storedMarker(project), std::nullopt);
    EXPECT_EQ(host.projectExtState(project, "Tonvik", keptMarkerKey.c_str()), damaged);
    EXPECT_EQ(adapter->takeUnreadableRecordNotice(),
              "The audition restore record could not be read; it is kept as " + keptMarkerKey +
                  ".");
}

// Through the run engine: every Cancel, Stop and output recovery over the kept marker answers as
// the first did, and none says the run was cancelled while the outputs are missing.
TEST_F(ReaperRoutingHandoffTest, EveryCancelStopOrRecoveryOverADamagedMarkerAnswersAsTheFirst) {
    ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
    host.setProjectExtState(project, "Tonvik", kAuditionRestoreMarkerKey,
                            cutAfterMastersBlock(*storedMarker(project)));
    // A new adapter has no hand-off in memory, so the cut marker is all the coordinator's commands
    // can go by. With the old adapter a restore would succeed, as its memory holds the routing.
    adapter = makeReaperHostAdapter(api());
    ListenRunCoordinator coordinator(*adapter);
    const std::string notice =
        "The audition restore record could not be read; it is kept as " + keptMarkerKey + ".";
    for (int attempt = 0; attempt < 2; ++attempt) {
        expectRestoreCommandsRefused(coordinator, notice);
        EXPECT_TRUE(outputs(project->master).empty());
        EXPECT_TRUE(outputs(click).empty());
    }
    giveOutputsBackByHand();
    // With the outputs given back by hand, the cancel can finish. The notice is joined to its
    // message, so the user still hears of the kept copy; the next cancel finds nothing left to do.
    const ListenRunCommandResult cancelled = coordinator.cancelRun();
    EXPECT_EQ(cancelled.status, ListenRunCommandStatus::applied);
    EXPECT_EQ(cancelled.message, "Listen run cancelled. " + notice);
    EXPECT_EQ(coordinator.cancelRun().message, "No comparison is active.");
    EXPECT_EQ(storedMarker(project), std::nullopt);
}

// No output is taken before the project holds a marker that names it: a marker the project
// keeps only in part refuses the hand-off with every output in place and no record left.
TEST_F(ReaperRoutingHandoffTest, AMarkerTheProjectHoldsOnlyInPartRefusesTheHandoff) {
    // The hook cuts the marker right after the first write, before apply goes on. Apply must
    // therefore read back what the project holds before it removes an output; otherwise the
    // outputs would be gone with only a cut record in the project.
    host.afterCall("SetProjExtState", 1, [&] {
        host.setProjectExtState(project, "Tonvik", kAuditionRestoreMarkerKey,
                                cutAfterMastersBlock(*storedMarker(project)));
    });
    EXPECT_FALSE(adapter->applyAuditionRoutingHandoff(window));
    EXPECT_EQ(outputs(project->master), (std::vector{left, right}));
    EXPECT_EQ(outputs(click), std::vector{clickOut});
    EXPECT_EQ(storedMarker(project), std::nullopt);
    EXPECT_FALSE(adapter->auditionRoutingHandoffActive());
    EXPECT_TRUE(adapter->applyAuditionRoutingHandoff(window));
}

// A record of some 600 tracks is longer than 32 KiB. After a reload it must still be seen:
// otherwise nothing offers the restore, and an apply, once the user has given the master an
// output again, overwrites the only copy of the user's outputs.
TEST_F(ReaperRoutingHandoffTest, AHandoffOfSixHundredTracksIsRestoredAfterAReload) {
    std::vector<MediaTrack*> many;
    for (int i = 0; i < 600; ++i) {
        many.push_back(host.addTrack(project, "Stem"));
        setOutputValues(many.back()->hardwareOutputs.emplace_back(), hardwareOutput(0.5, 4));
    }
    loadPair(reaper());
    ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
    // Guards the test itself: with a shorter record, the reload below would prove nothing about
    // long ones.
    ASSERT_GT(storedMarker(project)->size(), 32767u);

    // The reloaded project has new track objects, so pointers taken before, such as click and
    // those in many, must not be used; the checks below go through project->tracks.
    project = host.openProject(host.saveProject(project), project);
    adapter = makeReaperHostAdapter(api());
    EXPECT_TRUE(adapter->staleAuditionRecoveryRequired());
    // An empty master would make apply refuse for that reason alone. With an output and a loaded
    // pair, the record is what is left to stop it.
    host.addHardwareOutput(project->master, "Out 1/2");
    loadPair(reaper());
    const std::string record = *storedMarker(project);
    EXPECT_FALSE(adapter->applyAuditionRoutingHandoff(window));
    EXPECT_TRUE(storedMarker(project) == record) << "the record was overwritten";

    ASSERT_TRUE(adapter->restoreAuditionRoutingHandoff());
    // The output added by hand is replaced, not joined: the master ends with exactly its recorded
    // two.
    EXPECT_EQ(outputs(project->master), (std::vector{left, right}));
    EXPECT_EQ(outputs(project->tracks[1]), std::vector{clickOut});
    EXPECT_EQ(outputs(project->tracks.back()), std::vector{hardwareOutput(0.5, 4)});
    EXPECT_EQ(storedMarker(project), std::nullopt);
}

TEST_F(ReaperRoutingHandoffTest, TheRecordInTheProjectWinsOverMemory) {
    ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
    {
        const NativeOperation operation(api(), adapter.get());
        AuditionRoutingRestoreMarker marker = *loadAuditionRoutingRestoreMarker(operation);
        // routing[0] is the master's entry. The record now says right only and a cursor at 9.25,
        // while the adapter's memory still has left and right, so the result shows which source
        // the restore used.
        marker.routing[0].hardwareOutputs = {right};
        marker.editCursor = 9.25;
        ASSERT_TRUE(saveAuditionRoutingRestoreMarker(operation, marker));
    }
    ASSERT_TRUE(adapter->restoreAuditionRoutingHandoff());
    EXPECT_EQ(outputs(project->master), std::vector{right});
    EXPECT_EQ(host.cursorPosition, 9.25);
}

TEST_F(ReaperRoutingHandoffTest, ARoutingAlreadyBackAddsNoUndoPoint) {
    ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
    // The user undoes the hand-off's routing by hand; the timeline stays handed off.
    const NativeOperation operation(api(), adapter.get());
    const AuditionRoutingRestoreMarker marker = *loadAuditionRoutingRestoreMarker(operation);
    // Computes the routing to set from the marker and the live state, then applies it, so that the
    // later restore finds no routing to change.
    ASSERT_TRUE(applyLiveRoutingState(
        operation, routingSnapshotOf(marker).restore(*snapshotLiveRouting(operation)), false));
    // Counted only now, so an undo point added by the manual step does not matter. The restore
    // puts the timeline back without adding one.
    const std::size_t undoPoints = project->undoStates.size();
    ASSERT_TRUE(adapter->restoreAuditionRoutingHandoff());
    EXPECT_EQ(project->undoStates.size(), undoPoints);
    expectUserStateBack();
}

TEST_F(ReaperRoutingHandoffTest, AnotherTabRefusesTheRestoreUntilTheUserComesBack) {
    ReaProject* twin = host.addProject("/Users/mix/Songs/Twin.rpp");
    host.addHardwareOutput(twin->master, "Out 1/2");
    ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
    host.selectProject(twin);
    const int twinChanges = twin->changeCount;
    // Memory keeps the hand-off active whichever tab is in front, but the restore and the choice
    // of a side refuse here. Refusing leaves the first project handed off, its master still empty,
    // until its tab is selected again.
    EXPECT_TRUE(adapter->auditionRoutingHandoffActive());
    EXPECT_FALSE(adapter->staleAuditionRecoveryRequired());
    EXPECT_FALSE(adapter->auditionRoutingInvariantHolds());
    EXPECT_FALSE(adapter->restoreAuditionRoutingHandoff());
    EXPECT_FALSE(adapter->selectAuditionCandidate(ProbeCandidateSide::B));
    EXPECT_EQ(twin->changeCount, twinChanges);
    EXPECT_EQ(twin->master->hardwareOutputs.size(), 1u);
    EXPECT_TRUE(outputs(project->master).empty());
    host.selectProject(project);
    ASSERT_TRUE(adapter->restoreAuditionRoutingHandoff());
    expectUserStateBack();
}

TEST_F(ReaperRoutingHandoffTest, SelectingASideHoldsOnlyWhileTheHandoffRoutingDoes) {
    EXPECT_FALSE(adapter->selectAuditionCandidate(ProbeCandidateSide::B));
    ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
    MediaTrack* a = audition(AuditionTrack::A);
    MediaTrack* b = audition(AuditionTrack::B);
    // Moves the loop off the window, to show that preparing the start sets it again: 0.0 goes back
    // to 3.0.
    project->loopStart = 0.0;
    ASSERT_TRUE(adapter->prepareAuditionTransportStart(ProbeCandidateSide::B, window));
    EXPECT_EQ(a->info["D_VOL"], 0.0);
    EXPECT_EQ(b->info["D_VOL"], gainB);
    EXPECT_EQ(project->loopStart, 3.0);

    // The user takes an output away from A: the project gets its own outputs back.
    a->hardwareOutputs.pop_back();
    EXPECT_FALSE(adapter->selectAuditionCandidate(ProbeCandidateSide::A));
    expectUserStateBack();
    EXPECT_FALSE(adapter->auditionRoutingHandoffActive());
}

TEST_F(ReaperRoutingHandoffTest, AMutedAuditionTrackAwaitsConfirmationWhileItStaysHidden) {
    EXPECT_FALSE(adapter->auditionMuteAwaitingConfirmation());
    ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
    MediaTrack* b = audition(AuditionTrack::B);
    EXPECT_FALSE(adapter->auditionMuteAwaitingConfirmation());
    b->info["B_MUTE"] = 1.0;
    EXPECT_TRUE(adapter->auditionMuteAwaitingConfirmation());
    // Losing the solo as well breaks the routing check, but the mute still awaits an answer. The
    // two queries are separate, so a caller must not take one for the other.
    b->info["I_SOLO"] = 0.0;
    EXPECT_TRUE(adapter->auditionMuteAwaitingConfirmation());
    EXPECT_FALSE(adapter->auditionRoutingInvariantHolds());
    // Showing the track in the mixer ends the wait for confirmation although it is still muted:
    // the mute counts only while the track is hidden.
    b->info["B_SHOWINMIXER"] = 1.0;
    EXPECT_FALSE(adapter->auditionMuteAwaitingConfirmation());
    b->info["B_SHOWINMIXER"] = 0.0;
    b->info["I_SOLO"] = 1.0;
    b->info["B_MUTE"] = 0.0;
    EXPECT_FALSE(adapter->auditionMuteAwaitingConfirmation());
    EXPECT_TRUE(adapter->auditionRoutingInvariantHolds());
}

TEST_F(ReaperRoutingHandoffTest, TheGainScaleIsTakenOnlyDuringAHandoffAndWithinZeroToOne) {
    EXPECT_FALSE(adapter->setAuditionCandidateGainScale(ProbeCandidateSide::B, 1.0));
    ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
    MediaTrack* b = audition(AuditionTrack::B);
    struct Case {
        double scale;
        bool accepted;
        double volume; // of B afterwards
    };
    // The order matters: the cases share one hand-off, and a refused scale must leave the volume
    // of the last accepted one, here gainB * 0.25. The scale applies to the gain and not to the
    // present volume: after 0.0, a scale of 1.0 gives gainB again. Negative zero counts as zero,
    // while NaN and 1.000001 are refused.
    for (const Case c :
         {Case{-0.0, true, 0.0}, Case{1.0, true, gainB}, Case{0.25, true, gainB * 0.25},
          Case{1.000001, false, gainB * 0.25}, Case{-0.5, false, gainB * 0.25},
          Case{std::nan(""), false, gainB * 0.25}}) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(adapter->setAuditionCandidateGainScale(ProbeCandidateSide::B, c.scale),
                  c.accepted);
        EXPECT_EQ(b->info["D_VOL"], c.volume);
    }
}

} // namespace
} // namespace tonvik::test
