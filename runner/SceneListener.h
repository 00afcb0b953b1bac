#pragma once

// What a listener of a scene decides with and keeps of a match (OutputListener hears it): each
// side as heard, the vote, the controls it votes through (the panel's keys, or the run's own
// commands), and the scene's measure and its distance to the goal.

#include "run/ListenRunCoordinator.h"
#include "runner/HeardMeasure.h"
#include "runner/ListenScene.h"
#include "runner/SceneAudio.h"
#include "standin/reaper/ReaperStandin.h"

#include <functional>
#include <optional>
#include <string>

namespace tonvik::host {

// One audition track as heard.
struct HeardSide {
    std::string file;
    std::optional<HeardMeasure> measure; // the scene's measure of what was heard
    std::optional<double> distance;
    std::optional<Loudness> loudness;    // of what the outputs carried, when heard there
    double seconds = 0.0;                // how long it was heard on the outputs
    std::vector<HeardStretch> stretches; // the timeline heard, block by block
    // The render it was heard as (an index into the run's render records; -1 none), and how far
    // what was heard lies from the render its audition track played, measured over the same
    // stretches from the file.
    std::int32_t heardAs = -1;
    std::optional<double> fromPlayed;
};

// What the listener longs to hear: the Listen window of the project at the goal's values,
// interleaved stereo from `start` on the project's timeline, repeating as the loop does. A side
// is measured against the very stretches of it that the side was heard over, so a sound that
// changes within the window (drums) is judged by like against like.
struct ListenerGoal {
    std::vector<double> interleaved;
    double rate = 0.0;
    double start = 0.0;
    ListenerMeasure measure = ListenerMeasure::bandLevels;
};

// The goal's measure over the stretches heard; none for silence.
std::optional<HeardMeasure> goalHeardOver(const ListenerGoal& goal,
                                          const std::vector<HeardStretch>& stretches);

struct ListenerVote {
    HeardSide a;
    HeardSide b;
    int chosen = 0; // 0 A, 1 B
    bool switched = false;
    ListenRunCommandResult result;
};

// What the listener can do in a match: ask to hear the other side, and vote for the side it
// hears.
class ListenerControls {
  public:
    virtual ~ListenerControls() = default;
    // True when the switch was taken.
    virtual bool switchSide(int toSide) = 0;
    virtual ListenRunCommandResult vote() = 0;
};

// The audition track of a side (0 A, 1 B) in the active project, and the render file it plays:
// what the run's record keeps of a match, not what a listener hears.
MediaTrack* auditionTrack(const standin::ReaperStandin& host, int side);
std::string auditionFile(const standin::ReaperStandin& host, int side);

} // namespace tonvik::host
