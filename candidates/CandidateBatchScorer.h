#pragma once

#include "candidates/CandidateDistance.h"
#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace tonvik {

namespace detail {

// The quality of one candidate batch.
struct BatchScore {
    std::int32_t collisions = 0;  // missing signatures, taken ones, and repeats within the batch
    double minimumDistance = 1.0; // smallest nearest-neighbour distance (1: none measurable)
    double meanNearestDistance = 1.0;                   // mean nearest-neighbour distance
    std::vector<CandidateCoverageSignature> signatures; // sorted ascending

    bool operator==(const BatchScore&) const = default;
};

BatchScore scoreBatch(const std::vector<CandidateTargetPlan>& plans,
                      const std::vector<CandidateRecord>& existingRecords,
                      const std::set<CandidateCoverageSignature>& existingSignatures,
                      const std::vector<CandidateRecord>& batch);

// True when a is strictly better than b.
bool betterScore(const BatchScore& a, const BatchScore& b);

// Fewer collisions, then a larger smallest distance, then a larger mean distance (both beyond
// 1e-12); empty when these tie and the signatures decide.
template <typename Score> std::optional<bool> batchQualityDecides(const Score& a, const Score& b) {
    if (a.collisions != b.collisions) {
        return a.collisions < b.collisions;
    }
    if (std::fabs(a.minimumDistance - b.minimumDistance) > 1e-12) {
        return a.minimumDistance > b.minimumDistance;
    }
    if (std::fabs(a.meanNearestDistance - b.meanNearestDistance) > 1e-12) {
        return a.meanNearestDistance > b.meanNearestDistance;
    }
    return std::nullopt;
}

} // namespace detail

// Scores arrangements of a batch many times over: every token and every per-target distance is
// computed once, up front, so that one score costs only table look-ups. Its results equal
// detail::scoreBatch of the arranged batch.
class CandidateBatchScorer {
  public:
    // Signatures as token numbers, flat and sorted; numbers follow the tokens' byte order, so
    // the order of these lists is the order of the signatures.
    struct Score {
        std::int32_t collisions = 0;
        double minimumDistance = 1.0;
        double meanNearestDistance = 1.0;
        std::vector<std::uint32_t> signatureTokens;
        std::size_t signatureCount = 0;
    };
    // arrangement[c][j]: the entry of column c that batch record j holds.
    using Arrangement = std::vector<std::vector<std::int32_t>>;

    // columns[c]: the values the batch holds for the target of plan c, as many as the batch
    // has records; plan p reads column sources[p]. Dimensions are over the existing records and
    // the batch: no arrangement changes them.
    CandidateBatchScorer(std::size_t batchSize, const std::vector<CandidateTargetPlan>& plans,
                         const std::vector<CandidateRecord>& existingRecords,
                         const std::set<CandidateCoverageSignature>& existingSignatures,
                         const std::vector<std::vector<const CandidateTargetValue*>>& columns,
                         const std::vector<std::size_t>& sources,
                         const CandidateDistanceDimensionSet& dimensions);

    void score(const Arrangement& arrangement, Score& out) const;

    // The signatures of a score as texts.
    std::vector<CandidateCoverageSignature> signatureTexts(const Score& score) const;

  private:
    struct Cell {
        double distance = 0.0;
        bool measurable = true;
    };
    struct Dimension {
        std::size_t column = 0;
        std::vector<Cell> batch;    // entry x entry
        std::vector<Cell> existing; // entry x existing record
    };
    struct SignaturePart {
        std::size_t column = 0;
        std::vector<std::int32_t> tokenOfEntry; // -1: the entry has no token
        std::vector<std::string> tokens;        // sorted, distinct
    };

    bool takenSignature(const std::uint32_t* tokens) const;
    template <typename CellOf> std::optional<double> averageOverDimensions(CellOf cellOf) const;
    std::optional<double> batchDistance(const Arrangement& arrangement, std::size_t a,
                                        std::size_t b) const;
    std::optional<double> existingDistance(const Arrangement& arrangement, std::size_t a,
                                           std::size_t e) const;

    std::size_t batchSize_ = 0;
    std::size_t existingCount_ = 0;
    std::vector<SignaturePart> signatureParts_;
    std::vector<std::uint32_t> takenSignatures_; // flat, sorted, one row per taken signature
    std::size_t takenCount_ = 0;
    std::vector<Dimension> dimensions_;
    // Scratch of score(), kept to avoid allocating per score.
    mutable std::vector<std::uint32_t> rows_;
    mutable std::vector<std::size_t> order_;
    mutable std::vector<double> nearest_;
    mutable std::vector<char> measured_;
};

// True when a is strictly better than b.
bool betterBatchScore(const CandidateBatchScorer::Score& a, const CandidateBatchScorer::Score& b);

} // namespace tonvik
