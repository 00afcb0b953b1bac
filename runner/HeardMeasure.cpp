#include "runner/HeardMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tonvik::host {

namespace {

// Twice the spread of one second of a setting heard from another place in the loop against the
// whole Listen window of it, in the default scene: about 0.01 octave of centroid, and 0.1 to
// 0.25 dB of band levels.
constexpr double kJustNoticeableOctaves = 0.02;
constexpr double kJustNoticeableDb = 0.3;

} // namespace

std::optional<HeardMeasure> measureOf(const HeardSound& sound, ListenerMeasure kind) {
    const std::optional<double> centroid = sound.centroidHz();
    std::optional<std::vector<double>> bands = sound.octaveBandsDb();
    if (!centroid || !bands) {
        return std::nullopt;
    }
    return HeardMeasure{kind, *centroid, std::move(*bands)};
}

std::optional<HeardMeasure> sceneMeasure(const std::vector<double>& interleaved, int channels,
                                         double rate, double gain, ListenerMeasure kind) {
    HeardSound sound;
    sound.add(interleaved, channels, rate, gain);
    return measureOf(sound, kind);
}

double measureDistance(const HeardMeasure& measure, const HeardMeasure& goal) {
    if (goal.kind == ListenerMeasure::spectralCentroid) {
        return std::abs(std::log2(measure.centroidHz / goal.centroidHz));
    }
    // Both are heard at the device's one rate, so they have the same bands.
    const std::size_t bands = std::min(measure.bandDb.size(), goal.bandDb.size());
    double squares = 0.0;
    for (std::size_t b = 0; b < bands; ++b) {
        squares += (measure.bandDb[b] - goal.bandDb[b]) * (measure.bandDb[b] - goal.bandDb[b]);
    }
    return bands == 0 ? 0.0 : std::sqrt(squares / static_cast<double>(bands));
}

double justNoticeableDistance(ListenerMeasure kind) {
    return kind == ListenerMeasure::spectralCentroid ? kJustNoticeableOctaves : kJustNoticeableDb;
}

std::string distanceText(double distance, ListenerMeasure kind) {
    char text[32];
    if (kind == ListenerMeasure::spectralCentroid) {
        std::snprintf(text, sizeof text, "%.3f oct", distance);
    } else {
        std::snprintf(text, sizeof text, "%.2f dB", distance);
    }
    return text;
}

double valuesDistance(const std::vector<double>& values, const std::vector<double>& goal) {
    double squares = 0.0;
    for (std::size_t k = 0; k < std::min(values.size(), goal.size()); ++k) {
        squares += (values[k] - goal[k]) * (values[k] - goal[k]);
    }
    return std::sqrt(squares);
}

} // namespace tonvik::host
