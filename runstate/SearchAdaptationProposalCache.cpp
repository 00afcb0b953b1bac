#include "runstate/SearchAdaptationProposalCache.h"

namespace tonvik {

ContinuousAdaptationProposal
SearchAdaptationProposalCache::continuous(const SearchAdaptationSession& session,
                                          const std::string& targetId,
                                          const TargetSearchCapabilities& capabilities) {
    const TargetAdaptationState* state = session.target(targetId);
    if (!state) {
        return {};
    }
    const auto kept = kept_.find(targetId);
    if (kept != kept_.end() && kept->second.sessionRevision == session.revision() &&
        kept->second.distanceMinimum == capabilities.distanceMinimum &&
        kept->second.distanceMaximum == capabilities.distanceMaximum) {
        return kept->second.proposal;
    }
    const ContinuousAdaptationProposal proposal = proposeContinuousAdaptation(*state, capabilities);
    kept_.insert_or_assign(targetId, Kept{session.revision(), capabilities.distanceMinimum,
                                          capabilities.distanceMaximum, proposal});
    return proposal;
}

} // namespace tonvik
