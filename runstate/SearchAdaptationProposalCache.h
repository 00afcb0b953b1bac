#pragma once

#include "runstate/SearchAdaptationProposals.h"
#include "runstate/SearchAdaptationSession.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tonvik {

// The continuous proposals of a session's targets, kept while the session holds the same state:
// between two checkpoints a vote changes no evidence, and a proposal weighs all of it around
// every winner. Same session revision, same target and same distance bounds: the same proposal.
// A new proposal carries each target's winner profiles on from its last one, so a checkpoint
// costs what it added, not the whole evidence again around every winner.
class SearchAdaptationProposalCache {
  public:
    // What proposeContinuousAdaptation gives for the session's state of the target (no
    // proposal for a target the session does not hold).
    ContinuousAdaptationProposal continuous(const SearchAdaptationSession& session,
                                            const std::string& targetId,
                                            const TargetSearchCapabilities& capabilities);

  private:
    struct Kept {
        std::uint64_t sessionRevision = 0;
        double distanceMinimum = 0.0;
        double distanceMaximum = 0.0;
        std::optional<ContinuousAdaptationProposal> proposal;
        LocalOutcomeProfiles profiles;
    };
    std::map<std::string, Kept> kept_;
};

} // namespace tonvik
