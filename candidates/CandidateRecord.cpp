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
    // Ids of one plug-in's parameters share a long prefix and differ at their end: comparing
    // the last byte first settles most mismatches.
    const std::size_t size = targetId.size();
    for (const CandidateTargetValue& value : values) {
        if (value.targetId.size() == size &&
            (size == 0 || value.targetId.back() == targetId.back()) && value.targetId == targetId) {
            return &value;
        }
    }
    return nullptr;
}

} // namespace tonvik
