#include "runner/MatchFadeCheck.h"

#include "runner/SceneAudio.h"

#include "standin/reaper/StandinPcmSource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

namespace tonvik::host {

namespace {

// Two renders whose correlation over the switch leaves less than this share of their power apart
// (a correlation above 0.95) are fitted each on its own: fitted together, whatever of the
// outputs neither render gives (a few tenths of a percent) would come back up to ten times
// larger in the gains, and more the closer they lie (one tone filtered a little apart).
constexpr double kAlikeShare = 0.1;

// What a render plays over the stretches, as REAPER plays it from `fileStart` in its loop, in
// stereo (a mono render on both channels).
std::vector<double> stereoStretches(const standin::StandinPcmSource& file, double fileStart,
                                    const std::vector<HeardStretch>& stretches) {
    const std::vector<double> played =
        heardStretches(file.interleaved(), file.channels(), file.rate(), fileStart, stretches);
    if (file.channels() == 2) {
        return played;
    }
    const auto width = static_cast<std::size_t>(file.channels());
    std::vector<double> stereo;
    for (std::size_t frame = 0; frame < played.size() / width; ++frame) {
        stereo.push_back(played[frame * width]);
        stereo.push_back(played[frame * width + std::min<std::size_t>(1, width - 1)]);
    }
    return stereo;
}

// A piece of a block against the two renders at that place on the timeline: the sums of least
// squares (each render's power, their product, and each one's product with what was heard).
struct PieceSums {
    double seconds = 0.0; // played since the vote, at the piece's start
    double xx = 0.0, yy = 0.0, xy = 0.0, ox = 0.0, oy = 0.0;
};

// `from` and `to` hold what each render plays over the block, as REAPER plays it.
PieceSums pieceSums(const OutputBlock& block, std::size_t first, std::size_t end,
                    const std::vector<double>& from, const std::vector<double>& to) {
    PieceSums sums;
    for (std::size_t i = first; i < end && 2 * i + 1 < block.stereo.size(); ++i) {
        for (std::size_t c = 0; c < 2; ++c) {
            const double x = 2 * i + c < from.size() ? from[2 * i + c] : 0.0;
            const double y = 2 * i + c < to.size() ? to[2 * i + c] : 0.0;
            const double heard = block.stereo[2 * i + c];
            sums.xx += x * x;
            sums.yy += y * y;
            sums.xy += x * y;
            sums.ox += heard * x;
            sums.oy += heard * y;
        }
    }
    return sums;
}

// Whether the two renders lie apart over the switch: candidates of one project share most of
// their sound (the same drums at another level, say), and the render after, fading in, would
// pass for the render before at a good share of its gain if each were fitted on its own.
bool apart(const std::vector<PieceSums>& pieces) {
    PieceSums total;
    for (const PieceSums& piece : pieces) {
        total.xx += piece.xx;
        total.yy += piece.yy;
        total.xy += piece.xy;
    }
    return total.xx * total.yy - total.xy * total.xy > kAlikeShare * total.xx * total.yy;
}

// The scales of the render before and the render after that best give a piece (least squares):
// fitted together where the renders lie apart, else each on its own, the one heard standing for
// both. None where both renders are silent there.
std::optional<std::array<double, 2>> pieceGains(const PieceSums& p, bool together) {
    if (!(p.xx > 1e-9) && !(p.yy > 1e-9)) {
        return std::nullopt;
    }
    // A render silent there says nothing of its gain: NaN, read as the gain before it.
    const double none = std::numeric_limits<double>::quiet_NaN();
    const double determinant = p.xx * p.yy - p.xy * p.xy;
    if (together && p.xx > 1e-9 && p.yy > 1e-9 && determinant > 0.0) {
        return std::array<double, 2>{(p.ox * p.yy - p.oy * p.xy) / determinant,
                                     (p.oy * p.xx - p.ox * p.xy) / determinant};
    }
    return std::array<double, 2>{p.xx > 1e-9 ? p.ox / p.xx : none,
                                 p.yy > 1e-9 ? p.oy / p.yy : none};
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
    // A block is read in pieces of a few milliseconds: a short fade lies within a block or two.
    constexpr std::size_t kPieceFrames = 256;
    std::vector<PieceSums> pieces;
    double seconds = 0.0;
    for (const OutputBlock& block : blocks) {
        const std::size_t frames = block.stereo.size() / 2;
        const std::vector<HeardStretch> stretch = {{block.position, frames, block.rate}};
        const std::vector<double> fromPlayed = stereoStretches(*from, fileStart, stretch);
        const std::vector<double> toPlayed = stereoStretches(*to, fileStart, stretch);
        for (std::size_t first = 0; first < frames; first += kPieceFrames) {
            const std::size_t end = std::min(first + kPieceFrames, frames);
            pieces.push_back(pieceSums(block, first, end, fromPlayed, toPlayed));
            pieces.back().seconds = seconds;
            seconds += static_cast<double>(end - first) / block.rate;
        }
    }
    // One way of fitting for the whole switch: pieces fitted apart would read as steps.
    const bool together = apart(pieces);
    std::vector<GainAt> gains;
    for (const PieceSums& piece : pieces) {
        if (const std::optional<std::array<double, 2>> scales = pieceGains(piece, together)) {
            const GainAt before = gains.empty() ? GainAt{} : gains.back();
            const bool known =
                !gains.empty() || (!std::isnan((*scales)[0]) && !std::isnan((*scales)[1]));
            if (known) {
                gains.push_back({piece.seconds,
                                 std::isnan((*scales)[0]) ? before.from : (*scales)[0],
                                 std::isnan((*scales)[1]) ? before.to : (*scales)[1]});
            }
        }
    }
    // The steady gains: the median of the first pieces and of the last.
    constexpr std::size_t kSteadyPieces = 9;
    if (gains.size() < 2 * kSteadyPieces) {
        heard.detail = "too little was heard of the switch";
        return heard;
    }
    std::vector<double> first;
    std::vector<double> last;
    for (std::size_t k = 0; k < kSteadyPieces; ++k) {
        first.push_back(gains[k].from);
        last.push_back(gains[gains.size() - 1 - k].to);
    }
    std::nth_element(first.begin(), first.begin() + kSteadyPieces / 2, first.end());
    std::nth_element(last.begin(), last.begin() + kSteadyPieces / 2, last.end());
    const double fromSteady = first[kSteadyPieces / 2];
    const double toSteady = last[kSteadyPieces / 2];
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
        double lowest = 1.0;
        double highest = 0.0;
        for (std::size_t k = 0; k < gains.size(); ++k) {
            lowest = std::min(lowest, gains[k].from);
            highest =
                k > outEnd || outEnd == gains.size() ? std::max(highest, gains[k].to) : highest;
        }
        char text[160];
        std::snprintf(text, sizeof text,
                      "the heard side fell no lower than %.0f %% and the next rose to %.0f %% "
                      "over %zu pieces heard",
                      100.0 * lowest, 100.0 * highest, gains.size());
        heard.detail = text;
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
    // The piece that ends the fade-out may begin the fade-in too, where no silence lies between.
    for (std::size_t k = 1; k < gains.size(); ++k) {
        if (k <= outEnd) {
            heard.largestOutStep =
                std::max(heard.largestOutStep, std::abs(gains[k - 1].from - gains[k].from));
        }
        if (k >= outEnd) {
            heard.largestInStep =
                std::max(heard.largestInStep, std::abs(gains[k].to - gains[k - 1].to));
        }
    }
    heard.measured = true;
    return heard;
}

std::string fadeRefusal(const FadeHeard& heard, double fadeSeconds) {
    if (!heard.measured) {
        return heard.detail;
    }
    // A fade shorter than two of the timer's turns on a slow build (0.1 s each there) may be
    // written at once at both ends: its steps are not judged. Between renders that sound alike,
    // where the outputs tell only the gain of both, such a fade written at once sounds as no dip:
    // the turn that ends the fade-out may begin the fade-in before REAPER plays a block of the
    // silenced pair (heard no lower than 18 % and 23 % at a 0.1 s fade).
    constexpr double kShortestSteppedFadeSeconds = 0.2;
    if (!heard.dipped) {
        return fadeSeconds >= kShortestSteppedFadeSeconds ? heard.detail : std::string();
    }
    // The panel's timer writes the gain a few dozen times a second, later on a busy machine, and
    // a block is heard whole: each end may be off by a turn of the timer and a block.
    constexpr double kTimerSlackSeconds = 0.15;
    constexpr double kLargestFadeStep = 0.9;
    const double span = 0.59 * fadeSeconds;
    const auto within = [&](double seconds) {
        return seconds >= 0.5 * span - kTimerSlackSeconds &&
               seconds <= 2.0 * span + kTimerSlackSeconds;
    };
    // One end written at once may be the timer's late turn on a slow machine; both, no fade.
    const bool stepped = fadeSeconds >= kShortestSteppedFadeSeconds &&
                         heard.largestOutStep > kLargestFadeStep &&
                         heard.largestInStep > kLargestFadeStep;
    if (within(heard.fadeOutSeconds) && within(heard.fadeInSeconds) && !stepped) {
        return {};
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "faded out over %.3f s and in over %.3f s (10 %% to 90 %%) where the %.2f s fade "
                  "takes %.3f s, its largest steps %.0f %% and %.0f %% of the gain",
                  heard.fadeOutSeconds, heard.fadeInSeconds, fadeSeconds, span,
                  100.0 * heard.largestOutStep, 100.0 * heard.largestInStep);
    return text;
}

} // namespace tonvik::host
