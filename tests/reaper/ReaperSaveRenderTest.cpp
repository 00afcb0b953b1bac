// Save Render: the retained render copied into the project's folder under the first free
// name and put on a new muted track with the master's outputs, or nothing at all.

#include "ReaperRenderScene.h"
#include "RoutingFixtures.h"
#include "reaper/routing/ReaperRoutingLive.h"

#include <cmath>
#include <fstream>
#include <map>

namespace tonvik::test {
namespace {

namespace fs = std::filesystem;

// Sets up a project folder on disk, one ordinary track, one master output and a render retained
// under handle 7. The tests save that render through the adapter and then compare the project, the
// folder and the undo list.
class ReaperSaveRenderTest : public ReaperRenderScene {
  protected:
    fs::path songs = fs::path(host.resourcePath()) / "Songs";
    std::string heard = writeRender("7", sineSegments({{-20.0, 0.5}}));
    const HardwareOutputSend out = hardwareOutput(0.7, 0);
    static constexpr std::uint64_t kHandle = 7;

    void SetUp() override {
        fs::create_directories(songs);
        project->path = (songs / "Ballad.rpp").string();
        host.addTrack(project, "Vocal");
        setOutputValues(project->master->hardwareOutputs.emplace_back(), out);
        retain();
    }

    // Replaces the whole window and list of auditions, so a test can call it again to undo a case
    // that emptied or changed them.
    void retain() {
        RetainedAuditionMedia& media = reaper().retainedAuditionMedia();
        media.window = ResolvedListenWindow{.start = 2.5, .end = 3.0};
        media.auditions = {{kHandle, {heard, {6.0, true}}}};
    }

    // The order of a directory listing is not defined, so comparing the result with a fixed list
    // works only while at most one file is expected.
    std::vector<fs::path> savedFiles() const {
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(songs)) {
            files.push_back(entry.path().filename());
        }
        return files;
    }
};

TEST_F(ReaperSaveRenderTest, TheRenderTakesTheFirstFreeNameOnANewMutedTrack) {
    // The file blocks number 1 and the track name blocks number 2, so a name must be free in both
    // places and the save arrives at 3.
    std::ofstream(songs / "Saved render #1.wav") << "taken";
    host.addTrack(project, "Saved render #2");
    const std::size_t undoPoints = project->undoStates.size();
    EXPECT_EQ(adapter->saveCandidateAuditionRender(kHandle), "Saved render #3");

    ASSERT_EQ(project->tracks.size(), 3u);
    MediaTrack* track = project->tracks.back();
    EXPECT_EQ(track->name, "Saved render #3");
    EXPECT_EQ(track->info["B_MUTE"], 1.0);
    EXPECT_EQ(track->info["B_SHOWINTCP"], 1.0);
    EXPECT_EQ(track->info["B_SHOWINMIXER"], 1.0);
    // With the main send off, the track reaches the hardware only through its own copy of the
    // master's output and is not heard a second time through the master.
    EXPECT_EQ(track->info["B_MAINSEND"], 0.0);
    EXPECT_EQ(readHardwareOutputs(api(), track, nullptr), std::vector{out});
    ASSERT_EQ(track->items.size(), 1u);
    // The item starts where the retained window starts.
    EXPECT_EQ(track->items[0]->info["D_POSITION"], 2.5);
    MediaItem_Take& take = *track->items[0]->takes[0];
    // The retained gain of 6 dB becomes a factor of 10^(6/20), about 1.995.
    EXPECT_NEAR(take.info["D_VOL"], 1.995, 0.001);
    const fs::path copy = songs / "Saved render #3.wav";
    // The take must play the copy in the project's folder, while the retained file stays where it
    // was.
    EXPECT_EQ(take.source->GetFileName(), copy.string());
    EXPECT_EQ(fs::file_size(copy), fs::file_size(heard));
    EXPECT_TRUE(fs::exists(heard));
    EXPECT_EQ(project->undoStates.size(), undoPoints + 1);
    EXPECT_EQ(project->undoStates.back().description, "Tonvik: Save Render");
}

TEST_F(ReaperSaveRenderTest, AMasterWithoutOutputsStillSaves) {
    project->master->hardwareOutputs.clear();
    EXPECT_EQ(adapter->saveCandidateAuditionRender(kHandle), "Saved render #1");
    EXPECT_TRUE(project->tracks.back()->hardwareOutputs.empty());
}

TEST_F(ReaperSaveRenderTest, WithoutAProjectFolderOrARetainedRenderNothingIsSaved) {
    // This file serves twice: as the path that is no folder, and as the only entry expected in the
    // folder after each case.
    std::ofstream(songs / "notes.txt") << "not a folder";
    // The deleted render must come last, because retain does not write the file again. The gain of
    // 4.0e5 dB would be a factor of 10^20000, far beyond the largest double of about 1.8e308.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"unsaved project", [&] { project->path.clear(); }},
        // REAPER may name its default media folder for an unsaved project.
        {"unsaved project with a media folder",
         [&] {
             project->path.clear();
             host.readings.projectPathIsRecordingFolder = true;
             fs::create_directories(fs::path(host.resourcePath()) /
                                    standin::kStandinDefaultMediaFolder);
         }},
        {"a file for a folder", [&] { project->projectFolder = (songs / "notes.txt").string(); }},
        {"a folder that is gone", [&] { project->projectFolder = (songs / "gone").string(); }},
        {"unknown handle", [&] { reaper().retainedAuditionMedia().auditions.clear(); }},
        {"gain that overflows",
         [&] { reaper().retainedAuditionMedia().auditions[kHandle].gain.gainDb = 4.0e5; }},
        {"render deleted", [&] { fs::remove(heard); }},
    };
    for (const auto& [name, arrange] : cases) {
        SCOPED_TRACE(name);
        // Everything a case may have changed is put back first, so each one fails for its own
        // reason.
        project->path = (songs / "Ballad.rpp").string();
        project->projectFolder.reset();
        host.readings.projectPathIsRecordingFolder = false;
        retain();
        arrange();
        EXPECT_EQ(adapter->saveCandidateAuditionRender(kHandle), std::nullopt);
        EXPECT_EQ(project->tracks.size(), 1u);
        EXPECT_EQ(savedFiles(), std::vector<fs::path>{"notes.txt"});
    }
}

// Any call that fails while the track is made takes the track and the copy away again.
TEST_F(ReaperSaveRenderTest, AProjectClosedAsTheUndoBlockOpensGetsNoTrack) {
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    // The project goes away after the checks made before the block, so the save must notice this
    // before it touches a track. From here on the test looks only at the other project, as its
    // pointer to the first is no longer valid.
    host.afterCall("Undo_BeginBlock2", 1, [&] { host.closeProject(project); });
    EXPECT_EQ(adapter->saveCandidateAuditionRender(kHandle), std::nullopt);
    EXPECT_TRUE(other->tracks.empty());
    EXPECT_FALSE(fs::exists(songs / "Saved render #1.wav"));
    EXPECT_EQ(host.closedProjectUses(), 0);
}

TEST_F(ReaperSaveRenderTest, AFailureWhileTheTrackIsMadeLeavesNeitherTrackNorCopy) {
    // A clean run records which calls a save makes; each one made inside the undo block is then
    // failed in turn in a new run.
    const std::size_t start = host.callLog().size();
    ASSERT_TRUE(adapter->saveCandidateAuditionRender(kHandle));
    const std::vector<std::string> calls = callsAfter(start);
    const auto reset = [&] {
        host.deleteTrack(project->tracks.back());
        fs::remove(songs / "Saved render #1.wav");
    };
    reset();
    // Counts each function separately, because a failure is set by name and occurrence. Calls
    // before the block must be counted too, or the numbers would not match those of a new run.
    std::map<std::string, int> seen;
    bool creating = false;
    for (const std::string& function : calls) {
        const int nth = ++seen[function];
        // Turns true at Undo_BeginBlock2 and false at Undo_EndBlock2, so only the calls between
        // the two are failed.
        creating = (creating || function == "Undo_BeginBlock2") && function != "Undo_EndBlock2";
        if (!creating || function == "Undo_BeginBlock2") {
            continue;
        }
        SCOPED_TRACE(function + " " + std::to_string(nth));
        host.failCall(function, nth);
        const std::optional<std::string> saved = adapter->saveCandidateAuditionRender(kHandle);
        const bool copied = fs::exists(songs / "Saved render #1.wav");
        // Track and copy must agree with the answer: two tracks and a file after a save, otherwise
        // only the vocal track and no file.
        EXPECT_EQ(project->tracks.size(), saved ? 2u : 1u);
        EXPECT_EQ(copied, saved.has_value());
        // Calls whose failure cannot be told (a count of a new track's items or outputs,
        // setting the active take) let the save complete.
        if (saved) {
            // Only after a save: otherwise the last track is the vocal one, and reset would delete
            // it.
            reset();
        }
    }
}

} // namespace
} // namespace tonvik::test
