#pragma once

// What the listener compares of what it hears, as the scene's `listener.measure` names it, and
// how far two such sounds lie apart.
//
// `bandLevels`: the level of each octave band as a share of the whole, in dB. Every side is heard
// loudness-matched, so what a target changes shows as the balance between bands: a track's level
// moves the bands that track fills against the others, a filter shapes the bands it cuts. Two
// settings of the targets sound alike only where every band matches, so the goal is one setting.
// The distance is the root mean square of the bands' differences, in dB.
//
// `spectralCentroid`: the centroid of the power spectrum; the distance is the octaves between two
// centroids. One number stands for all the targets, so many settings lie at the goal's centroid.

#include "runner/ListenScene.h"
#include "runner/SceneAudio.h"

#include <optional>
#include <string>
#include <vector>

namespace tonvik::host {

struct HeardMeasure {
    ListenerMeasure kind = ListenerMeasure::bandLevels;
    double centroidHz = 0.0;
    std::vector<double> bandDb; // the octave bands below the rate's half, lowest first
};

// The measure of what was heard; none for silence.
std::optional<HeardMeasure> measureOf(const HeardSound& sound, ListenerMeasure kind);
// The measure of interleaved audio heard at the gain.
std::optional<HeardMeasure> sceneMeasure(const std::vector<double>& interleaved, int channels,
                                         double rate, double gain, ListenerMeasure kind);

// How far a measure lies from the goal, in the goal's kind.
double measureDistance(const HeardMeasure& measure, const HeardMeasure& goal);
// Two sides whose distances to the goal differ by less sound the same: about the spread of
// hearing one side again from another place in the loop.
double justNoticeableDistance(ListenerMeasure kind);
// A distance with its unit: "0.012 oct" or "1.23 dB".
std::string distanceText(double distance, ListenerMeasure kind);

// How far the targets' values lie from the goal's, in their own normalised terms: the root of
// the summed squares of their differences.
double valuesDistance(const std::vector<double>& values, const std::vector<double>& goal);

} // namespace tonvik::host
