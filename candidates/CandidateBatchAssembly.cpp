#include "candidates/CandidateBatchAssembly.h"

#include "candidates/CandidateBatchScorer.h"
#include "candidates/CandidateExhaustiveBatchSearch.h"
#include "candidates/CandidateRandomStream.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tonvik {

namespace {

using Arrangement = CandidateBatchScorer::Arrangement;
using Score = CandidateBatchScore;

// Every combination is tried for batches of up to eight while (N!)^(P-1) stays within this many
// batches. A single plan always passes the second test (it is never permuted), but not the
// first: a larger batch of one target takes the shuffled restarts.
constexpr std::size_t kExhaustiveBatchLimit = CandidateExhaustiveBatchSearch::kMaxBatch;
constexpr std::uint64_t kExhaustiveCombinationLimit = 50000;

bool exhaustive(std::size_t n, std::size_t planCount) {
    if (n > kExhaustiveBatchLimit) {
        return false;
    }
    std::uint64_t factorial = 1;
    for (std::uint64_t k = 2; k <= n; ++k) {
        factorial *= k;
    }
    std::uint64_t combinations = 1;
    for (std::size_t p = 1; p < planCount; ++p) {
        if (combinations > kExhaustiveCombinationLimit / factorial) {
            return false;
        }
        combinations *= factorial;
    }
    return combinations <= kExhaustiveCombinationLimit;
}

std::vector<std::int32_t> identity(std::size_t n) {
    std::vector<std::int32_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// The best of several shuffles of every plan, each improved by pairwise swaps.
class RestartSearch {
  public:
    RestartSearch(const CandidatePreparationRequest& request, const CandidateBatchTables& tables,
                  std::size_t n)
        : request_(request), scorer_(tables), n_(n), planCount_(request.plans.size()) {}

    Arrangement run() {
        const std::size_t attempts = n_ < 5 ? 8 : n_ < 11 ? 6 : 4;
        for (std::size_t attempt = 0; attempt < attempts; ++attempt) {
            current_.assign(planCount_, {});
            for (std::size_t p = 0; p < planCount_; ++p) {
                std::vector<std::int32_t> order = identity(n_);
                const std::uint64_t stream = targetStream(request_, request_.plans[p], attempt + 1);
                for (std::size_t l = n_; l >= 2; --l) {
                    const std::uint64_t x = randomStreamDraw(stream, l);
                    std::swap(order[l - 1], order[x % l]);
                }
                current_[p] = std::move(order);
            }
            scorer_.score(current_, currentScore_);
            if (planCount_ >= 2) {
                improveBySwaps();
            }
            if (!haveBest_ || betterBatchScore(currentScore_, bestScore_)) {
                best_ = current_;
                bestScore_ = currentScore_;
                haveBest_ = true;
            }
        }
        return best_;
    }

    const Score& bestScore() const { return bestScore_; }

  private:
    void improveBySwaps() {
        const std::size_t budget = n_ < 5 ? 400 : n_ < 11 ? 160 : 80;
        std::size_t evaluations = 0;
        bool completed = false;
        const bool improved = swapPass(budget, evaluations, completed);
        if (completed && improved && n_ < 11) {
            swapPass(budget, evaluations, completed);
        }
    }

    // One pass over every swap of two records' values of one plan (plan 0 excepted), keeping
    // the swaps that make the batch strictly better. Answers whether any did.
    bool swapPass(std::size_t budget, std::size_t& evaluations, bool& completed) {
        bool improved = false;
        for (std::size_t p = 1; p < planCount_; ++p) {
            std::vector<std::int32_t>& order = current_[p];
            for (std::size_t m = 0; m + 1 < n_; ++m) {
                for (std::size_t l = m + 1; l < n_; ++l) {
                    if (evaluations >= budget) {
                        completed = false;
                        return improved;
                    }
                    std::swap(order[m], order[l]);
                    // The scorer holds the arrangement before the swap: only this plan moved.
                    const std::size_t moved[] = {p};
                    scorer_.score(current_, moved, trial_);
                    if (betterBatchScore(trial_, currentScore_)) {
                        std::swap(currentScore_, trial_);
                        improved = true;
                    } else {
                        std::swap(order[m], order[l]);
                        scorer_.revertLastScore();
                    }
                    ++evaluations;
                }
            }
        }
        completed = true;
        return improved;
    }

    const CandidatePreparationRequest& request_;
    CandidateBatchScorer scorer_;
    std::size_t n_;
    std::size_t planCount_;
    Arrangement current_;
    Score currentScore_;
    Score trial_;
    Arrangement best_;
    Score bestScore_;
    bool haveBest_ = false;
};

} // namespace

CandidateBatchAssembly assembleBatch(const CandidatePreparationRequest& request,
                                     const CandidateMarginalPlan& marginal,
                                     const CandidateExistingValues& existingValues,
                                     const TakenCoverageSignatures& existingSignatures) {
    const std::vector<CandidateTargetPlan>& plans = request.plans;
    const std::size_t n = marginal.targetValues.empty() ? 0 : marginal.targetValues[0].size();

    // Record j of a batch holds slot p for plan p; a record's value for a target is its first
    // slot with that target id, so a plan reads the column of the first plan of its target.
    std::vector<std::vector<const CandidateTargetValue*>> columns;
    std::vector<std::size_t> sources;
    std::unordered_map<std::string_view, std::size_t> firstPlanOfTarget;
    for (std::size_t p = 0; p < plans.size(); ++p) {
        std::vector<const CandidateTargetValue*> column;
        for (const CandidateTargetValue& value : marginal.targetValues[p]) {
            column.push_back(&value);
        }
        columns.push_back(std::move(column));
        sources.push_back(firstPlanOfTarget.try_emplace(plans[p].targetId, p).first->second);
    }

    CandidateBatchAssembly assembly;
    for (std::size_t j = 0; j < n; ++j) {
        CandidateRecord record;
        record.candidateId = request.firstCandidateId + j;
        record.preparationIndex = request.preparationIndex;
        record.iteration = request.iteration;
        record.candidateNumber =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(request.firstCandidateNumber) +
                                      static_cast<std::uint32_t>(j));
        record.values.reserve(plans.size());
        for (std::size_t p = 0; p < plans.size(); ++p) {
            record.values.push_back(marginal.targetValues[p][j]);
        }
        assembly.records.push_back(std::move(record));
    }
    // Each plan's batch values are the same whatever the arrangement, and a plan that cannot
    // vary holds one value throughout, so the dimensions are those of any arrangement.
    const CandidateBatchTables tables(
        n, plans, existingValues, existingSignatures, columns, sources,
        candidateDistanceDimensions(plans, request.existingRecords, assembly.records));
    Arrangement best;
    if (exhaustive(n, plans.size())) {
        CandidateExhaustiveBatchSearch search(tables, plans.size());
        best = search.run();
        assembly.collisions = search.bestScore().collisions;
    } else {
        RestartSearch search(request, tables, n);
        best = search.run();
        assembly.collisions = search.bestScore().collisions;
    }
    for (std::size_t j = 0; j < n; ++j) {
        assembly.signatures.push_back(tables.recordSignature(best, j));
    }
    // Each plan's values are the records' own, rearranged: moved, not copied again.
    std::vector<CandidateTargetValue> column(n);
    for (std::size_t p = 0; p < plans.size(); ++p) {
        for (std::size_t j = 0; j < n; ++j) {
            column[j] = std::move(assembly.records[j].values[p]);
        }
        for (std::size_t j = 0; j < n; ++j) {
            assembly.records[j].values[p] = std::move(column[static_cast<std::size_t>(best[p][j])]);
        }
    }
    return assembly;
}

} // namespace tonvik
