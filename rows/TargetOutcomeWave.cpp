/*
 * Provides a row's vote wave and redraws it only when something that shapes its pixels has
 * changed. A whole-pixel frame is worked out first from the title and the track, then compared
 * with the wave cached in the geometry along with the outcome sites and, where marks matter, the
 * obstacles. On a mismatch a new wave is filled in, rendered and put in the cache.
 */
#include "rows/TargetOutcomeWave.h"

#include "rows/TargetOutcomeWaveRender.h"

#include <cmath>
#include <cstddef>

namespace tonvik {

namespace {

// Far beyond any window; a larger frame comes only from a damaged width and is not drawn.
constexpr double maximumPixels = 16.0 * 1024.0 * 1024.0;
constexpr double obstacleMargin = 4.0;

struct WaveFrame {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t background = 0;
    bool discrete = false;
};

// False for NaN too, so a value that passes can be cast to int32 without undefined behaviour.
bool fitsInt32(double value) {
    return value >= -2147483648.0 && value <= 2147483647.0;
}

std::optional<WaveFrame> waveFrame(const TargetRowGeometry& geometry, PanelSrgbColor background) {
    const TargetRowRect* track = geometry.discrete     ? &geometry.discrete->track
                                 : geometry.continuous ? &geometry.continuous->track
                                                       : nullptr;
    if (!track) {
        return std::nullopt;
    }
    const double x = std::round(track->x);
    // A title ending at 19.5 gives y = ceil(21.5) = 22; with a track at 60 of height 8, the centre
    // is 64 and the wave is 42 rows high.
    const double y = std::ceil(geometry.titleRect.y + geometry.titleRect.height + 2.0);
    const double columns = std::round(track->width);
    const double height = std::round(track->y + track->height * 0.5) - y;
    // The negated comparisons also reject NaN. With both minimums in force, the pixel limit bounds
    // width and height well inside int32, so the casts below need no check of their own.
    if (!(columns >= 1.0) || !(height >= 4.0) || !fitsInt32(x) || !fitsInt32(y) ||
        !((columns + 1.0) * height <= maximumPixels)) {
        return std::nullopt;
    }
    WaveFrame frame;
    frame.x = static_cast<std::int32_t>(x);
    frame.y = static_cast<std::int32_t>(y);
    frame.width = static_cast<std::int32_t>(columns) + 1;
    frame.height = static_cast<std::int32_t>(height);
    frame.background = 0xFF000000u | std::uint32_t{background.red} << 16 |
                       std::uint32_t{background.green} << 8 | background.blue;
    frame.discrete = geometry.discrete.has_value();
    return frame;
}

// Calls `visit` with each rectangle the marks avoid, grown by the margin, in wave coordinates.
template <typename Visit>
void forEachObstacle(const TargetRowGeometry& geometry, const WaveFrame& frame, Visit&& visit) {
    // Moves a row rectangle into the frame: x 50 and width 20 in a frame at x 10 become left 36
    // and right 64, margin included.
    const auto emit = [&](const TargetRowRect& r) {
        visit(TargetOutcomeWave::Obstacle{
            r.x - frame.x - obstacleMargin, r.y - frame.y - obstacleMargin,
            r.x + r.width - frame.x + obstacleMargin, r.y + r.height - frame.y + obstacleMargin});
    };
    if (geometry.discrete) {
        const DiscreteTargetRowGeometry& discrete = *geometry.discrete;
        for (const DiscreteTargetPillGeometry& pill : discrete.pills) {
            emit(pill.rect);
            emit(pill.stemRect);
            if (pill.actionBar) {
                emit(pill.actionBar->rect);
            }
        }
        if (discrete.pillPreview) {
            emit(discrete.pillPreview->rect);
        }
        if (discrete.overriddenValueRect) {
            emit(*discrete.overriddenValueRect);
        }
        return;
    }
    // Reading continuous without a check relies on waveFrame, which gives no frame unless one of
    // the two geometries is present.
    for (const ContinuousTargetHandleGeometry& handle : geometry.continuous->handles) {
        emit(handle.rect);
    }
}

bool sameObstacles(const TargetOutcomeWave& wave, const TargetRowGeometry& geometry,
                   const WaveFrame& frame) {
    // Compares during the visit, so no second list is built. The obstacles must come in the same
    // order each time; the bound check catches a cached list that is too short, the final count
    // one that is too long.
    std::size_t index = 0;
    bool same = true;
    forEachObstacle(geometry, frame, [&](const TargetOutcomeWave::Obstacle& obstacle) {
        same = same && index < wave.obstacles.size() && wave.obstacles[index] == obstacle;
        ++index;
    });
    return same && index == wave.obstacles.size();
}

// Obstacles follow the pointer, so they matter only to a wave that has marks to keep off them.
bool cachedWaveHolds(const TargetOutcomeWave& wave, const TargetRowSnapshot& snapshot,
                     const TargetRowGeometry& geometry, const WaveFrame& frame) {
    const bool sameFrame = wave.x == frame.x && wave.y == frame.y && wave.width == frame.width &&
                           wave.height == frame.height && wave.background == frame.background &&
                           wave.discrete == frame.discrete;
    if (!sameFrame || wave.sites != snapshot.outcomeSites) {
        return false;
    }
    // hasMarks is set for a tied run even if no mark found room, so such a wave is redrawn once an
    // obstacle moves away.
    return !wave.hasMarks || sameObstacles(wave, geometry, frame);
}

} // namespace

std::shared_ptr<const TargetOutcomeWave> targetOutcomeWave(const TargetRowSnapshot& snapshot,
                                                           const TargetRowGeometry& geometry,
                                                           PanelSrgbColor background) {
    if (snapshot.outcomeSites.empty()) {
        return nullptr;
    }
    const std::optional<WaveFrame> frame = waveFrame(geometry, background);
    if (!frame) {
        return nullptr;
    }
    if (geometry.outcomeWave &&
        cachedWaveHolds(*geometry.outcomeWave, snapshot, geometry, *frame)) {
        return geometry.outcomeWave;
    }
    // A new object is made instead of changing the cached one, because callers may still hold the
    // earlier wave.
    auto wave = std::make_shared<TargetOutcomeWave>();
    wave->x = frame->x;
    wave->y = frame->y;
    wave->width = frame->width;
    wave->height = frame->height;
    wave->background = frame->background;
    wave->discrete = frame->discrete;
    wave->sites = snapshot.outcomeSites;
    forEachObstacle(geometry, *frame,
                    [&](const TargetOutcomeWave::Obstacle& o) { wave->obstacles.push_back(o); });
    // The renderer reads the frame, sites and obstacles from the wave itself, so all of them must
    // be set before this call.
    renderTargetOutcomeWave(*wave);
    geometry.outcomeWave = wave;
    return wave;
}

} // namespace tonvik
