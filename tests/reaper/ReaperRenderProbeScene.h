/*
 * Sets up a project in which a candidate batch can run from start to finish without real time
 * passing. The constructor gives the adapter and the host one clock, builds the vocal track with
 * its FX, and derives the target that candidates write to. A test then turns plain numbers into
 * candidate lists, passes them to batch() and reads the outcome from the host: files written, FX
 * values, audition tracks and progress texts.
 */
#pragma once

// A scene for the render probe: a vocal track playing a tone through a test gain FX and a
// Norm Gain stage, the adapter on a manual clock the simulated host shares, and the progress
// texts collected.

#include "ManualReaperClock.h"
#include "ReaperRenderScene.h"
#include "reaper/audition/ReaperAuditionTrack.h"

#include <algorithm>

namespace tonvik::test {

class ReaperRenderProbeScene : public ReaperRenderScene {
  protected:
    ReaperRenderProbeScene() {
        auto owned = std::make_unique<ManualReaperClock>();
        // The adapter takes ownership on the next line. This plain pointer lets tests read the
        // sleeps and is valid only while the adapter keeps that clock.
        clock = owned.get();
        reaper().setClock(std::move(owned));
        host.clock = [this] { return clock->now(); };
        adapter->renderProgress = [this](const std::string& text) { progress.push_back(text); };
        vocal = host.addTrack(project, "Vocal");
        // Three seconds of tone at a peak of 0.25, which covers the whole window from 1.0 to 2.0.
        host.addSourceItem(vocal, standin::StandinPcmSource::tone(440.0, 0.25, 48000.0, 3.0));
        gainFx = host.addFx(vocal, "Gain", {{"Gain", "gain", 0.5}}, standin::kTestGainFxIdent);
        normStage = host.appendFx(vocal, host.newStaticNormGain());
        // Has to come last, because fxTarget reads the GUIDs of the track and of the FX added
        // above.
        gain = fxTarget(gainFx);
    }

    TargetIdentity fxTarget(int fx) {
        TargetIdentity target;
        target.kind = TargetKind::fxParameter;
        target.fxParameter =
            FxParameterAddress{host.trackGuidText(vocal), host.fxGuidText(vocal, fx), fx, 0, 0};
        return target;
    }
    static LiveCandidateValue value(const TargetIdentity& target, double v) {
        return {.target = target, .value = v, .automationPolicy = {}};
    }
    LiveCandidateValueLists gains(std::initializer_list<double> values) {
        LiveCandidateValueLists lists;
        for (const double v : values) {
            // One value makes one candidate, so gains({0.25, 0.75}) gives two candidates of a
            // single change each.
            lists.push_back({value(gain, v)});
        }
        return lists;
    }
    CandidateRenderBatchResult batch(const LiveCandidateValueLists& candidates,
                                     RenderBaselineMode mode = RenderBaselineMode::renderFresh,
                                     const CandidateAppliedGainRequest& level = {}) {
        std::vector<std::uint64_t> handles;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            // Handles start at 10, so a handle confused with an index or with a candidate's number
            // shows up in a test.
            handles.push_back(10 + i);
        }
        return adapter->renderPreparedCandidateBatch(handles, candidates, mode, level, window);
    }
    // Renders the host wrote whose name carries the label.
    int rendersLabelled(const std::string& label) const {
        const auto& files = host.renderedFiles();
        return static_cast<int>(std::count_if(files.begin(), files.end(), [&](const auto& f) {
            // The closing underscore ends the label, so "1" does not also count a render labelled
            // "10".
            return f.find(kProbeRenderPrefix + label + "_") != std::string::npos;
        }));
    }
    bool auditionTracksEmpty() {
        // Tracks without an audition role are passed over, and a project with no audition tracks
        // counts as empty.
        for (MediaTrack* track : project->tracks) {
            if (isAuditionTrack(api(), track) && !track->items.empty()) {
                return false;
            }
        }
        return true;
    }
    double gainValue() const {
        return vocal->fx[static_cast<std::size_t>(gainFx)].parameters[0].value;
    }
    bool normStageEnabled() const { return vocal->fx[static_cast<std::size_t>(normStage)].enabled; }

    ManualReaperClock* clock = nullptr;
    std::vector<std::string> progress;
    ResolvedListenWindow window{.start = 1.0, .end = 2.0};
    MediaTrack* vocal = nullptr;
    int gainFx = -1;
    int normStage = -1;
    TargetIdentity gain;
};

} // namespace tonvik::test
