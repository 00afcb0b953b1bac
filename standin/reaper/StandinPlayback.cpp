// Time passing for the simulated host's transport.

#include "standin/reaper/ReaperStandin.h"

#include <algorithm>
#include <cmath>

namespace tonvik::standin {

void ReaperStandin::playOutputs(double seconds) {
    if (!outputsPlayed) {
        return;
    }
    PlayedBlock block;
    block.position = playPosition;
    block.rate = deviceRate_;
    // The fraction of a frame left over is carried to the next call, so short steps do not lose
    // time. At 44100, steps of 1/16 second are 2756.25 frames each: three calls give 2756 and the
    // fourth 2757.
    const double exact = seconds * block.rate + playedFrameShare_;
    block.frames = static_cast<std::size_t>(std::max(0.0, std::floor(exact)));
    playedFrameShare_ = exact - static_cast<double>(block.frames);
    ReaProject* project = activeProject();
    if ((playState & 1) != 0 && project != nullptr && block.frames > 0) {
        const bool wraps = project->repeat && project->loopStart < project->loopEnd &&
                           playPosition < project->loopEnd;
        // The first frame at or past the loop's end, a rounding error short of it included.
        const double untilWrap =
            wraps ? (project->loopEnd - playPosition) * block.rate - 1e-6 : 0.0;
        // With 100.0000001 frames left by rounding, this gives 100, not 101.
        const std::size_t first =
            wraps ? std::min(block.frames, static_cast<std::size_t>(std::ceil(untilWrap)))
                  : block.frames;
        block.outputs = mixHardwareOutputs(project, playPosition, first, block.rate);
        if (first < block.frames) {
            const HardwareOutputs rest =
                mixHardwareOutputs(project, project->loopStart, block.frames - first, block.rate);
            for (const auto& [pair, samples] : rest) {
                std::vector<double>& joined = block.outputs[pair];
                // Two samples per frame. A pair first heard after the wrap gets silence for the
                // frames before it.
                joined.resize(2 * first, 0.0);
                joined.insert(joined.end(), samples.begin(), samples.end());
            }
            // Pairs heard only before the wrap are padded, so all of them span the whole block.
            for (auto& [pair, samples] : block.outputs) {
                samples.resize(2 * block.frames, 0.0);
            }
        }
    }
    // Also called while stopped, with no outputs in the block.
    outputsPlayed(block);
}

void ReaperStandin::advancePlayback(double seconds) {
    // Must come before the position moves, since the block is mixed from where this step starts.
    playOutputs(seconds);
    if ((playState & 1) == 0) {
        return;
    }
    playPosition += seconds;
    const ReaProject* project = activeProject();
    if (project == nullptr || !project->repeat || !(project->loopStart < project->loopEnd)) {
        return;
    }
    if (playPosition >= project->loopEnd) {
        const double length = project->loopEnd - project->loopStart;
        // Keeps the overshoot: in a loop from 2 to 6, position 6.5 becomes 2.5.
        playPosition = project->loopStart + std::fmod(playPosition - project->loopStart, length);
    }
}

} // namespace tonvik::standin
