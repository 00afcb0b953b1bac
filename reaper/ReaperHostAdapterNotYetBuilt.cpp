// Operations whose REAPER side is not built yet. Each answers its neutral failure, also where
// HostAdapter's base would answer success without doing anything, so a caller treats the
// render, the media or the audition as unavailable and never goes on as if it had acted.

#include "reaper/ReaperHostAdapter.h"

namespace tonvik {

bool ReaperHostAdapter::applyAuditionRoutingHandoff(const ResolvedListenWindow&) {
    return false;
}

bool ReaperHostAdapter::restoreAuditionRoutingHandoff() {
    return false;
}

bool ReaperHostAdapter::auditionRoutingHandoffActive() {
    return false;
}

bool ReaperHostAdapter::selectAuditionCandidate(ProbeCandidateSide) {
    return false;
}

} // namespace tonvik
