#pragma once

#include "candidates/CandidateDistance.h"
#include "candidates/CandidateExistingValues.h"
#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"
#include "candidates/TakenCoverageSignatures.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

// Measurable shares and distances lie in [0, 1]; infinity marks the ones that cannot be
// measured, so that sums and minimums carry it along.
inline constexpr double kNotMeasurable = std::numeric_limits<double>::infinity();

// Everything a batch search looks up, computed once from the values the batch holds: each
// target's tokens as numbers and each dimension's shares between entries, so that scoring an
// arrangement of the batch costs only table look-ups.
struct CandidateBatchTables {
    // A dimension's share of a pair's distance, infinite when the pair cannot be measured on it,
    // so that a sum over the dimensions is infinite exactly when some share is missing.
    struct Dimension {
        std::size_t plan = 0;
        std::size_t column = 0;
        std::vector<double> batch;    // entry x entry
        std::vector<double> existing; // entry x existing record
    };
    // One per active plan, in plan order. Token numbers follow the tokens' byte order, so rows
    // of token numbers sort as the signatures do.
    struct SignaturePart {
        std::size_t plan = 0;
        std::size_t column = 0;
        std::vector<std::int32_t> tokenOfEntry; // -1: the entry has no token
        std::vector<std::string> tokens;        // sorted, distinct
    };

    // columns[c]: the values the batch holds for the target of plan c, as many as the batch has
    // records; plan p reads column sources[p]. Dimensions are over the existing records and the
    // batch: no arrangement changes them.
    CandidateBatchTables(std::size_t batchSize, const std::vector<CandidateTargetPlan>& plans,
                         const CandidateExistingValues& existingValues,
                         const TakenCoverageSignatures& existingSignatures,
                         const std::vector<std::vector<const CandidateTargetValue*>>& columns,
                         const std::vector<std::size_t>& sources,
                         const CandidateDistanceDimensionSet& dimensions);

    std::size_t width() const { return signatureParts.size(); }
    // Whether an existing record has the signature of this row of token numbers.
    bool takenSignature(const std::uint32_t* tokens) const;
    // The signature of batch record j under an arrangement (arrangement[c][j]: the entry of
    // column c it holds); empty where an entry has no token.
    std::optional<CandidateCoverageSignature>
    recordSignature(const std::vector<std::vector<std::int32_t>>& arrangement, std::size_t j) const;
    // Rows of token numbers as texts.
    std::vector<CandidateCoverageSignature> signatureTexts(const std::vector<std::uint32_t>& tokens,
                                                           std::size_t count) const;

    std::size_t batchSize = 0;
    std::size_t existingCount = 0;
    std::vector<SignaturePart> signatureParts;
    std::vector<std::uint32_t> takenSignatures; // flat, sorted, one row per taken signature
    std::size_t takenCount = 0;
    std::vector<Dimension> dimensions;
};

// Rows are a few tokens wide: plain loops beat library calls here. With no active plan they are
// no tokens wide, so rows are addressed as data() + offset, never through an element.
inline bool tokenRowLess(const std::uint32_t* a, const std::uint32_t* b, std::size_t width) {
    for (std::size_t k = 0; k < width; ++k) {
        if (a[k] != b[k]) {
            return a[k] < b[k];
        }
    }
    return false;
}

inline bool tokenRowEqual(const std::uint32_t* a, const std::uint32_t* b, std::size_t width) {
    for (std::size_t k = 0; k < width; ++k) {
        if (a[k] != b[k]) {
            return false;
        }
    }
    return true;
}

} // namespace tonvik
