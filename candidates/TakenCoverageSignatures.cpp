#include "candidates/TakenCoverageSignatures.h"

#include <algorithm>

namespace tonvik {

namespace {

bool signatureLess(const CandidateCoverageSignature* a, const CandidateCoverageSignature* b) {
    return *a < *b;
}

} // namespace

TakenCoverageSignatures::TakenCoverageSignatures(const std::vector<CandidateRecord>& records) {
    sorted_.reserve(records.size());
    for (const CandidateRecord& record : records) {
        if (!record.coverageSignature.empty()) {
            sorted_.push_back(&record.coverageSignature);
        }
    }
    std::sort(sorted_.begin(), sorted_.end(), signatureLess);
    sorted_.erase(std::unique(sorted_.begin(), sorted_.end(),
                              [](const CandidateCoverageSignature* a,
                                 const CandidateCoverageSignature* b) { return *a == *b; }),
                  sorted_.end());
}

TakenCoverageSignatures::TakenCoverageSignatures(
    const std::set<CandidateCoverageSignature>& signatures) {
    sorted_.reserve(signatures.size());
    for (const CandidateCoverageSignature& signature : signatures) {
        sorted_.push_back(&signature);
    }
}

bool TakenCoverageSignatures::contains(const CandidateCoverageSignature& signature) const {
    const auto found = std::lower_bound(sorted_.begin(), sorted_.end(), &signature, signatureLess);
    return found != sorted_.end() && **found == signature;
}

} // namespace tonvik
