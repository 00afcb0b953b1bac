// Writing a recorded solo/mute fingerprint back: what is refused without a write, a write that
// fails half way and goes back or stays pending, and a pending restore kept to its project.

#include "ReaperScene.h"

#include "reaper/audition/ReaperAuditionTrack.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tonvik::test {
namespace {

class ReaperSoloMuteTest : public ReaperScene {
  protected:
    MediaTrack* vocal = host.addTrack(project, "Vocal");
    MediaTrack* drums = host.addTrack(project, "Drums");

    using Fingerprint = std::vector<RenderRelevantTrackMixState>;
    Fingerprint fingerprint() { return adapter->renderRelevantProjectStateFingerprint(); }
    // Writes straight into the simulated track and not through the REAPER API, so these changes do
    // not appear among the counted SetMediaTrackInfo_Value calls.
    void soloAndMute(MediaTrack* track, double solo, double mute) {
        track->info["I_SOLO"] = solo;
        track->info["B_MUTE"] = mute;
    }
};

TEST_F(ReaperSoloMuteTest, ARecordedFingerprintIsWrittenBackAndVerified) {
    soloAndMute(vocal, 2.0, 0.0);
    const Fingerprint recorded = fingerprint();
    soloAndMute(vocal, 0.0, 1.0);
    soloAndMute(drums, 1.0, 1.0);
    // Makes sure the project has really moved away from the recording; otherwise the restore below
    // would pass without writing anything.
    ASSERT_NE(fingerprint(), recorded);
    EXPECT_TRUE(adapter->canRestoreProjectSoloMute(recorded));
    EXPECT_TRUE(adapter->restoreProjectSoloMute(recorded));
    EXPECT_EQ(fingerprint(), recorded);
    EXPECT_FALSE(reaper().soloMuteRestorePending());
}

// While nothing edits the project only solo and mute are read again (automation may move a
// mute while the transport plays); what is answered is what a whole walk gives, which a fresh
// adapter makes.
TEST_F(ReaperSoloMuteTest, AFingerprintWhileNothingIsEditedIsWhatAWalkGives) {
    const auto walked = [&] {
        return makeReaperHostAdapter(api())->renderRelevantProjectStateFingerprint();
    };
    // This first fingerprint also lets the adapter learn the tracks. Without it the "nothing" step
    // would have to look them up and its call counts would not be 0.
    ASSERT_EQ(fingerprint(), walked());
    host.playState = 1;
    // Filled in by the step that adds the track and used by later ones, which is why the lambdas
    // capture it by reference.
    MediaTrack* added = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on each other and their order matters: the added track must exist before it
    // is muted, and drums must not be touched after the step that deletes it.
    const std::vector<Step> steps = {
        {"nothing", [] {}},
        {"a mute moved by automation", [&] { vocal->info["B_MUTE"] = 1.0; }},
        {"a solo moved without an edit", [&] { drums->info["I_SOLO"] = 1.0; }},
        {"the master muted", [&] { project->master->info["B_MUTE"] = 1.0; }},
        {"a solo no restore could write", [&] { drums->info["I_SOLO"] = 5.0; }},
        {"the solo back", [&] { drums->info["I_SOLO"] = 2.0; }},
        {"a track added", [&] { added = host.addTrack(project, "Bass"); }},
        {"the added track muted", [&] { added->info["B_MUTE"] = 1.0; }},
        {"an audition track added",
         [&] { host.addTrack(project, "Audition A")->strings[kAuditionRoleKey] = "A"; }},
        {"a track deleted", [&] { host.deleteTrack(drums); }},
        {"the track after it soloed", [&] { added->info["I_SOLO"] = 1.0; }},
    };
    for (const Step& step : steps) {
        step.change();
        // Taken after the change and read back before walked() runs, so the calls looked at are
        // those of this one fingerprint and not of the fresh adapter's walk.
        const std::size_t position = host.callLog().size();
        const Fingerprint now = fingerprint();
        const std::vector<std::string> calls = callsAfter(position);
        EXPECT_EQ(now, walked()) << step.what;
        // With no edit the tracks are already known, so neither the tracks nor their GUIDs are
        // asked for again.
        if (std::string(step.what) == "nothing") {
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetTrackGUID"), 0);
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetTrack"), 0);
        }
    }
}

TEST_F(ReaperSoloMuteTest, AFingerprintThatDoesNotFitTheProjectIsRefusedWritingNothing) {
    const Fingerprint recorded = fingerprint();
    // Changes a copy, so every case starts from the same recording and differs from it in one
    // respect.
    const auto withEntry = [&](const std::function<void(Fingerprint&)>& change) {
        Fingerprint changed = recorded;
        change(changed);
        return changed;
    };
    struct Case {
        const char* name;
        // A function and not a ready value, because some cases must change the project right
        // before they are tried. The case that adds a track stands last, since nothing removes
        // that track again.
        std::function<Fingerprint()> fingerprint;
    };
    const std::vector<Case> cases = {
        {"empty", [] { return Fingerprint{}; }},
        {"a track less", [&] { return withEntry([](Fingerprint& f) { f.pop_back(); }); }},
        {"another track", [&] { return withEntry([](Fingerprint& f) { f[1].key = "{other}"; }); }},
        {"a slot key",
         [&] {
             // With its GUID unreadable the track gets a key made from its slot. Such a
             // fingerprint is refused although it was taken from the project as it stands, since a
             // slot does not tell which track is meant. The loop makes the GUID readable again
             // afterwards.
             drums->guidReadable = false;
             return fingerprint();
         }},
        {"a solo REAPER cannot take",
         [&] { return withEntry([](Fingerprint& f) { f[0].solo = -1; }); }},
        {"a track added since", [&] {
             host.addTrack(project, "Bass");
             return recorded;
         }}};
    for (const Case& c : cases) {
        const Fingerprint target = c.fingerprint();
        // Counted after the fingerprint is built, because building it may itself edit the project.
        const int changes = project->changeCount;
        EXPECT_FALSE(adapter->canRestoreProjectSoloMute(target)) << c.name;
        EXPECT_FALSE(adapter->restoreProjectSoloMute(target)) << c.name;
        EXPECT_EQ(project->changeCount, changes) << c.name;
        EXPECT_EQ(host.callCount("SetMediaTrackInfo_Value"), 0) << c.name;
        drums->guidReadable = true;
    }
    host.removeFunction("SetMediaTrackInfo_Value");
    EXPECT_FALSE(adapter->canRestoreProjectSoloMute(recorded));
}

TEST_F(ReaperSoloMuteTest, AHalfFailedWriteGoesBackOrStaysPendingForItsProject) {
    soloAndMute(drums, 1.0, 0.0);
    const Fingerprint recorded = fingerprint();
    soloAndMute(drums, 0.0, 1.0);
    const Fingerprint before = fingerprint();

    // The second write fails: the first is undone.
    host.failCall("SetMediaTrackInfo_Value", 2);
    EXPECT_FALSE(adapter->restoreProjectSoloMute(recorded));
    EXPECT_EQ(fingerprint(), before);
    EXPECT_FALSE(reaper().soloMuteRestorePending());

    // The undo fails too: what was there before stays pending. Of the six writes of each pass,
    // the fourth of the first and the second of the undo fail.
    host.afterCall("SetMediaTrackInfo_Value", 3, [&] {
        // Both counts start here, after the third write. The fourth write is number 1 and fails;
        // the pass still goes on, so the fifth and sixth are 2 and 3. The undo then begins at 4,
        // and number 5 is its second write.
        host.failCall("SetMediaTrackInfo_Value", 1);
        host.failCall("SetMediaTrackInfo_Value", 5);
    });
    EXPECT_FALSE(adapter->restoreProjectSoloMute(recorded));
    EXPECT_TRUE(reaper().soloMuteRestorePending());

    // Another tab's pending restore is left alone until its project is active again.
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    MediaTrack* keys = host.addTrack(other, "Keys");
    soloAndMute(keys, 1.0, 1.0);
    host.selectProject(other);
    // The other project has a soloed and muted track, so a restore written to the wrong tab would
    // show in its change count.
    const int otherChanges = other->changeCount;
    EXPECT_FALSE(reaper().restorePendingSoloMute());
    EXPECT_EQ(other->changeCount, otherChanges);
    EXPECT_TRUE(reaper().soloMuteRestorePending());

    host.selectProject(project);
    EXPECT_TRUE(reaper().restorePendingSoloMute());
    // What was pending is the state from before the failed restore and not the recording that was
    // asked for.
    EXPECT_EQ(fingerprint(), before);
    EXPECT_FALSE(reaper().soloMuteRestorePending());
    EXPECT_TRUE(reaper().restorePendingSoloMute()) << "nothing pending";
}

TEST_F(ReaperSoloMuteTest, ASwitchDuringTheWriteLeavesTheRestPendingAndTheOtherTabUntouched) {
    const Fingerprint recorded = fingerprint();
    soloAndMute(vocal, 1.0, 1.0);
    const Fingerprint before = fingerprint();
    // The second project has a track of the same name, so finding tracks by name alone could write
    // into the wrong tab.
    ReaProject* twin = host.addProject("/Users/mix/Songs/Twin.rpp");
    host.addTrack(twin, "Vocal");
    const int twinChanges = twin->changeCount;
    // The switch comes right after the first write. The remaining writes and the undo would then
    // meet the twin as the active project, so the adapter has to stop and keep the state it found
    // as pending.
    host.switchProjectAfterCall("SetMediaTrackInfo_Value", 1, twin);
    EXPECT_FALSE(adapter->restoreProjectSoloMute(recorded));
    EXPECT_EQ(twin->changeCount, twinChanges);
    EXPECT_TRUE(reaper().soloMuteRestorePending());

    // A failed retry keeps the pending restore.
    host.selectProject(project);
    host.failCall("SetMediaTrackInfo_Value", 1);
    EXPECT_FALSE(reaper().restorePendingSoloMute());
    EXPECT_TRUE(reaper().soloMuteRestorePending());
    // The failure was set for a single call, so this second retry writes everything and brings
    // back the state from before the first attempt.
    EXPECT_TRUE(reaper().restorePendingSoloMute());
    EXPECT_EQ(fingerprint(), before);
}

} // namespace
} // namespace tonvik::test
