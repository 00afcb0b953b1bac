#pragma once

// A project ready for an audition hand-off: a master with two hardware outputs, three tracks
// of which one has an output of its own, a timeline to give back, and a candidate pair loaded
// onto the audition tracks for the retained Listen window.

#include "ReaperRenderScene.h"
#include "RoutingFixtures.h"
#include "reaper/audition/ReaperAuditionRestoreMarker.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/routing/ReaperRoutingLive.h"
#include "standin/reaper/StandinProjectFileText.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tonvik::test {

class RoutingHandoffScene : public ReaperRenderScene {
  protected:
    MediaTrack* keys = host.addTrack(project, "Keys");
    MediaTrack* click = host.addTrack(project, "Click");
    MediaTrack* pad = host.addTrack(project, "Pad");
    const HardwareOutputSend left = hardwareOutput(0.7, 0);
    const HardwareOutputSend right = hardwareOutput(0.1, 2);
    const HardwareOutputSend clickOut = hardwareOutput(1.5, 6);
    const ResolvedListenWindow window{.source = ListenWindowSource::loopPoints,
                                      .sourceStart = 3.0,
                                      .sourceEnd = 4.5,
                                      .start = 3.0,
                                      .end = 4.5,
                                      .renderCapSeconds = 30.0};
    std::string first = writeRender("1", sineSegments({{-26.0, 1.5}}));
    std::string second = writeRender("2", sineSegments({{-30.0, 1.5}}));

    void SetUp() override {
        arrangeUserState();
        loadPair(reaper());
    }

    // The user's outputs and timeline as the scene makes them.
    void arrangeUserState() {
        project->master->hardwareOutputs.clear();
        setOutputValues(project->master->hardwareOutputs.emplace_back(), left);
        setOutputValues(project->master->hardwareOutputs.emplace_back(), right);
        click->hardwareOutputs.clear();
        setOutputValues(click->hardwareOutputs.emplace_back(), clickOut);
        project->timeSelectionStart = 1.0;
        project->timeSelectionEnd = 2.0;
        project->loopStart = 10.0;
        project->loopEnd = 20.0;
        project->repeat = false;
        host.cursorPosition = 7.5;
    }

    const double gainA = *auditionGainDbToLinear(-6.0);
    const double gainB = *auditionGainDbToLinear(6.0);

    // Loads the two renders onto the audition tracks, A at -6 dB and B at +6 dB.
    void loadPair(ReaperHostAdapter& into) {
        RetainedAuditionMedia& media = into.retainedAuditionMedia();
        media.window = window;
        media.candidateRenders = {first, second};
        media.gains = {{-6.0, true}, {6.0, true}};
        ASSERT_TRUE(into.loadAuditionCandidatePair(0, 1));
    }

    MediaTrack* audition(AuditionTrack role) {
        return findAuditionTrack(api(), role, nullptr).track;
    }
    std::vector<HardwareOutputSend> outputs(MediaTrack* track) {
        return readHardwareOutputs(api(), track, nullptr)
            .value_or(std::vector<HardwareOutputSend>{hardwareOutput(-1.0)});
    }
    std::optional<std::string> storedMarker(ReaProject* in) const {
        std::optional<std::string> text =
            host.projectExtState(in, "Tonvik", kAuditionRestoreMarkerKey);
        return text && !text->empty() ? text : std::nullopt;
    }

    const std::string keptMarkerKey = std::string(kAuditionRestoreMarkerKey) + "_unreadable_1";

    // The marker as a cut leaves it right after the master's block: all of it a marker of the
    // first version needed to read as a shorter routing.
    static std::string cutAfterMastersBlock(const std::string& marker) {
        return marker.substr(0, marker.find("track\t", marker.find("track\tMASTER") + 1));
    }

    // The user puts back by hand what the hand-off took from the master and from Click.
    void giveOutputsBackByHand() {
        for (const HardwareOutputSend& output : {left, right}) {
            setOutputValues(project->master->hardwareOutputs.emplace_back(), output);
        }
        setOutputValues(click->hardwareOutputs.emplace_back(), clickOut);
    }

    // The user's outputs and timeline are as arrangeUserState made them.
    void expectUserStateBack() {
        EXPECT_EQ(outputs(project->master), (std::vector{left, right}));
        EXPECT_EQ(outputs(click), std::vector{clickOut});
        EXPECT_TRUE(outputs(keys).empty());
        EXPECT_TRUE(outputs(pad).empty());
        EXPECT_EQ(project->timeSelectionStart, 1.0);
        EXPECT_EQ(project->timeSelectionEnd, 2.0);
        EXPECT_EQ(project->loopStart, 10.0);
        EXPECT_EQ(project->loopEnd, 20.0);
        EXPECT_FALSE(project->repeat);
        EXPECT_EQ(host.cursorPosition, 7.5);
        EXPECT_EQ(storedMarker(project), std::nullopt);
    }

    // The project as the autosave wrote it, opened and selected in a tab of its own, as a
    // freshly started REAPER would.
    ReaProject* reopenAutosaved(const std::string& name) {
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           (name + "-" + std::to_string(getpid()) + ".rpp");
        EXPECT_TRUE(standin::writeProjectFileText(host.saveProject(project), path.string()));
        const std::optional<standin::ProjectFile> file =
            standin::readProjectFileText(path.string());
        std::filesystem::remove(path);
        EXPECT_TRUE(file.has_value());
        ReaProject* opened = host.openProject(*file);
        host.selectProject(opened);
        return opened;
    }
};

} // namespace tonvik::test
