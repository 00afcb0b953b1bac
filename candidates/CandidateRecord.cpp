#include "candidates/CandidateRecord.h"

#include <algorithm>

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

namespace {

// Ids of one plug-in's parameters share a long prefix and differ at their end: comparing the
// last byte first settles most mismatches.
bool sameTargetId(const std::string& a, const std::string& b) {
    return a.size() == b.size() && (a.empty() || a.back() == b.back()) && a == b;
}

} // namespace

const CandidateTargetValue*
findCandidateTargetValue(const std::vector<CandidateTargetValue>& values,
                         const std::string& targetId) {
    for (const CandidateTargetValue& value : values) {
        if (sameTargetId(value.targetId, targetId)) {
            return &value;
        }
    }
    return nullptr;
}

const CandidateTargetValue*
findCandidateTargetValue(const std::vector<CandidateTargetValue>& values,
                         const std::string& targetId, std::size_t slot) {
    if (values.empty()) {
        return nullptr;
    }
    const std::size_t start = std::min(slot, values.size() - 1);
    for (std::size_t k = start + 1; k-- > 0;) {
        if (sameTargetId(values[k].targetId, targetId)) {
            return &values[k];
        }
    }
    for (std::size_t k = start + 1; k < values.size(); ++k) {
        if (sameTargetId(values[k].targetId, targetId)) {
            return &values[k];
        }
    }
    return nullptr;
}

} // namespace tonvik
