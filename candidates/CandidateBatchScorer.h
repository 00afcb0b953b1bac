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
// computed once, up front, so that one score costs only table look-ups. A search changes a few
// records between scores (a swap, the tail of a permutation), so the scorer keeps each record's
// signature and distances from the arrangement it scored last and measures again only the
// records whose entries changed. Its results equal detail::scoreBatch of the arranged batch.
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
    // What the first records of a batch already settle: other records only add collisions and
    // only bring records closer, so no batch that starts with them does better on either.
    struct PrefixQuality {
        std::int32_t collisions = 0;
        double minimumDistance = 1.0;
    };

    // columns[c]: the values the batch holds for the target of plan c, as many as the batch
    // has records; plan p reads column sources[p]. Dimensions are over the existing records and
    // the batch: no arrangement changes them.
    CandidateBatchScorer(std::size_t batchSize, const std::vector<CandidateTargetPlan>& plans,
                         const std::vector<CandidateRecord>& existingRecords,
                         const std::set<CandidateCoverageSignature>& existingSignatures,
                         const std::vector<std::vector<const CandidateTargetValue*>>& columns,
                         const std::vector<std::size_t>& sources,
                         const CandidateDistanceDimensionSet& dimensions);

    void score(const Arrangement& arrangement, Score& out);
    // The quality of the arrangement's first `count` records.
    PrefixQuality prefixQuality(const Arrangement& arrangement, std::size_t count);

    // The signatures of a score as texts.
    std::vector<CandidateCoverageSignature> signatureTexts(const Score& score) const;

  private:
    // A dimension's share of a pair's distance, infinite when the pair cannot be measured on it,
    // so that a sum over the dimensions is infinite exactly when some share is missing.
    struct Dimension {
        std::size_t column = 0;
        std::vector<double> batch;    // entry x entry
        std::vector<double> existing; // entry x existing record
    };
    struct SignaturePart {
        std::size_t column = 0;
        std::vector<std::int32_t> tokenOfEntry; // -1: the entry has no token
        std::vector<std::string> tokens;        // sorted, distinct
    };

    bool takenSignature(const std::uint32_t* tokens) const;
    // Marks the records whose entries differ from the last scored arrangement and adopts it.
    void noteChanges(const Arrangement& arrangement);
    // Measures again the records whose entries changed, and their pairs.
    void measureChanges(const Arrangement& arrangement);
    void measureRecord(std::size_t j);
    void measurePair(std::size_t a, std::size_t b);

    std::size_t batchSize_ = 0;
    std::size_t existingCount_ = 0;
    std::vector<SignaturePart> signatureParts_;
    std::vector<std::uint32_t> takenSignatures_; // flat, sorted, one row per taken signature
    std::size_t takenCount_ = 0;
    std::vector<Dimension> dimensions_;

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
};

// True when a is strictly better than b.
bool betterBatchScore(const CandidateBatchScorer::Score& a, const CandidateBatchScorer::Score& b);

// True when no batch that starts with the prefix can be strictly better than best: it has more
// collisions, or as many and a smallest distance below best's by more than the tolerance.
bool prefixCannotBeat(const CandidateBatchScorer::PrefixQuality& prefix,
                      const CandidateBatchScorer::Score& best);

} // namespace tonvik
