#pragma once

#include "candidates/CandidateBatchScorer.h"
#include "candidates/CandidateBatchTables.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tonvik {

// Tries every combination of a batch: plan 0 keeps its marginal order, each later plan runs
// through the permutations of its values in lexicographic order, and a combination replaces
// the best only when strictly better, so the earlier one keeps a tie.
//
// The walk places one record's value of one plan at a time and carries each record's distance
// sums along, plan by plan in dimension order (as candidateValueDistance adds them, so the
// numbers are the same): a combination costs the few sums its last plan adds, not a new score.
// A branch ends once it cannot beat the best: none of the combinations it skips would have
// replaced the best. Before a plan is placed, the plans placed so far bound every combination
// below: collisions from entries without a token; distances from the sums so far and what the
// later dimensions add, each record at most their largest share and all records together
// exactly the shares of the entries they are dealt; signatures from the tokens so far followed
// by the smallest ones. Each record placed before the last plan bounds them too: its nearest
// existing record is no farther than the largest shares still to come allow. Once the last plan has
// placed a few records, those records are complete: other records only add collisions and only
// bring records closer.
//
// When every share is 0 or 1 (targets on pills), scores that differ do so by far more than the
// tolerance, so "better" orders them strictly: of entries of a plan that score alike only the
// first is tried at each place, since the others give the same batches later, and a batch never
// replaces its equal.
class CandidateExhaustiveBatchSearch {
  public:
    // Every combination is tried only for batches this small.
    static constexpr std::size_t kMaxBatch = 8;

    CandidateExhaustiveBatchSearch(const CandidateBatchTables& tables, std::size_t planCount);

    CandidateBatchScorer::Arrangement run();
    const CandidateBatchScore& bestScore() const { return bestScore_; }

  private:
    void walk(std::size_t p, std::size_t j);
    // Adds record j's entry of plan p to its sums and signature; false when the records now
    // complete show that no combination that starts with them can beat the best.
    bool place(std::size_t p, std::size_t j);
    // after = before + shares, and the least of after + left: how far the nearest existing
    // record can still lie.
    static double addSharesReach(const double* before, const double* shares, const double* left,
                                 double* after, std::size_t count);
    bool completeRecord(std::size_t j);
    // The same over the byte sums of whole shares (see wholeSums_): dimension t adds the shares
    // of record j's entry and gives the reach; the sum towards record j's nearest existing
    // record once it is complete; a level's byte sums copied into existingSums_ for the bounds.
    void prepareWholeSums();
    double addWholeSharesReach(std::size_t t, std::size_t j, std::size_t entry);
    double nearestWholeSum(std::size_t level, std::size_t j, std::int32_t last) const;
    void widenWholeSums(std::size_t level);
    double nearestExisting(std::size_t j, bool bounded);
    bool beatenBy(double minimum) const;
    void evaluateCombination();
    double meanNearestDistance() const;
    void sortedSignatures(CandidateBatchScore& score);
    double pairDistance(std::size_t a, std::size_t b) const; // a > b

    // Bounds of the combinations below the plans placed before plan p.
    void prepareBounds();
    void prepareSharesLeft();
    bool branchCannotBeat(std::size_t p);
    bool distancesCannotBeat(std::size_t p);
    bool existingReachBeaten(double reach, std::size_t p) const;
    // A reach from which on existingReachBeaten surely answers false, given the best.
    double reachFloor() const;
    // Upper bounds of the smallest and the mean nearest-neighbour distance.
    std::pair<double, double> distanceBounds(std::size_t level);
    // The largest smallest of values (ascending, finite) that a total can be spread over, each
    // value given at most cap.
    static double spreadLevel(const double* values, std::size_t count, double total, double cap);
    void prepareEntryClasses();
    bool triedAlike(std::size_t p, std::vector<std::int32_t>::const_iterator first,
                    std::vector<std::int32_t>::const_iterator chosen) const;
    bool signaturesCannotBeat(std::size_t parts);

    const CandidateBatchTables& tables_;
    std::size_t n_;
    std::size_t planCount_;
    std::size_t existing_;
    std::size_t count_; // dimensions
    std::size_t width_; // signature tokens
    std::vector<std::int32_t> dimensionOfPlan_;
    std::vector<std::int32_t> partOfPlan_;

    // Per dimension: each entry's shares towards the existing records, entry x existing record.
    std::vector<std::vector<double>> existingShares_;
    CandidateBatchScorer::Arrangement current_;
    // Per dimension level (0: none added yet), record and existing record, or record and
    // earlier record: the shares added so far.
    std::vector<double> existingSums_;
    // When every share towards the existing records is 0 or 1 (targets on pills) and the
    // dimensions are few, the sums towards them are kept as bytes instead, and a level of
    // existingSums_ is filled from them only where a bound reads it.
    bool wholeSums_ = false;
    std::vector<std::uint8_t> wholeExistingSums_;
    std::vector<std::uint8_t> wholeShares_;    // per dimension, entry and existing record
    std::vector<std::uint8_t> wholeShareLeft_; // as existingShareLeft_
    std::vector<double> pairSums_;
    std::vector<std::uint32_t> rows_; // per record: its signature's token numbers
    std::vector<char> missing_;       // per record and token: the entry has no token
    // Per complete record: what it and the records before it show.
    std::vector<char> present_;
    std::vector<double> nearestExisting_; // infinite: none measurable
    std::vector<std::size_t> nearFirst_;  // per record: the existing record to look at first
    std::vector<std::int32_t> prefixCollisions_;
    std::vector<double> prefixMinimum_;

    // Per plan: the dimensions and signature parts of the plans before it.
    std::vector<std::size_t> dimensionsBefore_;
    std::vector<std::size_t> partsBefore_;
    // Per dimension level: the largest shares the dimensions from it on can still add, to a pair
    // of records and to each existing record.
    std::vector<double> pairShareLeft_;
    std::vector<double> existingShareLeft_;
    // The same for all records together: the shares of every pair of entries, and of every entry
    // to each existing record.
    std::vector<double> pairTotalLeft_;
    std::vector<double> existingTotalLeft_;
    std::vector<std::uint64_t> combinationsFrom_;
    // Per dimension level: the existing record whose spread level last set the bound.
    std::vector<std::size_t> lowestExisting_;
    // Per plan: distance bounds that failed in a row, and how many branches to leave unbounded.
    std::vector<std::uint32_t> boundMisses_;
    std::vector<std::uint32_t> boundSkips_;
    // Scratch, per existing record: what the records' sums towards it add up to.
    std::vector<double> existingCapped_;
    std::vector<double> existingAll_;
    std::vector<double> existingLeast_;
    // Per plan and entry: the first entry that scores alike; empty unless every share is whole.
    std::vector<std::vector<std::int32_t>> entryClass_;
    // Per signature part: every entry of it and of the parts after it has a token.
    std::vector<char> tokensFrom_;
    std::vector<std::uint32_t> signatureBound_; // scratch

    CandidateBatchScorer::Arrangement best_;
    CandidateBatchScore bestScore_;
    CandidateBatchScore trial_;
    std::vector<std::size_t> order_; // scratch: present records in signature order
    bool haveBest_ = false;
    double reachFloor_ = 0.0;
};

} // namespace tonvik
