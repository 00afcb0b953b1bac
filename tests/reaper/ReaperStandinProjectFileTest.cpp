// A project saved to disk by one simulated host opens whole in another: what a crashed
// REAPER's autosave leaves for the next start.

#include "standin/reaper/ReaperStandin.h"
#include "standin/reaper/StandinPcmSource.h"
#include "standin/reaper/StandinProjectFileText.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace tonvik::test {
namespace {

namespace fs = std::filesystem;

// Fills one project with distinctive values, writes it out through saveProject and
// writeProjectFileText, reads it back with readProjectFileText and opens the result beside the
// original. Both projects live in the same host, so the opened one can be compared directly with
// the saved one. Size checks that guard an index or a front() are fatal, since the lines after
// them would otherwise read past the end. The last part damages the written file, so it has to
// follow the read: half of the text, and a path with no file, must both give no project.
TEST(ReaperStandinProjectFileTest, ASavedFileOpensWithItsTracksSettingsTimelineAndItems) {
    standin::ReaperStandin host;
    ReaProject* project = host.addProject("/projects/song.rpp");
    MediaTrack* pad = host.addTrack(project, "Pad");
    MediaTrack* bus = host.addTrack(project, "Bus");
    host.addSend(pad, bus);
    pad->sends.front().info["D_VOL"] = 0.25;
    host.addHardwareOutput(project->master, "Out 1/2");
    project->master->hardwareOutputs.front().info["D_PAN"] = -0.5;
    host.addHardwareOutput(pad, "Out 3/4");
    // The sum needs 16 significant digits, 0.1000000000000001; a writer that printed only 15 would
    // bring back 0.1 and fail the exact comparison of this parameter below.
    host.addFx(pad, "Tone", {{"Cutoff", ":cutoff", 0.1 + 1e-16}}, standin::kTestLowPassFxIdent);
    host.appendFx(project->master, host.newStaticNormGain());
    project->master->fx.back().enabled = false;
    pad->info["I_SOLO"] = 2.0;
    pad->strings["P_EXT:role"] = "audition A";
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path folder =
        fs::temp_directory_path() / ("standin-file-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string render = (folder / "render.wav").string();
    ASSERT_TRUE(standin::writeAudioFile(render, std::vector<double>(200, 0.1), 2, 48000.0));
    MediaItem* item = host.addMediaItem(bus, 1.5, 2.25, render);
    item->takes.front()->info["D_VOL"] = 0.5;
    // The tab and the newline must come back as they are, so the file's text layout may not
    // mistake characters inside a value for its own separators.
    host.setProjectExtState(project, "Tonvik", "audition_routing_restore_v1", "a\tb\n");
    project->renderNumbers["RENDER_SRATE"] = 22050.0;
    project->renderTexts["RENDER_FILE"] = "/renders/probe";
    project->timeSelectionStart = 1.0;
    project->timeSelectionEnd = 3.0;
    project->loopStart = 0.5;
    project->loopEnd = 2.5;
    project->repeat = true;
    host.cursorPosition = 1.75;

    const std::string path = (folder / "song.rpp").string();
    ASSERT_TRUE(standin::writeProjectFileText(host.saveProject(project), path));
    // Once the write has succeeded, no side file may be left next to the project.
    EXPECT_FALSE(fs::exists(path + ".saving"));
    const std::optional<standin::ProjectFile> file = standin::readProjectFileText(path);
    ASSERT_TRUE(file.has_value());
    // The cursor belongs to the host, not to the project, so it is moved away first; the 1.75
    // checked at the end can then come only from opening the file.
    host.cursorPosition = 0.0;
    ReaProject* opened = host.openProject(*file);

    EXPECT_EQ(opened->path, "/projects/song.rpp");
    ASSERT_EQ(opened->tracks.size(), 2u);
    MediaTrack* openedPad = opened->tracks[0];
    MediaTrack* openedBus = opened->tracks[1];
    EXPECT_EQ(host.trackGuidText(openedPad), host.trackGuidText(pad));
    EXPECT_EQ(openedPad->info, pad->info);
    EXPECT_EQ(openedPad->strings, pad->strings);
    ASSERT_EQ(openedPad->sends.size(), 1u);
    // The send must point at the bus of the opened project; a pointer to the saved project's bus
    // would tie the two together.
    EXPECT_EQ(openedPad->sends.front().destination, openedBus);
    EXPECT_EQ(openedPad->sends.front().info, pad->sends.front().info);
    ASSERT_EQ(opened->master->hardwareOutputs.size(), 1u);
    EXPECT_EQ(opened->master->hardwareOutputs.front().info,
              project->master->hardwareOutputs.front().info);
    EXPECT_EQ(openedPad->hardwareOutputs.size(), 1u);
    ASSERT_EQ(openedPad->fx.size(), 1u);
    EXPECT_EQ(openedPad->fx.front().parameters.front().value, 0.1 + 1e-16);
    EXPECT_EQ(host.fxGuidText(openedPad, 0), host.fxGuidText(pad, 0));
    ASSERT_EQ(opened->master->fx.size(), 1u);
    EXPECT_FALSE(opened->master->fx.front().enabled);
    EXPECT_EQ(opened->master->fx.front().serializedState,
              project->master->fx.front().serializedState);
    ASSERT_EQ(openedBus->items.size(), 1u);
    MediaItem* openedItem = openedBus->items.front();
    EXPECT_EQ(openedItem->info["D_POSITION"], 1.5);
    EXPECT_EQ(openedItem->info["D_LENGTH"], 2.25);
    ASSERT_EQ(openedItem->takes.size(), 1u);
    EXPECT_EQ(openedItem->takes.front()->info["D_VOL"], 0.5);
    EXPECT_EQ(std::string(openedItem->takes.front()->source->GetFileName()), render);
    EXPECT_EQ(host.projectExtState(opened, "Tonvik", "audition_routing_restore_v1"), "a\tb\n");
    EXPECT_EQ(opened->renderNumbers, project->renderNumbers);
    EXPECT_EQ(opened->renderTexts, project->renderTexts);
    EXPECT_EQ(opened->timeSelectionStart, 1.0);
    EXPECT_EQ(opened->timeSelectionEnd, 3.0);
    EXPECT_EQ(opened->loopStart, 0.5);
    EXPECT_EQ(opened->loopEnd, 2.5);
    EXPECT_TRUE(opened->repeat);
    EXPECT_EQ(host.cursorPosition, 1.75);

    // A file cut short, as by a kill during a plain write, is no project at all.
    std::string text;
    {
        std::ifstream in(path);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the next line reads it.
    std::ofstream(path, std::ios::trunc) << text.substr(0, text.size() / 2);
    EXPECT_FALSE(standin::readProjectFileText(path).has_value());
    EXPECT_FALSE(standin::readProjectFileText((folder / "missing.rpp").string()).has_value());
    fs::remove_all(folder);
}

} // namespace
} // namespace tonvik::test
