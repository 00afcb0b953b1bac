#pragma once

// The fade between two matches as REAPER's outputs carried it: after a vote the heard side fades
// out along the match fade, the next pair comes in silenced and its heard side fades in. The gains
// of every few milliseconds heard are read against the renders played before and after (the
// least-squares scales of their samples at that place on the timeline, fitted together where
// they lie apart, to what the outputs carried), so a drum hit and a rest weigh alike, and two
// candidates that share most of their sound are told apart.

#include "runner/RunChecks.h"
#include "standin/reaper/ReaperStandin.h"

#include <functional>
#include <string>
#include <vector>

namespace tonvik::host {

// A block the outputs played, every output pair summed.
struct OutputBlock {
    double position = 0.0;
    double rate = 0.0;
    std::vector<double> stereo; // interleaved
};

// Keeps the blocks REAPER's outputs play while it is on, beside whoever already hears them
// (the listener set up before it).
class OutputTap {
  public:
    explicit OutputTap(standin::ReaperStandin& host);
    ~OutputTap();
    OutputTap(const OutputTap&) = delete;
    OutputTap& operator=(const OutputTap&) = delete;
    void start() {
        blocks_.clear();
        on_ = true;
    }
    std::vector<OutputBlock> stop() {
        on_ = false;
        return std::move(blocks_);
    }

  private:
    standin::ReaperStandin& host_;
    std::function<void(const standin::PlayedBlock&)> hear_; // who heard them before
    bool on_ = false;
    std::vector<OutputBlock> blocks_;
};

// What a switch between matches sounded like.
struct FadeHeard {
    bool measured = false; // both ends were heard against their renders
    bool dipped = true;    // the gain fell to 10 % or less and rose again
    // From the gain's last piece at 0.9 or more to its first at 0.1 or less, and back.
    double fadeOutSeconds = 0.0;
    double fadeInSeconds = 0.0;
    // The largest change of gain from one piece to the next, fading out and fading in.
    double largestOutStep = 0.0;
    double largestInStep = 0.0;
    std::string detail; // what could not be measured
};

// The blocks from the vote to the end of the next match's fade-in, against the renders heard
// before (`fromFile`) and after (`toFile`), which start at `fileStart` on the timeline.
FadeHeard hearFade(const std::vector<OutputBlock>& blocks, const std::string& fromFile,
                   const std::string& toFile, double fileStart);

// Whether a switch heard is a fade of the scene's length: each end's 10 % to 90 % between half
// and twice the span the raised-cosine fade takes (0.59 of its length), give or take 0.15 s for
// the panel's timer on a busy machine and a piece, and not both ends a step of 90 % of the gain
// or more from one piece to the next (one may be a late turn of the timer on a slow machine;
// steps of a fade under 0.2 s are not judged, a slow build's timer may write it at once);
// with no fade, a switch without a dip, or one within 0.15 s. Empty when it is, else what was
// heard.
std::string fadeRefusal(const FadeHeard& heard, double fadeSeconds);

} // namespace tonvik::host
