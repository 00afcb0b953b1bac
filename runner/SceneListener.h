#pragma once

// The scene's listener: it hears only what the host plays. For a match it takes the render
// each audition track holds and the gain REAPER plays it at, measures it with the scene's
// measure, and votes through the controls it is given (the panel's keys, or the run's own
// commands) for the side closer to its hidden goal, switching to that side first where needed.
// It never asks the run which candidate is where.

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
    double gain = 0.0;                   // track volume x take volume, 0 when muted
    std::optional<HeardMeasure> measure; // the scene's measure of what was heard
    std::optional<double> distance;
    std::optional<Loudness> loudness;    // of what the outputs carried, when heard there
    double seconds = 0.0;                // how long it was heard on the outputs
    std::vector<HeardStretch> stretches; // the timeline heard, block by block
};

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

class SceneListener {
  public:
    // settle plays the match fades through after each command that starts one.
    SceneListener(standin::ReaperStandin& host, HeardMeasure goalMeasure,
                  std::function<void()> settle)
        : host_(host), goal_(std::move(goalMeasure)), settle_(std::move(settle)) {}

    // Which audition track REAPER plays now (0 A, 1 B); none while neither or both sound.
    std::optional<int> audibleSide() const;
    HeardSide hear(int side) const;
    // Hears the side playing, switches to hear the other, then votes for the closer one.
    std::optional<ListenerVote> decide(ListenerControls& controls);

    const HeardMeasure& goal() const { return goal_; }

  private:
    MediaTrack* auditionTrack(int side) const;
    bool switchSide(ListenerControls& controls);

    standin::ReaperStandin& host_;
    HeardMeasure goal_;
    std::function<void()> settle_;
};

// The audition track of a side (0 A, 1 B) in the active project, and the render file it plays:
// what the run's record keeps of a match, not what a listener hears.
MediaTrack* auditionTrack(const standin::ReaperStandin& host, int side);
std::string auditionFile(const standin::ReaperStandin& host, int side);

} // namespace tonvik::host
