#pragma once

// What the render benches share: tracks that play a tone from a WAV file of their own, renders
// straight from the host, and the removal of a render with its sidecar files.

#include "reaper/ReaperHostAdapter.h"
#include "reaper/render/ReaperRenderFiles.h"
#include "reaper/render/ReaperRenderSettings.h"
#include "standin/reaper/ReaperStandin.h"
#include "standin/reaper/StandinPcmSource.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tonvik::bench {

// The scene both render benches stand on: eight tone tracks, a window of 30 s at 48 kHz and
// batches of eight candidates.
inline constexpr double kWindowSeconds = 30.0;
inline constexpr double kRate = 48000.0;
inline constexpr int kTracks = 8;
inline constexpr int kCandidates = 8;

// Track index (from 0) plays 110 Hz times index + 1 for the given seconds, from a file in folder.
inline MediaTrack* addToneTrack(standin::ReaperStandin& host, ReaProject* project,
                                const std::filesystem::path& folder, int index,
                                const std::string& name, double seconds, double rate) {
    const std::string path = (folder / ("source" + std::to_string(index) + ".wav")).string();
    const auto tone = standin::StandinPcmSource::tone(110.0 * (index + 1), 0.1, rate, seconds);
    standin::writeAudioFile(path, tone->interleaved(), 2, rate);
    MediaTrack* track = host.addTrack(project, name);
    host.addSourceItem(track, standin::StandinPcmSource::fromFile(path));
    return track;
}

inline void removeRender(const std::string& path) {
    std::filesystem::remove(path);
    for (const std::filesystem::path& sidecar : renderMediaSidecars(path)) {
        std::filesystem::remove(sidecar);
    }
}

// Renders of the window straight from the host, count a round; each writes a file of its own,
// kept to the round's end, as a batch's renders are.
inline void renderStraightFromHost(benchmark::State& state, standin::ReaperStandin& host,
                                   HostAdapter& adapter, ReaProject* project,
                                   const ResolvedListenWindow& window,
                                   const std::filesystem::path& folder, std::int64_t count) {
    const RenderOperation operation = RenderOperation::of(adapter);
    std::vector<std::string> paths;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < count; ++i) {
            configureRenderSettings(*host.api(), operation, window, folder.string(),
                                    renderPattern("direct"), false);
            paths.push_back(host.renderProject(project).value_or(""));
        }
        state.PauseTiming();
        for (const std::string& path : paths) {
            removeRender(path);
        }
        paths.clear();
        host.clearCallLog();
        state.ResumeTiming();
    }
}

} // namespace tonvik::bench
