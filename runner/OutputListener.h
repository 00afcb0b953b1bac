#pragma once

// The main job's listener: it hears only what REAPER's hardware outputs carry, block by block
// as the simulated host plays them, every output pair summed as the speakers would. For a match
// it hears the side the panel plays for the seconds it is given (its measure and its loudness),
// switches with the controls it is given, hears the other side, and votes for the side closer to
// its hidden goal (the goal heard over the same stretches of the loop), switching back first
// where needed. Each block is analysed once, as it plays. It
// never reads the project's tracks or the run: what plays nothing, or the project's own mix, is
// heard as such.

#include "runner/SceneAudio.h"
#include "runner/SceneListener.h"
#include "standin/reaper/ReaperStandin.h"

#include <functional>
#include <optional>
#include <vector>

namespace tonvik::host {

class OutputListener {
  public:
    // Turns REAPER's main loop until the condition holds or the seconds have passed.
    using RunUntil = std::function<bool(const std::function<bool()>&, double)>;

    OutputListener(standin::ReaperStandin& host, ListenerGoal goal, double listenSeconds,
                   RunUntil runUntil);
    ~OutputListener();
    OutputListener(const OutputListener&) = delete;
    OutputListener& operator=(const OutputListener&) = delete;

    // The last block the outputs played carried sound.
    bool hearsSound() const { return sounding_; }
    // Hears the side playing (the strip's side shown as heard), switches to hear the other,
    // then votes for the closer one; the vote's sides are the strip's. Where the strip shows a
    // side as Before and the two cannot be told apart, it keeps Before.
    std::optional<ListenerVote> decide(ListenerControls& controls, int sideShown,
                                       std::optional<int> beforeSide);

  private:
    void played(const standin::PlayedBlock& block);
    // The seconds of what the outputs carry.
    HeardSide listen();

    standin::ReaperStandin& host_;
    ListenerGoal goal_;
    double listenSeconds_;
    RunUntil runUntil_;
    bool sounding_ = false;
    HeardSound* hearing_ = nullptr;       // what takes the blocks now, if anything
    std::vector<HeardStretch> stretches_; // where the blocks it took were played
};

} // namespace tonvik::host
