/*
 * Sums the output pairs of each block to stereo and, during a listen, adds them to a sound that is
 * then measured against the goal. A decision makes two listens with a switch between them, so the
 * order of calls fixes which side each result belongs to. The played callback and the listen share
 * a pointer to the sound and the list of stretches, both filled while the main loop turns.
 */
#include "runner/OutputListener.h"

#include <algorithm>
#include <cmath>

namespace tonvik::host {

namespace {

// A listen takes its own length; the rest is slack for a busy machine.
constexpr double kListenSlackSeconds = 10.0;

} // namespace

OutputListener::OutputListener(standin::ReaperStandin& host, ListenerGoal goal,
                               double listenSeconds, RunUntil runUntil)
    : host_(host), goal_(std::move(goal)), listenSeconds_(listenSeconds),
      runUntil_(std::move(runUntil)) {
    host_.outputsPlayed = [this](const standin::PlayedBlock& block) { played(block); };
}

// Whatever wrapped this callback later must be gone first, or restoring it would bring back a call
// into a destroyed listener.
OutputListener::~OutputListener() {
    host_.outputsPlayed = nullptr;
}

void OutputListener::played(const standin::PlayedBlock& block) {
    std::vector<double> heard(2 * block.frames, 0.0);
    for (const auto& [pair, samples] : block.outputs) {
        for (std::size_t i = 0; i < heard.size() && i < samples.size(); ++i) {
            heard[i] += samples[i];
        }
    }
    // Judged on the sum and for every block, listening or not: pairs that cancel out count as
    // silence.
    sounding_ = std::any_of(heard.begin(), heard.end(),
                            [](double sample) { return std::abs(sample) > 1e-6; });
    if (hearing_ != nullptr && block.frames > 0) {
        hearing_->add(heard, 2, block.rate);
        stretches_.push_back({block.position, block.frames, block.rate});
    }
}

HeardSide OutputListener::listen() {
    HeardSound sound;
    stretches_.clear();
    hearing_ = &sound;
    // A timeout is not an error here: what was heard by then is measured.
    runUntil_([&] { return sound.seconds() >= listenSeconds_; },
              listenSeconds_ + kListenSlackSeconds);
    hearing_ = nullptr;
    HeardSide heard;
    heard.measure = measureOf(sound, goal_.measure);
    heard.loudness = sound.loudness();
    heard.seconds = sound.seconds();
    heard.stretches = std::move(stretches_);
    stretches_.clear();
    const std::optional<HeardMeasure> goal = goalHeardOver(goal_, heard.stretches);
    if (heard.measure && goal) {
        heard.distance = measureDistance(*heard.measure, *goal);
    }
    return heard;
}

std::optional<ListenerVote> OutputListener::decide(ListenerControls& controls, int sideShown,
                                                   std::optional<int> beforeSide) {
    if (sideShown < 0 || sideShown > 1) {
        return std::nullopt;
    }
    const int first = sideShown;
    const int second = 1 - first;
    const HeardSide firstHeard = listen();
    if (!controls.switchSide(second)) {
        return std::nullopt;
    }
    const HeardSide secondHeard = listen();
    if (!firstHeard.distance || !secondHeard.distance) {
        return std::nullopt;
    }
    ListenerVote vote;
    // With side 1 shown, first is 1, so a takes the second listen.
    vote.a = first == 0 ? firstHeard : secondHeard;
    vote.b = first == 0 ? secondHeard : firstHeard;
    // An exact tie goes to the second side, already playing.
    vote.chosen = *secondHeard.distance <= *firstHeard.distance ? second : first;
    if (beforeSide && std::abs(*secondHeard.distance - *firstHeard.distance) <
                          justNoticeableDistance(goal_.measure)) {
        vote.chosen = *beforeSide;
    }
    // The vote names no side, so the chosen one must be playing before it is cast.
    if (vote.chosen != second) {
        if (!controls.switchSide(first)) {
            return std::nullopt;
        }
        vote.switched = true;
    }
    vote.result = controls.vote();
    return vote;
}

} // namespace tonvik::host
