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

    explicit CandidateBatchScorer(const CandidateBatchTables& tables);

    void score(const Arrangement& arrangement, CandidateBatchScore& out);
    // The same, when the arrangement differs from the one scored last in these columns at most.
    void score(const Arrangement& arrangement, std::span<const std::size_t> changedColumns,
               CandidateBatchScore& out);
    // Goes back to the arrangement scored before the last score, which the caller has put back
    // in place: what that score measured again is taken back instead of measured a third time.
    void revertLastScore();

  private:
    // Marks the records whose entries differ from the last scored arrangement and adopts it,
    // keeping what it replaces for revertLastScore.
    void noteChanges(const Arrangement& arrangement, std::span<const std::size_t> columns);
    void keepRecord(std::size_t j);
    // Measures again the records whose entries changed, and their pairs.
    void measureChanges(const Arrangement& arrangement, std::span<const std::size_t> columns);
    // Reads only the signature parts and dimensions of these columns: no other entry of the
    // record moved.
    void measureRecord(std::size_t j, std::span<const std::size_t> columns);
    // The record's bounds towards every existing record, summed over all its dimensions, and
    // its nearest existing record.
    void measureExistingWhole(std::size_t j);
    // The same after a few of the record's dimensions changed: the bounds kept move by the
    // changed ones.
    void measureExistingChanged(std::size_t j);
    // The smallest distance sum towards an existing record: summed exactly only for the
    // existing records whose bound does not already exceed the least sum found.
    void findNearestExisting(std::size_t j, const std::uint16_t* bounds);
    double existingSum(std::size_t j, std::size_t e) const;
    std::uint16_t* existingBoundsOf(std::size_t j, unsigned side);
    // Writes again the shares of the record dimensions listed in moved_, towards every record
    // and back, from the entries held.
    void refreshShares();
    // Measures again every pair of a changed record.
    void measurePairs();

    const CandidateBatchTables& tables_;
    // The signature parts and the dimensions that read each column, column by column, with
    // where each column's list starts (one more than the columns).
    std::vector<std::size_t> partsOfColumns_;
    std::vector<std::size_t> partsStart_;
    std::vector<std::size_t> dimensionsOfColumns_;
    std::vector<std::size_t> dimensionsStart_;

    // What the last scored arrangement gave, per record (and per dimension where it says so).
    Arrangement scored_;                 // empty until the first score
    std::vector<char> changed_;          // entries differ from the arrangement scored before
    std::vector<std::uint32_t> rows_;    // signature tokens, as int32 -1 where missing
    std::vector<std::uint32_t> missing_; // how many parts of the record lack a token
    std::vector<char> taken_;            // none missing, and an existing record has it too
    std::vector<std::size_t> entries_;   // per record and dimension: the entry it holds
    std::vector<std::size_t> entriesByDimension_; // the same, dimension by dimension
    // Record x dimension x record (rows padded to stride_): each dimension's share between the
    // entries two records hold, so that a record's distances to all others add up row by row.
    std::vector<double> recordShares_;
    std::size_t stride_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> moved_; // record and dimension moved last
    std::vector<char> rowMoved_;       // scratch: per record and dimension, listed in moved_
    std::vector<std::size_t> movedIn_; // scratch: per dimension, how many records moved in it
    std::vector<std::size_t> movedDimensions_; // scratch: the dimensions listed in moved_
    std::vector<double> existingNearest_;      // infinite: none measurable
    // Per record and existing record: the sum of the bounds of its shares, in units of the
    // tables' bound unit, exact as whole numbers are. Each record has two rows of them, the
    // last scored one on its side and the one before on the other, so that going back is a
    // turn of the side.
    std::vector<std::uint16_t> existingBounds_;
    std::vector<unsigned> sumsSide_;
    std::vector<std::uint16_t> blockLeast_;      // scratch: the least bound of each block of them
    std::vector<double> pairDistances_;          // record x record, infinite: not measurable
    std::vector<std::size_t> changedDimensions_; // scratch: one record's moved dimensions
    std::vector<std::size_t> changedFrom_;       // scratch: the entries they held
    std::vector<std::size_t> order_;             // scratch: present records in signature order
    std::vector<std::size_t> allColumns_;        // 0, 1, ... for a whole comparison

    // What the last score replaced: the entries it changed (column, record, entry before) and,
    // record by record, its measures before.
    struct KeptEntry {
        std::size_t column;
        std::size_t record;
        std::int32_t entry;
    };
    std::vector<KeptEntry> keptEntries_;
    std::vector<std::size_t> keptRecords_;
    std::vector<std::uint32_t> keptRows_;
    std::vector<std::uint32_t> keptMissing_;
    std::vector<char> keptTaken_;
    std::vector<std::size_t> keptDimensionEntries_;
    std::vector<double> keptExistingNearest_;
    std::vector<unsigned> keptSumsSide_;
    std::vector<double> keptPairDistances_;
};

} // namespace tonvik
