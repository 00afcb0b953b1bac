#pragma once

#include "candidates/CandidateBatchTables.h"
#include "candidates/CandidateRecord.h"
#include "candidates/CandidateTargetPlan.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <utility>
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
// kArithmeticTolerance); empty when these tie and the signatures decide.
template <typename Score> std::optional<bool> batchQualityDecides(const Score& a, const Score& b) {
    if (a.collisions != b.collisions) {
        return a.collisions < b.collisions;
    }
    if (std::fabs(a.minimumDistance - b.minimumDistance) > kArithmeticTolerance) {
        return a.minimumDistance > b.minimumDistance;
    }
    if (std::fabs(a.meanNearestDistance - b.meanNearestDistance) > kArithmeticTolerance) {
        return a.meanNearestDistance > b.meanNearestDistance;
    }
    return std::nullopt;
}

} // namespace detail

// The score of one arrangement of a batch, signatures as rows of token numbers, flat and
// sorted; the order of these lists is the order of the signatures.
struct CandidateBatchScore {
    std::int32_t collisions = 0;
    double minimumDistance = 1.0;
    double meanNearestDistance = 1.0;
    std::vector<std::uint32_t> signatureTokens;
    std::size_t signatureCount = 0;
};

// True when a is strictly better than b.
bool betterBatchScore(const CandidateBatchScore& a, const CandidateBatchScore& b);

// Scores arrangements of a batch many times over, from the batch's tables. A search changes a
// few records between scores (a swap), so the scorer keeps each record's signature and
// distances from the arrangement it scored last and measures again only the records whose
// entries changed. Its results equal detail::scoreBatch of the arranged batch.
class CandidateBatchScorer {
  public:
    // arrangement[c][j]: the entry of column c that batch record j holds.
    using Arrangement = std::vector<std::vector<std::int32_t>>;

    explicit CandidateBatchScorer(const CandidateBatchTables& tables) : tables_(tables) {}

    void score(const Arrangement& arrangement, CandidateBatchScore& out);
    // The same, when the arrangement differs from the one scored last in these columns at most.
    void score(const Arrangement& arrangement, std::span<const std::size_t> changedColumns,
               CandidateBatchScore& out);

  private:
    // Marks the records whose entries differ from the last scored arrangement and adopts it.
    void noteChanges(const Arrangement& arrangement, std::span<const std::size_t> columns);
    // Measures again the records whose entries changed, and their pairs.
    void measureChanges(const Arrangement& arrangement, std::span<const std::size_t> columns);
    void measureRecord(std::size_t j);
    // Measures the pairs listed in pairs_.
    void measurePairs();

    const CandidateBatchTables& tables_;

    // What the last scored arrangement gave, per record (and per dimension where it says so).
    Arrangement scored_;                   // empty until the first score
    std::vector<char> changed_;            // entries differ from the arrangement scored before
    std::vector<std::uint32_t> rows_;      // signature tokens
    std::vector<char> present_;            // the record has a signature
    std::vector<char> taken_;              // and an existing record has it too
    std::vector<std::size_t> entries_;     // per record and dimension: the entry it holds
    std::vector<const double*> batchRows_; // per record and dimension: its row of shares
    std::vector<double> existingNearest_;  // infinite: none measurable
    std::vector<double> pairDistances_;    // record x record, infinite: not measurable
    std::vector<double> sums_;             // scratch: one existing record each
    std::vector<std::size_t> order_;       // scratch: present records in signature order
    std::vector<std::pair<std::size_t, std::size_t>> pairs_; // scratch: pairs to measure again
    std::vector<std::size_t> allColumns_;                    // 0, 1, ... for a whole comparison
};

} // namespace tonvik
