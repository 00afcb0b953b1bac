/*
 * Runs one vote through the panel and drives the caller's visual steps around it.
 */
#include "mac/logic/ListenDecisionVote.h"

#include "panel/ReaperProbePanel.h"

namespace tonvik::mac {

bool voteFromListenDecision(ReaperProbePanel& panel, ListenDecisionControl control,
                            ListenDecisionVoteSteps& steps) {
    steps.stopVoteFlight();
    // Kept apart from the result: an applied vote need not grow the pool, and only growth starts a
    // flight.
    bool poolGrew = false;
    const bool applied = panel.voteCurrentCandidateWithPoolChange(poolGrew);
    if (applied) {
        steps.acknowledge(control);
    }
    steps.refreshFromPanel();
    if (poolGrew) {
        steps.showVoteFlight();
    }
    return applied;
}

} // namespace tonvik::mac
