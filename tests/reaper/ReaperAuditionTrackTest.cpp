// The audition tracks: found by role, created and configured, given gains and one WAV each.

#include "reaper/audition/ReaperAuditionTrack.h"
#include "ReaperRenderScene.h"

namespace tonvik::test {
namespace {

using ReaperAuditionTrackTest = ReaperRenderScene;

// The role text has to match letter for letter: "a" and "A " (with a trailing space) both leave
// the track an ordinary one, so a search for side A comes back with a null track. Once two tracks
// carry the exact role, the lookup refuses to choose between them.
TEST_F(ReaperAuditionTrackTest, OnlyAnExactRoleMakesAnAuditionTrackAndTwoBlock) {
    MediaTrack* lower = host.addTrack(project, "lower");
    MediaTrack* spaced = host.addTrack(project, "spaced");
    lower->strings[kAuditionRoleKey] = "a";
    spaced->strings[kAuditionRoleKey] = "A ";
    EXPECT_FALSE(isAuditionTrack(api(), lower));
    EXPECT_FALSE(isAuditionTrack(api(), spaced));
    EXPECT_EQ(findAuditionTrack(api(), AuditionTrack::A, adapter.get()).track, nullptr);

    MediaTrack* first = host.addTrack(project, "one");
    first->strings[kAuditionRoleKey] = "A";
    EXPECT_EQ(findAuditionTrack(api(), AuditionTrack::A, adapter.get()).track, first);
    // With a second "A" on the project the lookup sets duplicate and hands out no track, not even
    // the first. Callers that build on it fail as well: ensuring side A returns null and setting
    // the gains returns false.
    host.addTrack(project, "two")->strings[kAuditionRoleKey] = "A";
    const AuditionTrackLookup twice = findAuditionTrack(api(), AuditionTrack::A, adapter.get());
    EXPECT_TRUE(twice.duplicate);
    EXPECT_EQ(twice.track, nullptr);
    EXPECT_EQ(ensureAuditionTrack(api(), AuditionTrack::A, adapter.get()), nullptr);
    // Four tracks are the two near misses plus the two tagged "A", so the refused ensure did not
    // add a fifth.
    EXPECT_EQ(project->tracks.size(), 4u);
    EXPECT_FALSE(setAuditionCandidateGains(api(), adapter.get(), ProbeCandidateSide::A, 1, 1, 1));
}

// Five tracks fill indices 0 to 4, so a track appended at the end must sit at index 5. Its name is
// only a label; the role string is what later lookups go by.
TEST_F(ReaperAuditionTrackTest, EnsuringBAmongFiveTracksAppendsTheConfiguredSixth) {
    for (int i = 0; i < 5; ++i) {
        host.addTrack(project, "Track");
    }
    MediaTrack* b = ensureAuditionTrack(api(), AuditionTrack::B, adapter.get());
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(project->tracks.size(), 6u);
    EXPECT_EQ(project->tracks[5], b);
    EXPECT_EQ(b->name, "__Tonvik Native Probe Audition B__");
    EXPECT_EQ(b->strings[kAuditionRoleKey], "B");
    // Zeros here hide the track from the track panel and the mixer, cut its send to the parent or
    // master, and keep it out of any folder structure.
    for (const char* key : {"B_SHOWINTCP", "B_SHOWINMIXER", "B_MAINSEND", "I_FOLDERDEPTH"}) {
        EXPECT_EQ(b->info[key], 0.0) << key;
    }
    // Found again, not added again; every ensure resets the volume.
    b->info["D_VOL"] = 0.25;
    // The volume was just set to 0.25 by hand. Getting the same pointer and 1.0 back shows that an
    // ensure on an existing track also configures it.
    EXPECT_EQ(ensureAuditionTrack(api(), AuditionTrack::B, adapter.get()), b);
    EXPECT_EQ(b->info["D_VOL"], 1.0);
    EXPECT_EQ(project->tracks.size(), 6u);
}

// A project switch or close at any step after the insertion leaves no empty track behind.
TEST_F(ReaperAuditionTrackTest, AMoveAfterTheInsertionTakesTheNewTrackOutAgain) {
    // Names the REAPER call, and which occurrence of it, after which the project moves away.
    struct Step {
        const char* function;
        int nth;
    };
    // The first pass only brings another project to the front; the second also closes the one the
    // track was inserted into.
    for (const bool close : {false, true}) {
        for (const Step step :
             {Step{"InsertTrackAtIndex", 1}, Step{"GetTrack", 1},
              Step{"GetSetMediaTrackInfo_String", 1}, Step{"GetSetMediaTrackInfo_String", 3}}) {
            // Each round gets its own pair of projects, so the track counts below start from one
            // and zero whatever earlier rounds did.
            ReaProject* home = host.addProject();
            host.selectProject(home);
            host.addTrack(home, "Vocal");
            ReaProject* other = host.addProject();
            host.selectProject(home);
            // The hook runs once the named call has done its work, so the code under test sees the
            // change at its very next step. The other project is selected before home is closed.
            host.afterCall(step.function, step.nth, [&, close] {
                host.selectProject(other);
                if (close) {
                    host.closeProject(home);
                }
            });
            EXPECT_EQ(ensureAuditionTrack(api(), AuditionTrack::A, adapter.get()), nullptr)
                << step.function << step.nth;
            // The hook is cleared before the next round, whose ensure must be hit only by its own
            // step.
            host.clearCallFaults();
            // After a close, home is no longer a project whose tracks may be read, so its count is
            // checked only when it stayed open. One track left means just "Vocal".
            if (!close) {
                EXPECT_EQ(home->tracks.size(), 1u) << step.function << " " << step.nth;
            }
            // The project now in front must not receive the audition track either.
            EXPECT_TRUE(other->tracks.empty());
        }
    }
}

// The side that is not chosen gets a volume of 0.0, not merely a small one, and the comparison is
// exact. The cases run in sequence on the same two tracks, so each must overwrite what the one
// before it left.
TEST_F(ReaperAuditionTrackTest, TheSilentSideIsExactlyZero) {
    MediaTrack* a = ensureAuditionTrack(api(), AuditionTrack::A, adapter.get());
    MediaTrack* b = ensureAuditionTrack(api(), AuditionTrack::B, adapter.get());
    struct Case {
        ProbeCandidateSide side;
        double scale, a, b;
    };
    // Side A has gain 0.5 and side B 2.0, each multiplied by the scale. In the last case B gets
    // 2.0 * 0.25 = 0.5 while A stays at 0.0.
    for (const Case& c :
         {Case{ProbeCandidateSide::A, 1.0, 0.5, 0.0}, Case{ProbeCandidateSide::B, 1.0, 0.0, 2.0},
          Case{ProbeCandidateSide::B, 0.25, 0.0, 0.5}}) {
        ASSERT_TRUE(setAuditionCandidateGains(api(), adapter.get(), c.side, 0.5, 2.0, c.scale));
        EXPECT_EQ(a->info["D_VOL"], c.a);
        EXPECT_EQ(b->info["D_VOL"], c.b);
    }
    // The last case left A silent and B at 0.5; both must be back at 1.0 so that no candidate gain
    // lingers on the tracks.
    EXPECT_TRUE(restoreAuditionTrackGainsToUnity(api(), adapter.get()));
    EXPECT_EQ(a->info["D_VOL"], 1.0);
    EXPECT_EQ(b->info["D_VOL"], 1.0);
}

// The conversion is 10^(dB/20), so -6 dB gives about 0.501187 and 0 dB exactly 1. An input of
// 400000 dB would overflow a double to infinity and -400000 dB would underflow to zero; both yield
// no value, as does NaN.
TEST_F(ReaperAuditionTrackTest, DecibelsToLinearGainsOnlyWhenUsable) {
    EXPECT_NEAR(*auditionGainDbToLinear(-6.0), 0.501187, 1e-6);
    EXPECT_EQ(auditionGainDbToLinear(0.0), 1.0);
    EXPECT_FALSE(auditionGainDbToLinear(400000.0));
    EXPECT_FALSE(auditionGainDbToLinear(-400000.0));
    EXPECT_FALSE(auditionGainDbToLinear(std::nan("")));
}

TEST_F(ReaperAuditionTrackTest, AWavReplacesTheTracksItemsAndABadFileLeavesNone) {
    MediaTrack* a = ensureAuditionTrack(api(), AuditionTrack::A, adapter.get());
    const std::string first = writeRender("first", sineSegments({{-20.0, 1.0}}));
    const std::string second = writeRender("second", sineSegments({{-20.0, 0.5}}));
    // The two numbers after the path are the item's position in seconds and the take's gain. The
    // second call uses other values for both, so an item left over from the first would show.
    ASSERT_TRUE(insertWavOnTrack(api(), a, first, 4.0, 0.5, adapter.get()));
    ASSERT_TRUE(insertWavOnTrack(api(), a, second, 2.0, 1.0, adapter.get()));
    ASSERT_EQ(a->items.size(), 1u);
    const MediaItem& item = *a->items[0];
    EXPECT_EQ(item.info.at("D_POSITION"), 2.0);
    // The length comes from the file: the second render lasts half a second.
    EXPECT_EQ(item.info.at("D_LENGTH"), 0.5);
    EXPECT_EQ(item.takes[0]->info.at("D_VOL"), 1.0);
    EXPECT_EQ(std::string(item.takes[0]->source->GetFileName()), second);

    EXPECT_FALSE(
        insertWavOnTrack(api(), a, (folder / "missing.wav").string(), 0, 1, adapter.get()));
    // The item from the second file is gone although nothing replaced it, so a failed insertion
    // does not leave the earlier audio on the track.
    EXPECT_TRUE(a->items.empty());
    EXPECT_FALSE(insertWavOnTrack(api(), a, second, 0.0, 0.0, adapter.get()));
    // A failure after the source is made destroys it (the leak check would see it otherwise).
    host.failCall("AddTakeToMediaItem");
    // The file is good and the gain usable, so the only thing to fail is making the take, at a
    // point where the source exists but no item owns it yet.
    EXPECT_FALSE(insertWavOnTrack(api(), a, second, 0.0, 1.0, adapter.get()));
    EXPECT_EQ(host.callCount("PCM_Source_Destroy"), 1);
}

} // namespace
} // namespace tonvik::test
