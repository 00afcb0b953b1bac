#include "candidates/TakenCoverageSignatures.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace tonvik {

namespace {

bool signatureLess(const CandidateCoverageSignature* a, const CandidateCoverageSignature* b) {
    return *a < *b;
}

// The eight bytes of a signature's first token after the prefix all first tokens share, in
// byte order (zeros past its end): of two signatures, the one with the smaller key is the
// smaller, and equal keys leave it to the whole comparison. A run's first tokens share a long
// target id.
std::uint64_t firstTokenKey(const CandidateCoverageSignature& signature, std::size_t shared) {
    const std::string& token = signature.front();
    std::uint64_t key = 0;
    for (std::size_t k = shared; k < shared + 8; ++k) {
        key = key << 8 | (k < token.size() ? static_cast<unsigned char>(token[k]) : 0U);
    }
    return key;
}

} // namespace

TakenCoverageSignatures::TakenCoverageSignatures(const std::vector<CandidateRecord>& records) {
    sorted_.reserve(records.size());
    for (const CandidateRecord& record : records) {
        if (!record.coverageSignature.empty()) {
            sorted_.push_back(&record.coverageSignature);
        }
    }
    if (sorted_.empty()) {
        return;
    }
    const std::string& first = sorted_.front()->front();
    std::size_t shared = first.size();
    for (const CandidateCoverageSignature* signature : sorted_) {
        const std::string& token = signature->front();
        if (token.size() >= shared && token.compare(0, shared, first, 0, shared) == 0) {
            continue; // most share it all
        }
        shared = static_cast<std::size_t>(
            std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(shared),
                          token.begin(), token.end())
                .first -
            first.begin());
    }
    std::vector<std::pair<std::uint64_t, const CandidateCoverageSignature*>> keyed;
    keyed.reserve(sorted_.size());
    for (const CandidateCoverageSignature* signature : sorted_) {
        keyed.emplace_back(firstTokenKey(*signature, shared), signature);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : *a.second < *b.second;
    });
    sorted_.clear();
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        if (k == 0 || keyed[k].first != keyed[k - 1].first ||
            *keyed[k].second != *keyed[k - 1].second) {
            sorted_.push_back(keyed[k].second);
        }
    }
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
