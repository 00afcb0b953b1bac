#pragma once

// A vote from the decision strip, in its order: the running vote flight stops, the panel votes
// for the audible candidate, an applied vote is acknowledged on its button, the whole panel
// view refreshes (also after a refused vote), and a vote that grew the pool flies from the
// button into it.

#include "rows/ListenDecisionLayout.h"

namespace tonvik {
class ReaperProbePanel;
}

namespace tonvik::mac {

// What the strip and the view that holds it do around the vote.
class ListenDecisionVoteSteps {
  public:
    virtual ~ListenDecisionVoteSteps() = default;
    virtual void stopVoteFlight() = 0;
    virtual void acknowledge(ListenDecisionControl control) = 0;
    virtual void refreshFromPanel() = 0;
    virtual void showVoteFlight() = 0; // from the centre of the pressed Vote button
};

// Votes from that Vote button (VoteFirst or VoteSecond); answers whether the vote was applied.
bool voteFromListenDecision(ReaperProbePanel& panel, ListenDecisionControl control,
                            ListenDecisionVoteSteps& steps);

} // namespace tonvik::mac
