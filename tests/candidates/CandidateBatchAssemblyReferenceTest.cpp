// Generation against a plain statement of batch assembly: whole candidate records built for
// every combination or swap and scored from their signatures and distances afresh. Given the
// same frozen marginal plan, any faster assembly must choose the same records in the same
// order.
#include "candidates/CandidateCoverageSignature.h"
#include "candidates/CandidateDistance.h"
#include "candidates/CandidatePreparationService.h"
#include "candidates/CandidateRandomStream.h"
#include "tests/support/CandidateFixtures.h"
#include "tests/support/RecordedTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <set>
#include <string>
#include <utility>

namespace tonvik {
namespace {

using fixture::continuousPlan;
using fixture::discretePlan;

// Rebuilds by brute force the batch that CandidatePreparationService should have assembled, and
// compares the two. A test prepares a request with the service, then referenceBatch hands the
// resulting marginal plan to ReferenceAssembly, which only decides which candidate gets which of
// the planned values. It tries pairings, scores each whole batch with scoreOf and keeps the winner
// by better; referenceBatch then drops the candidates that collide. Ties go to the pairing met
// first, so visiting order and random draws are part of the expected result. Batches too slow for
// this are checked against recorded hashes instead.
struct Score {
    std::int32_t collisions = 0;
    double minimumDistance = 1.0;
    double meanNearestDistance = 1.0;
    std::vector<CandidateCoverageSignature> signatures;
};

// Collisions count candidates, not pairs: with signatures A, A, B and B already taken, the second
// A and the B collide, giving 2. A candidate without a signature counts as a collision as well,
// and one that is both taken and repeated counts once.
Score scoreOf(const std::vector<CandidateTargetPlan>& plans,
              const std::vector<CandidateRecord>& existing,
              const std::set<CandidateCoverageSignature>& taken,
              const std::vector<CandidateRecord>& batch) {
    Score score;
    std::vector<CandidateCoverageSignature> seen;
    for (const CandidateRecord& record : batch) {
        const std::optional<CandidateCoverageSignature> signature =
            candidateCoverageSignature(plans, record.values, {});
        if (!signature) {
            ++score.collisions;
            continue;
        }
        if (taken.count(*signature) != 0 ||
            std::find(seen.begin(), seen.end(), *signature) != seen.end()) {
            ++score.collisions;
        }
        // A colliding signature is still recorded, so the final tie-break in better compares the
        // whole batch, less the candidates that have no signature.
        seen.push_back(*signature);
        score.signatures.push_back(*signature);
    }
    // Sorted so that the tie-break depends on which signatures the batch has and not on which
    // candidate carries them.
    std::sort(score.signatures.begin(), score.signatures.end());
    const CandidateDistanceDimensionSet dimensions =
        candidateDistanceDimensions(plans, existing, batch);
    // A lone first candidate has nothing to be measured against and keeps both distances at 1.
    // Going on would leave the sum at 0 and turn its mean into 0.
    if (batch.size() == 1 && existing.empty()) {
        return score;
    }
    double sum = 0.0;
    for (std::size_t j = 0; j < batch.size(); ++j) {
        // The starting value is also a cap: a distance above 1 would count as 1.
        double nearest = 1.0;
        bool measured = false;
        const auto lower = [&](const CandidateRecord& other) {
            // Some pairs have no distance; they leave nearest alone and do not mark the candidate
            // as measured.
            if (const std::optional<double> distance =
                    candidateValueDistance(plans, dimensions, batch[j], other)) {
                measured = true;
                nearest = std::min(nearest, *distance);
            }
        };
        for (const CandidateRecord& other : existing) {
            lower(other);
        }
        for (std::size_t k = 0; k < batch.size(); ++k) {
            if (k != j) {
                lower(batch[k]);
            }
        }
        // An unmeasured candidate adds nothing to the sum but still counts in the divisor below:
        // nearest distances of 0.4 and none give a mean of 0.2. The minimum ignores it.
        if (measured) {
            score.minimumDistance = std::min(score.minimumDistance, nearest);
            sum += nearest;
        }
    }
    score.meanNearestDistance = sum / static_cast<double>(batch.size());
    return score;
}

// Compares in strict order of weight: fewer collisions, larger minimum distance, larger mean, then
// the lexicographically smaller signature list. Distances within 1e-12 pass to the next criterion,
// so rounding in the sums does not pick the winner. Equal scores answer false both ways, which is
// what lets the earlier batch stand.
bool better(const Score& a, const Score& b) {
    if (a.collisions != b.collisions) {
        return a.collisions < b.collisions;
    }
    if (std::fabs(a.minimumDistance - b.minimumDistance) > 1e-12) {
        return a.minimumDistance > b.minimumDistance;
    }
    if (std::fabs(a.meanNearestDistance - b.meanNearestDistance) > 1e-12) {
        return a.meanNearestDistance > b.meanNearestDistance;
    }
    return a.signatures < b.signatures;
}

// Works on one batch in place: batch_[j].values[p] is candidate j's value for plan p, and a
// pairing is one permutation of the n_ values per plan. The request, marginal plan and taken set
// are held by reference and must outlive the object.
class ReferenceAssembly {
  public:
    // The batch size comes from the first target's value list, so the marginal plan must hold at
    // least one target. Identity fields are set once here; the search afterwards moves only the
    // values between candidates.
    ReferenceAssembly(const CandidatePreparationRequest& request,
                      const CandidateMarginalPlan& marginal,
                      const std::set<CandidateCoverageSignature>& taken)
        : request_(request), marginal_(marginal), taken_(taken),
          n_(marginal.targetValues[0].size()), planCount_(request.plans.size()) {
        for (std::size_t j = 0; j < n_; ++j) {
            CandidateRecord record;
            record.candidateId = request.firstCandidateId + j;
            record.preparationIndex = request.preparationIndex;
            record.iteration = request.iteration;
            record.candidateNumber = request.firstCandidateNumber + static_cast<std::int32_t>(j);
            record.values.resize(planCount_);
            batch_.push_back(record);
        }
    }

    // The chosen batch and its collisions.
    std::pair<std::vector<CandidateRecord>, std::int32_t> run() {
        if (exhaustive()) {
            // The first plan stays in its given order. Permuting it as well would only renumber
            // the candidates of batches already visited: three candidates on three plans need 6 *
            // 6 = 36 pairings instead of 216.
            place(0, identity());
            enumerate(1);
        } else {
            // Larger batches get fewer restarts, as each score costs more: 8 up to four
            // candidates, 6 up to ten, 4 from eleven.
            const std::size_t attempts = n_ < 5 ? 8 : n_ < 11 ? 6 : 4;
            for (std::size_t a = 0; a < attempts; ++a) {
                for (std::size_t p = 0; p < planCount_; ++p) {
                    std::vector<std::size_t> perm = identity();
                    // Each plan has its own stream for each attempt, numbered from 1, so a
                    // restart's shuffle depends on the request, the plan and the attempt alone.
                    // Unlike the exhaustive walk, this also shuffles the first plan.
                    const std::uint64_t stream = targetStream(request_, request_.plans[p], a + 1);
                    // Fisher-Yates from the back: the draw modulo l picks a slot from 0 to l - 1
                    // to trade with slot l - 1. The direction and the one draw per step decide the
                    // permutation, so changing either changes the expected records. A single
                    // candidate draws nothing.
                    for (std::size_t l = n_; l >= 2; --l) {
                        std::swap(perm[l - 1], perm[randomStreamDraw(stream, l) % l]);
                    }
                    place(p, perm);
                }
                Score current = score();
                // With one plan there is nothing to pair, and a swap would only renumber the
                // candidates.
                if (planCount_ >= 2) {
                    swapSearch(current);
                }
                // offer copies batch_, so the score passed must describe the batch as it stands;
                // swapSearch keeps the two in step.
                offer(current);
            }
        }
        return {best_, bestScore_.collisions};
    }

  private:
    // True when n_ is at most 8 and (n_!)^(plans - 1) is at most 50000. Eight candidates on two
    // plans give 40320 and are walked; five on three plans give 120 * 120 = 14400 and are walked;
    // six on three give 518400 and are not. A single plan gives 1.
    bool exhaustive() const {
        if (n_ > 8) {
            return false;
        }
        // Kept in doubles because the product would overflow an integer with many plans: eight
        // candidates on sixteen plans reach 40320 to the 15th power.
        double combinations = 1.0;
        double factorial = 1.0;
        for (std::size_t k = 2; k <= n_; ++k) {
            factorial *= static_cast<double>(k);
        }
        for (std::size_t p = 1; p < planCount_; ++p) {
            combinations *= factorial;
        }
        return combinations <= 50000.0;
    }

    // The ascending order is also the first permutation in lexicographic order, where
    // next_permutation has to start to reach all of them.
    std::vector<std::size_t> identity() const {
        std::vector<std::size_t> order(n_);
        std::iota(order.begin(), order.end(), 0);
        return order;
    }

    // Rewrites one plan's column and leaves the others. As perm holds each index once, every
    // planned value is used exactly once, whatever the pairing. Each target's list must have n_
    // values.
    void place(std::size_t p, const std::vector<std::size_t>& perm) {
        for (std::size_t j = 0; j < n_; ++j) {
            batch_[j].values[p] = marginal_.targetValues[p][perm[j]];
        }
    }

    Score score() const {
        return scoreOf(request_.plans, request_.existingRecords, taken_, batch_);
    }

    // The flag lets the first batch in without comparing it to the default score, whose zero
    // collisions and distances of 1 could beat a real one. After that only a strictly better batch
    // replaces the best.
    void offer(const Score& score) {
        if (!haveBest_ || better(score, bestScore_)) {
            best_ = batch_;
            bestScore_ = score;
            haveBest_ = true;
        }
    }

    // Fixes one plan per level and scores at the bottom, when every column is placed. The last
    // plan varies fastest: two candidates on three plans are visited as keep-keep, keep-swap,
    // swap-keep, swap-swap. That order settles ties.
    void enumerate(std::size_t p) {
        if (p == planCount_) {
            offer(score());
            return;
        }
        std::vector<std::size_t> perm = identity();
        // The body runs before the first step so that the identity itself is tried; the loop ends
        // when next_permutation wraps round to it.
        do {
            place(p, perm);
            enumerate(p + 1);
        } while (std::next_permutation(perm.begin(), perm.end()));
    }

    // Hill climbing that takes an improvement as soon as it is found, and goes on from the changed
    // batch with the next pair. The first plan is left out because only the pairing relative to it
    // matters. On return, current is the score of batch_.
    void swapSearch(Score& current) {
        // Counts scored trials over both passes together. Twenty candidates have 190 pairs per
        // plan, so a budget of 80 ends within the second plan's column: 19 + 18 + 17 + 16 = 70
        // trials for the first four rows, then 10 in the fifth.
        const std::size_t budget = n_ < 5 ? 400 : n_ < 11 ? 160 : 80;
        std::size_t evaluations = 0;
        for (int pass = 1; pass <= 2; ++pass) {
            bool improved = false;
            bool stopped = false;
            for (std::size_t p = 1; p < planCount_ && !stopped; ++p) {
                for (std::size_t m = 0; m + 1 < n_ && !stopped; ++m) {
                    for (std::size_t l = m + 1; l < n_; ++l) {
                        if (evaluations >= budget) {
                            // The break leaves only the innermost loop; the flag ends the two
                            // around it.
                            stopped = true;
                            break;
                        }
                        std::swap(batch_[m].values[p], batch_[l].values[p]);
                        const Score trial = score();
                        if (better(trial, current)) {
                            current = trial;
                            improved = true;
                        } else {
                            // Undoes the rejected swap, so the next trial starts from the batch
                            // that current describes.
                            std::swap(batch_[m].values[p], batch_[l].values[p]);
                        }
                        ++evaluations;
                    }
                }
            }
            // A second pass needs a first one that finished within budget and improved something,
            // and fewer than eleven candidates. Without an improvement it would repeat the same
            // trials.
            if (stopped || !improved || n_ >= 11) {
                return;
            }
        }
    }

    const CandidatePreparationRequest& request_;
    const CandidateMarginalPlan& marginal_;
    const std::set<CandidateCoverageSignature>& taken_;
    std::size_t n_;
    std::size_t planCount_;
    std::vector<CandidateRecord> batch_;
    std::vector<CandidateRecord> best_;
    Score bestScore_;
    bool haveBest_ = false;
};

// Target mixes: ranges and weighted pills, an inactive target, a target listed twice, and
// small discrete spaces where signatures collide.
enum class Mix {
    rangeAndPills,
    twoRanges,
    threeMixed,
    fourLongIds,
    smallDiscrete,
    oddPlans,
    range,
    sevenPills,
    sevenMixed,
    sixteenMixed
};

std::vector<CandidateTargetPlan> plansOf(Mix mix) {
    const CandidateTargetPlan range = continuousPlan("a", 0.0, 1.0);
    const CandidateTargetPlan pills =
        discretePlan("b", {{0.1, 1.0}, {0.3, 2.0}, {0.6, 1.0}, {0.9, 2.0}});
    const CandidateTargetPlan narrow = continuousPlan("c", 0.3, 0.7);
    switch (mix) {
    case Mix::rangeAndPills:
        return {range, pills};
    case Mix::twoRanges:
        return {range, narrow};
    case Mix::threeMixed:
        return {range, pills, narrow};
    case Mix::fourLongIds: {
        std::vector<CandidateTargetPlan> plans;
        for (int k = 0; k < 4; ++k) {
            // Even places are ranges and odd ones pills. The id ends in k, so the copies are
            // distinct targets.
            CandidateTargetPlan plan = k % 2 == 0 ? range : pills;
            plan.targetId = "fx:{0F2C6E1A-5B7D-4C3E-9A8B-" + std::to_string(100000000000 + k) +
                            "}:{FX-7A1E}:" + std::to_string(k);
            plans.push_back(std::move(plan));
        }
        return plans;
    }
    case Mix::smallDiscrete:
        return {discretePlan("x", {{0.2, 1.0}, {0.5, 1.0}, {0.8, 1.0}}),
                discretePlan("y", {{0.1, 1.0}, {0.9, 1.0}, {0.4, 0.0}})};
    case Mix::oddPlans: {
        CandidateTargetPlan inactive = narrow;
        inactive.active = false;
        return {pills, inactive, range, pills};
    }
    case Mix::range:
        return {range};
    case Mix::sevenPills:
    case Mix::sevenMixed:
    case Mix::sixteenMixed: {
        // Pills only: every share is 0 or 1, and a value list repeats pills.
        const CandidateTargetPlan three = discretePlan("p", {{0.2, 1.0}, {0.5, 2.0}, {0.8, 1.0}});
        std::vector<CandidateTargetPlan> plans;
        for (int k = 0; k < (mix == Mix::sixteenMixed ? 16 : 7); ++k) {
            CandidateTargetPlan plan = mix == Mix::sevenPills ? three
                                       : k % 3 == 0           ? range
                                       : k % 3 == 1           ? pills
                                                              : narrow;
            plan.targetId = "t" + std::to_string(k);
            plans.push_back(std::move(plan));
        }
        return plans;
    }
    }
    // Each enumerator returns above; this serves a value outside the enumeration.
    return {};
}

// The mixes as the recorded tables spell them, in enumerator order.
constexpr const char* kMixNames[] = {"Mix::rangeAndPills", "Mix::twoRanges",     "Mix::threeMixed",
                                     "Mix::fourLongIds",   "Mix::smallDiscrete", "Mix::oddPlans",
                                     "Mix::range",         "Mix::sevenPills",    "Mix::sevenMixed",
                                     "Mix::sixteenMixed"};

const char* mixName(Mix mix) {
    // Indexes by the enumerator's value, so a new mix needs its name at the same position in the
    // table.
    return kMixNames[static_cast<std::size_t>(mix)];
}

struct Case {
    Mix mix;
    std::int32_t count;
    int earlierBatches; // prepared first, each of count candidates
    std::uint64_t seed;
};

struct Prepared {
    CandidatePreparationRequest request;
    CandidatePreparationResult result;
};

Prepared prepareCase(const Case& c) {
    const CandidatePreparationService service;
    CandidatePreparationRequest request;
    // Spreads the small case seeds over 64 bits. The product wraps, but the multiplier is odd, so
    // different seeds stay different.
    request.seed = c.seed * 0x9e3779b97f4a7c15ULL;
    request.preparationIndex = 1;
    request.iteration = 1;
    request.requestedCount = c.count;
    request.firstCandidateId = 1;
    request.firstCandidateNumber = 1;
    request.plans = plansOf(c.mix);
    // Each earlier batch becomes existing records for the next. Ids and numbers move on by the
    // requested count even if fewer records came back: six candidates after two earlier batches
    // start at id 13, with preparation index 3.
    for (int batch = 0; batch < c.earlierBatches; ++batch) {
        CandidatePreparationResult earlier = service.prepare(request);
        for (CandidateRecord& record : earlier.records) {
            request.existingRecords.push_back(std::move(record));
        }
        ++request.preparationIndex;
        request.firstCandidateId += static_cast<std::uint64_t>(c.count);
        request.firstCandidateNumber += c.count;
    }
    CandidatePreparationResult result = service.prepare(request);
    return {std::move(request), std::move(result)};
}

// The batch the plain assembly builds from the same marginal plan, with its collision count.
std::pair<std::vector<CandidateRecord>, std::int32_t>
referenceBatch(const CandidatePreparationRequest& request,
               const CandidatePreparationResult& result) {
    // Signatures of the run so far, read from the records as stored; a record with an empty one
    // blocks nothing.
    std::set<CandidateCoverageSignature> taken;
    for (const CandidateRecord& record : request.existingRecords) {
        if (!record.coverageSignature.empty()) {
            taken.insert(record.coverageSignature);
        }
    }
    // The assembly refers to taken only during this statement, so the loop below may add to it.
    auto [batch, collisions] = ReferenceAssembly(request, result.marginalPlan, taken).run();
    std::vector<CandidateRecord> expected;
    for (CandidateRecord& record : batch) {
        const std::optional<CandidateCoverageSignature> signature =
            candidateCoverageSignature(request.plans, record.values, {});
        // The insertion both tests and claims the signature, so the first of two equal candidates
        // stays and later ones go. Signatures A, A, B leave two expected records, while the
        // collision count remains 1.
        if (signature && taken.insert(*signature).second) {
            record.coverageSignature = *signature;
            expected.push_back(std::move(record));
        }
    }
    return {std::move(expected), collisions};
}

TEST(CandidateBatchAssemblyReference, GenerationMatchesThePlainAssembly) {
    // Both sides of the exhaustive boundary (N <= 8 and (N!)^(P-1) <= 50000), with and without
    // earlier candidates of the run; sizes the plain assembly can score quickly.
    const std::vector<Case> cases{
        {Mix::rangeAndPills, 6, 0, 1},
        {Mix::rangeAndPills, 6, 2, 2},
        {Mix::twoRanges, 5, 1, 3},
        {Mix::rangeAndPills, 9, 0, 4},
        {Mix::twoRanges, 20, 0, 6},
        {Mix::threeMixed, 4, 0, 7},
        {Mix::threeMixed, 4, 2, 8},
        {Mix::threeMixed, 6, 1, 9},
        {Mix::threeMixed, 11, 2, 10},
        {Mix::fourLongIds, 3, 0, 11},
        {Mix::fourLongIds, 3, 3, 12},
        {Mix::smallDiscrete, 3, 0, 16},
        {Mix::smallDiscrete, 4, 1, 17},
        {Mix::smallDiscrete, 2, 3, 18},
        {Mix::oddPlans, 3, 0, 19},
        {Mix::oddPlans, 6, 2, 20},
        {Mix::oddPlans, 12, 1, 21},
        {Mix::range, 1, 0, 22},
        {Mix::range, 1, 2, 23},
        {Mix::range, 20, 1, 24},
        {Mix::twoRanges, 2, 0, 25},
        {Mix::threeMixed, 1, 1, 26},
        // Walks over every combination that tie on pills or repeat pills.
        {Mix::sevenPills, 2, 0, 32},
        {Mix::sevenPills, 2, 4, 33},
        {Mix::smallDiscrete, 6, 1, 34},
        {Mix::sevenMixed, 2, 2, 35},
        {Mix::oddPlans, 6, 0, 36},
        // One plan: scored once up to eight candidates, shuffled restarts from nine.
        {Mix::range, 8, 0, 28},
        {Mix::range, 9, 0, 29},
        {Mix::range, 19, 0, 30},
        {Mix::range, 9, 2, 31},
    };
    for (const Case& c : cases) {
        const auto [request, result] = prepareCase(c);
        const std::string where = "case seed " + std::to_string(c.seed);
        // Compares enumerators by order: a status declared after exhausted stops the test.
        ASSERT_LE(result.status, CandidatePreparationStatus::exhausted) << where;
        // Has to come before referenceBatch, since ReferenceAssembly reads the first target's
        // list.
        if (result.marginalPlan.targetValues.empty()) {
            EXPECT_TRUE(result.records.empty()) << where; // nothing novel was left to draw
            continue;
        }
        const auto [expected, collisions] = referenceBatch(request, result);
        EXPECT_EQ(result.collisionCount, collisions) << where;
        EXPECT_EQ(result.records, expected) << where;
    }
}

// Random exhaustive walks against the plain assembly: ranges (one target in rangeOdds, none
// when 0) and pill targets in random mixes (pills repeated, weights unequal, an inactive target
// now and then), after random numbers of earlier batches (fewer than mostEarlier), so that the
// walk's bounds end branches early and late, and often tie.
void expectRandomWalksMatchThePlainAssembly(std::uint64_t state, int rounds,
                                            std::uint64_t rangeOdds, std::uint64_t mostEarlier) {
    // A xorshift generator: the same start gives the same cases on each run, and a zero state
    // would stay zero for ever. Every choice below takes from this one sequence, so an added or
    // reordered draw changes all the cases after it.
    const auto next = [&](std::uint64_t bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % bound;
    };
    // Batch size and the most targets that keep the walk exhaustive and the reference quick.
    const std::pair<std::int32_t, std::size_t> shapes[] = {{2, 11}, {3, 4}, {4, 3}, {5, 2}};
    for (int round = 0; round < rounds; ++round) {
        // The largest walks these shapes allow are 2^10 = 1024, 6^3 = 216, 24^2 = 576 and 120
        // pairings, all far below the exhaustive limit.
        const auto [count, most] = shapes[next(4)];
        CandidatePreparationRequest request;
        request.seed = next(1u << 30);
        request.preparationIndex = 1;
        request.iteration = 1;
        request.requestedCount = count;
        request.firstCandidateId = 1;
        request.firstCandidateNumber = 1;
        // From two targets up to the shape's most; five candidates always get two, as next(1) is
        // 0.
        const std::size_t targets = 2 + next(most - 1);
        for (std::size_t k = 0; k < targets; ++k) {
            CandidateTargetPlan plan;
            // The zero test comes first because next would divide by it; it also means that
            // pill-only runs spend no draw here.
            if (rangeOdds > 0 && next(rangeOdds) == 0) {
                // Starts at 0 to 0.4 with a width of 0.05 to 0.45, so a range ends at 0.85 at
                // most.
                const double low = 0.1 * static_cast<double>(next(5));
                plan = continuousPlan("r", low, low + 0.05 + 0.1 * static_cast<double>(next(5)));
            } else {
                std::vector<fixture::PillSpec> pills;
                // Two to four pills at 0.1, 0.3, 0.5 and 0.7, with weights from 1 to 3.
                const std::uint64_t pillCount = 2 + next(3);
                for (std::uint64_t m = 0; m < pillCount; ++m) {
                    pills.push_back(
                        {0.1 + 0.2 * static_cast<double>(m), 1.0 + static_cast<double>(next(3))});
                }
                plan = discretePlan("p", pills);
            }
            // The position makes ids such as r0 and p1 unique within the request.
            plan.targetId += std::to_string(k);
            plan.active = next(8) != 0;
            request.plans.push_back(std::move(plan));
        }
        const std::uint64_t earlier = next(mostEarlier);
        const CandidatePreparationService service;
        for (std::uint64_t batch = 0; batch < earlier; ++batch) {
            for (CandidateRecord& record : service.prepare(request).records) {
                request.existingRecords.push_back(std::move(record));
            }
            ++request.preparationIndex;
            request.firstCandidateId += static_cast<std::uint64_t>(count);
            request.firstCandidateNumber += count;
        }
        const CandidatePreparationResult result = service.prepare(request);
        const std::string where = "round " + std::to_string(round);
        // A fatal failure leaves this helper at once and skips the remaining rounds.
        ASSERT_LE(result.status, CandidatePreparationStatus::exhausted) << where;
        if (result.marginalPlan.targetValues.empty()) {
            continue; // nothing novel was left to draw
        }
        const auto [expected, collisions] = referenceBatch(request, result);
        EXPECT_EQ(result.collisionCount, collisions) << where;
        EXPECT_EQ(result.records, expected) << where;
    }
}

TEST(CandidateBatchAssemblyReference, RandomWalksMatchThePlainAssembly) {
    expectRandomWalksMatchThePlainAssembly(0x2545f4914f6cdd1dULL, 120, 3, 40);
}

// Targets on pills alone: every share is whole, and the walk sums its shares towards the
// earlier records as small whole numbers.
TEST(CandidateBatchAssemblyReference, RandomPillWalksMatchThePlainAssembly) {
    expectRandomWalksMatchThePlainAssembly(0x9e3779b97f4a7c15ULL, 200, 0, 30);
}

// Every field generation fills in, hashed.
std::string fingerprint(const std::vector<CandidateRecord>& records) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    // Each step mixes the number in and multiplies, wrapping at 64 bits, so the result depends on
    // the order of the fields as well as on their values.
    const auto fold = [&](std::uint64_t number) { h = (h ^ number) * 0x100000001b3ULL; };
    const auto foldText = [&](const std::string& text) {
        for (const char c : text) {
            // Through unsigned char, so a byte above 127 folds alike whether or not plain char is
            // signed.
            fold(static_cast<unsigned char>(c));
        }
        // An end mark no byte can equal; without it the texts "ab", "c" and "a", "bc" would fold
        // alike.
        fold(0x100);
    };
    for (const CandidateRecord& record : records) {
        fold(record.candidateId);
        fold(static_cast<std::uint64_t>(record.candidateNumber));
        for (const CandidateTargetValue& value : record.values) {
            foldText(value.targetId);
            // Folds the exact bits, so a difference in the last place of a double shows up, as
            // does 0.0 against -0.0.
            fold(std::bit_cast<std::uint64_t>(value.value.value));
            fold(std::bit_cast<std::uint64_t>(value.value.normalizedCoordinate));
            fold(static_cast<std::uint64_t>(value.status));
            foldText(value.pillId.value_or("-"));
        }
        for (const std::string& token : record.coverageSignature) {
            foldText(token);
        }
    }
    // Sixteen hexadecimal digits, padded with zeros, and the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// The strings depend on more than the assembly: a change to plansOf, the seeding in prepareCase or
// the order of folding in fingerprint alters them too, and calls for recording the table again.
TEST(CandidateBatchAssemblyReference, LargeBatchesKeepTheirRecordedResults) {
    // Too large for the plain assembly under the sanitizers; recorded from it. The largest
    // exhaustive batches (mixed, all pills, many earlier candidates), and batches of twenty
    // after sixty earlier candidates. With
    // TONVIK_RECORD_TABLES set, this prints the table again from the plain assembly.
    struct Recorded {
        Case c;
        std::int32_t collisions;
        const char* fingerprint;
    };
    const std::vector<Recorded> recorded{
        {{Mix::rangeAndPills, 8, 0, 1}, 0, "b086a34b5c4d4fb5"},
        {{Mix::rangeAndPills, 8, 2, 2}, 0, "9eca6f0c3ca0a1a9"},
        {{Mix::twoRanges, 7, 1, 3}, 0, "32fc3e6929ffb109"},
        {{Mix::rangeAndPills, 20, 3, 5}, 0, "ff80770358ac07b2"},
        {{Mix::threeMixed, 5, 0, 7}, 0, "6a63f06894d2da84"},
        {{Mix::threeMixed, 5, 2, 8}, 0, "a80824c6335ebfdb"},
        {{Mix::fourLongIds, 4, 0, 11}, 0, "1eed2f01346ecfc6"},
        {{Mix::fourLongIds, 4, 3, 12}, 0, "6bc5c724929ababe"},
        {{Mix::fourLongIds, 8, 0, 13}, 0, "06899f651cba516a"},
        {{Mix::fourLongIds, 20, 3, 14}, 0, "b194e636da5ee009"},
        {{Mix::fourLongIds, 19, 1, 15}, 0, "fe0c30f6ab037c58"},
        {{Mix::smallDiscrete, 8, 0, 27}, 0, "49dd0d8e343b78dd"},
        {{Mix::sevenPills, 3, 0, 37}, 0, "28c18cb61858ac8e"},
        {{Mix::sevenPills, 3, 2, 38}, 0, "c2dacd2f6bac066c"},
        {{Mix::sevenMixed, 3, 1, 39}, 0, "20a01b7dd855debc"},
        {{Mix::sixteenMixed, 2, 0, 44}, 0, "e015bbb501b4e152"},
        {{Mix::sixteenMixed, 2, 3, 45}, 0, "fd7334a8201a4524"},
        {{Mix::sevenPills, 3, 12, 40}, 0, "40ed500387b6fc4e"},
        {{Mix::sevenMixed, 3, 10, 41}, 0, "d068817567aec421"},
        {{Mix::sixteenMixed, 2, 25, 42}, 0, "9a47a05c8349a84a"},
        {{Mix::fourLongIds, 4, 12, 43}, 0, "8e6c3b657721b46c"},
    };
    for (const Recorded& r : recorded) {
        // Recording prints the reference's result, not the service's, as rows ready to paste into
        // the table. It checks nothing, so a recording run says nothing about the service.
        if (recordingTables()) {
            const auto [request, result] = prepareCase(r.c);
            const auto [expected, collisions] = referenceBatch(request, result);
            std::printf("        {{%s, %d, %d, %llu}, %d, \"%s\"},\n", mixName(r.c.mix),
                        static_cast<int>(r.c.count), r.c.earlierBatches,
                        static_cast<unsigned long long>(r.c.seed), static_cast<int>(collisions),
                        fingerprint(expected).c_str());
            continue;
        }
        const CandidatePreparationResult result = prepareCase(r.c).result;
        EXPECT_EQ(result.collisionCount, r.collisions) << "case seed " << r.c.seed;
        EXPECT_EQ(fingerprint(result.records), r.fingerprint) << "case seed " << r.c.seed;
    }
}

} // namespace
} // namespace tonvik
