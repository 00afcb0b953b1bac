#include "candidates/CandidateRecord.h"

namespace tonvik {

bool candidateValueIsRenderConfirmedEvidence(const CandidateTargetValue& value) {
    switch (value.status) {
    case CandidateTargetValueStatus::realised:
    case CandidateTargetValueStatus::fixed:
    case CandidateTargetValueStatus::before:
    case CandidateTargetValueStatus::runBefore:
        return true;
    case CandidateTargetValueStatus::sampled:
    case CandidateTargetValueStatus::unconfirmed:
        return false;
    }
    return false; // a status read from elsewhere that this build does not know
}

const CandidateTargetValue*
findCandidateTargetValue(const std::vector<CandidateTargetValue>& values,
                         const std::string& targetId) {
    for (const CandidateTargetValue& value : values) {
        if (value.targetId == targetId) {
            return &value;
        }
    }
    return nullptr;
}

} // namespace tonvik
