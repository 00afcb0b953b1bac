#include "runner/MatchFadeCheck.h"

#include "standin/reaper/StandinPcmSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

namespace tonvik::host {

namespace {

// A render's stereo sample at a time from its start, read between its frames; it repeats past
// its end as the audition's loop repeats it, and is silent before its start.
double renderSample(const standin::StandinPcmSource& file, double seconds, std::size_t channel) {
    const auto channels = static_cast<std::size_t>(file.channels());
    const std::vector<double>& samples = file.interleaved();
    const std::size_t frames = samples.size() / channels;
    if (seconds < 0.0 || frames < 2) {
        return 0.0;
    }
    const double at = std::fmod(seconds * file.rate(), static_cast<double>(frames));
    const auto first = static_cast<std::size_t>(at);
    const std::size_t next = (first + 1) % frames;
    const double share = at - static_cast<double>(first);
    const std::size_t c = std::min(channel, channels - 1);
    return (1.0 - share) * samples[first * channels + c] + share * samples[next * channels + c];
}

// The scale of the render that best gives the block; none where the render is silent there.
std::optional<double> blockGain(const OutputBlock& block, const standin::StandinPcmSource& file,
                                double fileStart) {
    double across = 0.0;
    double own = 0.0;
    for (std::size_t i = 0; 2 * i + 1 < block.stereo.size(); ++i) {
        const double seconds = block.position - fileStart + static_cast<double>(i) / block.rate;
        for (std::size_t c = 0; c < 2; ++c) {
            const double x = renderSample(file, seconds, c);
            across += x * block.stereo[2 * i + c];
            own += x * x;
        }
    }
    return own > 1e-9 ? std::optional(across / own) : std::nullopt;
}

struct GainAt {
    double seconds = 0.0; // played since the vote
    double from = 0.0;    // of the render heard before, as a share of its steady gain
    double to = 0.0;      // of the render heard after
};

} // namespace

OutputTap::OutputTap(standin::ReaperStandin& host) : host_(host), hear_(host.outputsPlayed) {
    host_.outputsPlayed = [this](const standin::PlayedBlock& block) {
        if (hear_) {
            hear_(block);
        }
        if (!on_) {
            return;
        }
        OutputBlock kept{block.position, block.rate, std::vector<double>(2 * block.frames, 0.0)};
        for (const auto& [pair, samples] : block.outputs) {
            for (std::size_t i = 0; i < kept.stereo.size() && i < samples.size(); ++i) {
                kept.stereo[i] += samples[i];
            }
        }
        blocks_.push_back(std::move(kept));
    };
}

OutputTap::~OutputTap() {
    host_.outputsPlayed = hear_;
}

FadeHeard hearFade(const std::vector<OutputBlock>& blocks, const std::string& fromFile,
                   const std::string& toFile, double fileStart) {
    FadeHeard heard;
    const std::unique_ptr<standin::StandinPcmSource> from =
        standin::StandinPcmSource::fromFile(fromFile);
    const std::unique_ptr<standin::StandinPcmSource> to =
        standin::StandinPcmSource::fromFile(toFile);
    if (!from || !to || from->channels() < 1 || to->channels() < 1) {
        heard.detail = "the renders heard could not be read";
        return heard;
    }
    std::vector<GainAt> gains;
    double seconds = 0.0;
    for (const OutputBlock& block : blocks) {
        const std::optional<double> a = blockGain(block, *from, fileStart);
        const std::optional<double> b = blockGain(block, *to, fileStart);
        if (a && b) {
            gains.push_back({seconds, *a, *b});
        }
        seconds += static_cast<double>(block.stereo.size() / 2) / block.rate;
    }
    constexpr std::size_t kSteadyBlocks = 3;
    if (gains.size() < 2 * kSteadyBlocks) {
        heard.detail = "too little was heard of the switch";
        return heard;
    }
    double fromSteady = 0.0;
    double toSteady = 0.0;
    for (std::size_t k = 0; k < kSteadyBlocks; ++k) {
        fromSteady = std::max(fromSteady, gains[k].from);
        toSteady = std::max(toSteady, gains[gains.size() - 1 - k].to);
    }
    if (!(fromSteady > 0.0) || !(toSteady > 0.0)) {
        heard.detail = "a side was silent before or after the switch";
        return heard;
    }
    for (GainAt& gain : gains) {
        gain.from /= fromSteady;
        gain.to /= toSteady;
    }
    // The fade-out ends at the first block at 10 % or less; the fade-in begins after it.
    std::size_t outEnd = 0;
    while (outEnd < gains.size() && gains[outEnd].from > 0.1) {
        ++outEnd;
    }
    std::size_t inEnd = outEnd;
    while (inEnd < gains.size() && gains[inEnd].to < 0.9) {
        ++inEnd;
    }
    if (outEnd == gains.size() || inEnd == gains.size()) {
        heard.measured = true; // no dip at all: as with no fade, from a render to itself
        heard.dipped = false;
        return heard;
    }
    std::size_t outStart = outEnd;
    while (outStart > 0 && gains[outStart].from < 0.9) {
        --outStart;
    }
    std::size_t inStart = inEnd;
    while (inStart > outEnd && gains[inStart].to > 0.1) {
        --inStart;
    }
    heard.fadeOutSeconds = gains[outEnd].seconds - gains[outStart].seconds;
    heard.fadeInSeconds = gains[inEnd].seconds - gains[inStart].seconds;
    for (std::size_t k = 1; k < gains.size(); ++k) {
        const double step =
            k <= outEnd ? gains[k - 1].from - gains[k].from : gains[k].to - gains[k - 1].to;
        heard.largestStep = std::max(heard.largestStep, std::abs(step));
    }
    heard.measured = true;
    return heard;
}

std::string fadeRefusal(const FadeHeard& heard, double fadeSeconds) {
    if (!heard.measured) {
        return heard.detail;
    }
    if (!heard.dipped) {
        return fadeSeconds > 0.0 ? "the heard side did not fade out and the next in"
                                 : std::string();
    }
    // The panel's timer writes the gain a few dozen times a second, later on a busy machine, and
    // a block is heard whole: each end may be off by a turn of the timer and a block.
    constexpr double kTimerSlackSeconds = 0.15;
    constexpr double kLargestFadeStep = 0.9;
    const double span = 0.59 * fadeSeconds;
    const auto within = [&](double seconds) {
        return seconds >= span - kTimerSlackSeconds && seconds <= span + kTimerSlackSeconds;
    };
    const bool stepped = fadeSeconds > 0.0 && heard.largestStep > kLargestFadeStep;
    if (within(heard.fadeOutSeconds) && within(heard.fadeInSeconds) && !stepped) {
        return {};
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "faded out over %.3f s and in over %.3f s (10 %% to 90 %%) where the %.2f s fade "
                  "takes %.3f s, its largest step %.0f %% of the gain",
                  heard.fadeOutSeconds, heard.fadeInSeconds, fadeSeconds, span,
                  100.0 * heard.largestStep);
    return text;
}

} // namespace tonvik::host
