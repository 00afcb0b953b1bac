/*
 * Hands out a target's continuous proposal from a map and works it out again when the session
 * revision or a distance bound differs.
 */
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
    // Looked up after the check above, so an unknown target adds no entry.
    Kept& kept = kept_[targetId];
    if (!kept.proposal || kept.sessionRevision != session.revision() ||
        kept.distanceMinimum != capabilities.distanceMinimum ||
        kept.distanceMaximum != capabilities.distanceMaximum) {
        kept.proposal = proposeContinuousAdaptation(*state, capabilities, kept.profiles);
        // Set after the proposal: if that throws, the old keys still mismatch and the next call
        // tries again.
        kept.sessionRevision = session.revision();
        kept.distanceMinimum = capabilities.distanceMinimum;
        kept.distanceMaximum = capabilities.distanceMaximum;
    }
    return *kept.proposal;
}

} // namespace tonvik
