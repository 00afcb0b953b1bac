// The pairer against a plain, unoptimised statement of its rules: every subset solved through a
// map, every comparison on freshly sorted copies. Any faster search must give the same pairs,
// order, sides, distances and bye on every input.
#include "candidates/CandidateDistance.h"
#include "candidates/CandidateExactPairing.h"
#include "candidates/CandidatePairer.h"
#include "candidates/CandidateRandomStream.h"
#include "tests/support/CandidateFixtures.h"
#include "tests/support/RecordedTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace tonvik {
namespace {

using fixture::continuousPlan;
using fixture::discretePlan;
using fixture::recordOf;
using fixture::valueOf;

// A pair of record positions and their distance. The constructors and solve build edges with i <
// j, and finish relies on that when it breaks near-ties by position.
struct Edge {
    std::int32_t i = 0;
    std::int32_t j = 0;
    double distance = 0.0;
};

// A set of disjoint pairs. valid separates "no pairing exists" from the valid pairing of nothing,
// which also has no edges.
struct Solution {
    bool valid = false;
    std::vector<Edge> edges;
};

// Ranks two pairings by their distances from the smallest up: the first gap above 1e-12 decides,
// and the larger distance wins. So 0.4 and 0.5 beat 0.1 and 0.9, although the second sum is
// larger. If no gap exceeds the tolerance, the lexicographically smaller list of position pairs
// wins. An invalid solution never beats anything, and any valid one beats it.
bool better(const Solution& a, const Solution& b) {
    if (!a.valid) {
        return false;
    }
    if (!b.valid) {
        return true;
    }
    const auto distances = [](const Solution& s) {
        std::vector<double> out;
        for (const Edge& edge : s.edges) {
            out.push_back(edge.distance);
        }
        // Ascending order puts the weakest pair first, which makes the comparison maximise the
        // smallest distance before looking at the next one.
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<double> da = distances(a);
    const std::vector<double> db = distances(b);
    for (std::size_t k = 0; k < std::min(da.size(), db.size()); ++k) {
        // The tolerance keeps rounding noise from deciding. It also makes the comparison
        // non-transitive: a chain of small steps can add up to a real difference.
        if (std::fabs(da[k] - db[k]) > 1e-12) {
            return da[k] > db[k];
        }
    }
    const auto pairs = [](const Solution& s) {
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        for (const Edge& edge : s.edges) {
            out.emplace_back(std::min(edge.i, edge.j), std::max(edge.i, edge.j));
        }
        // Sorting removes the order in which the search happened to add the edges, so equal
        // pairings compare equal.
        std::sort(out.begin(), out.end());
        return out;
    };
    return pairs(a) < pairs(b);
}

// States the pairing rules as directly as possible. The constructors fill a distance table once;
// exact search or greedy choice then selects edges, and finish puts them in output order and
// assigns sides. The table never changes after construction, so remembered subset results stay
// valid across calls on the same object.
class ReferencePairer {
  public:
    // A distance table, upper triangle first row first; the ids break ties of byes.
    ReferencePairer(const std::vector<double>& upper, std::vector<CandidateRecord> ids)
        : owned_(std::move(ids)), records_(owned_) {
        const std::size_t n = records_.size();
        table_.assign(n, std::vector<double>(n, 0.0));
        std::size_t next = 0;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                // upper must hold n(n-1)/2 values. For n = 4, entries 0 to 2 are row 0, entries 3
                // and 4 are row 1, and entry 5 is the pair 2-3.
                table_[i][j] = upper[next++];
                all_.push_back(
                    {static_cast<std::int32_t>(i), static_cast<std::int32_t>(j), table_[i][j]});
            }
        }
    }

    // Here records_ refers to the caller's vector, which must outlive this object; owned_ stays
    // empty.
    ReferencePairer(const std::vector<CandidateRecord>& records,
                    const std::vector<CandidateTargetPlan>& plans)
        : records_(records) {
        const std::size_t n = records.size();
        // The dimensions come from the whole record set and are shared by every pair, so they are
        // computed once before the loop.
        const CandidateDistanceDimensionSet dimensions =
            candidateDistanceDimensions(plans, records);
        table_.assign(n, std::vector<double>(n, 0.0));
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                const std::optional<double> distance =
                    candidateValueDistance(plans, dimensions, records[i], records[j]);
                // A single pair without a distance spoils the whole set. The 0.0 stored for it is
                // only a placeholder, because pair returns before any search reads it.
                measurable_ = measurable_ && distance.has_value();
                table_[i][j] = distance.value_or(0.0);
                all_.push_back(
                    {static_cast<std::int32_t>(i), static_cast<std::int32_t>(j), table_[i][j]});
            }
        }
    }

    // The chosen edges as (smaller, larger) position pairs, ascending, and the bye.
    std::pair<std::vector<std::pair<std::int32_t, std::int32_t>>, std::int32_t> exactPairing() {
        // Stays -1 for an even count, as exact sets the bye only when it leaves a record out.
        std::int32_t bye = -1;
        const Solution chosen = exact(bye);
        std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
        for (const Edge& edge : chosen.edges) {
            pairs.emplace_back(std::min(edge.i, edge.j), std::max(edge.i, edge.j));
        }
        std::sort(pairs.begin(), pairs.end());
        return {pairs, bye};
    }

    // Gives an empty pairing for fewer than two records, for an odd count without permission for a
    // bye, and for any unmeasurable pair. The seed affects only sides and start sides, not who
    // meets whom.
    CandidatePairing pair(std::uint64_t seed, bool allowBye) {
        const auto n = static_cast<std::int32_t>(records_.size());
        const bool odd = n % 2 == 1;
        if (n < 2 || (odd && !allowBye) || !measurable_) {
            return {};
        }
        Solution chosen;
        std::int32_t bye = -1;
        // Up to 20 records every subset is solved; from 21 on the greedy choice applies. The
        // pairer under test has to switch at the same count to agree.
        if (n <= 20) {
            chosen = exact(bye);
        } else {
            chosen = greedy(bye);
        }
        return finish(chosen, bye, seed);
    }

  private:
    // Finds the best complete pairing. For an odd count it leaves out each position in turn and
    // solves the rest; those runs share memo_, so subsets common to several byes are solved once.
    Solution exact(std::int32_t& bye) {
        const auto n = static_cast<std::int32_t>(records_.size());
        const bool odd = n % 2 == 1;
        Solution chosen;
        // One bit per record, for example 15 (binary 1111) for four records. The shift needs n
        // below 32.
        const std::uint32_t full = (1u << n) - 1u;
        if (!odd) {
            chosen = solve(full);
        } else {
            for (std::int32_t i = 0; i < n; ++i) {
                const Solution sub = solve(full & ~(1u << i));
                // The first position is accepted because bye is still negative. With three equal
                // distances, leaving out 0 gives pair 1-2, leaving out 1 gives 0-2, and leaving
                // out 2 gives 0-1. Each has a smaller position list than the one before, so the
                // bye ends at 2.
                if (bye < 0 || better(sub, chosen) ||
                    (!better(chosen, sub) &&
                     records_[static_cast<std::size_t>(i)].candidateId <
                         records_[static_cast<std::size_t>(bye)].candidateId)) {
                    chosen = sub;
                    bye = i;
                }
            }
        }
        return chosen;
    }

    // Turns chosen edges into the reported pairing: largest distance first, near-ties by position,
    // then sides drawn from the seed and the two ids. The result is empty unless there are n / 2
    // edges and, for an odd count, a bye.
    CandidatePairing finish(const Solution& chosen, std::int32_t bye, std::uint64_t seed) const {
        const auto n = static_cast<std::int32_t>(records_.size());
        const bool odd = n % 2 == 1;
        if (!chosen.valid || chosen.edges.size() != static_cast<std::size_t>(n / 2) ||
            (odd && bye < 0)) {
            return {};
        }
        // Insertion sort: with the tolerance the order is no strict weak order.
        std::vector<Edge> edges = chosen.edges;
        const auto precedes = [](const Edge& a, const Edge& b) {
            if (std::fabs(a.distance - b.distance) > 1e-12) {
                return a.distance > b.distance;
            }
            return std::pair{a.i, a.j} < std::pair{b.i, b.j};
        };
        // The edges start in the order the search added them, and each moves forward only while it
        // precedes its neighbour. Greedy edges are reordered here too: ids decide who is paired,
        // while positions decide the listing of near-ties.
        for (std::size_t k = 1; k < edges.size(); ++k) {
            for (std::size_t m = k; m > 0 && precedes(edges[m], edges[m - 1]); --m) {
                std::swap(edges[m], edges[m - 1]);
            }
        }
        CandidatePairing pairing;
        pairing.byeIndex = bye;
        for (const Edge& edge : edges) {
            const std::uint64_t a = records_[static_cast<std::size_t>(edge.i)].candidateId;
            const std::uint64_t b = records_[static_cast<std::size_t>(edge.j)].candidateId;
            // Ordering the ids before hashing makes the bits depend on the two candidates and the
            // seed, not on which candidate comes first in the records.
            const std::uint64_t lo = std::min(a, b);
            const std::uint64_t hi = std::max(a, b);
            const std::uint64_t f = seed ^ 0x6a09e667f3bcc909ULL;
            // The ids are mixed in one after the other, so the arithmetic must match the pairer's
            // step for step; a change in either place alters sides in most results.
            std::uint64_t h = f ^ (lo + 0x9e3779b97f4a7c15ULL + (f << 6) + (f >> 2));
            h = h ^ (hi + 0xbf58476d1ce4e5b9ULL + (h << 6) + (h >> 2));
            std::uint64_t z = h + 0x9e3779b97f4a7c15ULL;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            z = z ^ (z >> 31);
            // The lowest bit swaps the positions and the next bit gives the start side. If z ends
            // in binary 10, the smaller position stays on side A and the start side is 1.
            const bool swapped = (z & 1u) != 0;
            pairing.pairs.push_back({swapped ? edge.j : edge.i, swapped ? edge.i : edge.j,
                                     edge.distance, static_cast<std::int32_t>((z >> 1) & 1u)});
        }
        return pairing;
    }

    // Returns the best pairing of exactly the records in mask. The lowest record must meet
    // someone, so trying each partner for it covers every pairing once: for mask 1111, record 0
    // meets 1, 2 or 3, and the remaining two meet each other. Callers pass masks with an even
    // number of bits.
    Solution solve(std::uint32_t mask) {
        // The empty subset ends the recursion and must be valid, or no larger subset could be.
        if (mask == 0) {
            return {true, {}};
        }
        if (const auto found = memo_.find(mask); found != memo_.end()) {
            return found->second;
        }
        std::int32_t k = 0;
        // Ends because mask is not zero here.
        while (!(mask >> k & 1u)) {
            ++k;
        }
        Solution result;
        // k is the lowest set bit, so partners are searched only above it. That also gives i < j
        // and reads only the filled upper half of table_.
        for (std::int32_t l = k + 1; l < static_cast<std::int32_t>(records_.size()); ++l) {
            if (!(mask >> l & 1u)) {
                continue;
            }
            // sub is a copy, so adding an edge to it leaves the remembered result of the smaller
            // subset untouched.
            Solution sub = solve(mask & ~(1u << k) & ~(1u << l));
            if (!sub.valid) {
                continue;
            }
            sub.edges.push_back(
                {k, l, table_[static_cast<std::size_t>(k)][static_cast<std::size_t>(l)]});
            if (better(sub, result)) {
                result = sub;
            }
        }
        // One best pairing per subset is enough, since adding the same pair to two solutions keeps
        // their ranking: 0.2 and 0.6 beat 0.2 and 0.5, and still do once 0.3 joins both. The
        // argument holds for distances that are equal or clearly apart; within the tolerance, this
        // recursion itself defines the expected answer.
        memo_[mask] = result;
        return result;
    }

    // Takes the farthest pair whose records are both free, again and again. All pairs are listed,
    // so at most one record stays free: 21 records give 210 candidate edges, 10 chosen pairs and
    // one bye.
    Solution greedy(std::int32_t& bye) const {
        std::vector<Edge> sorted = all_;
        const auto ids = [&](const Edge& edge) {
            const std::uint64_t a = records_[static_cast<std::size_t>(edge.i)].candidateId;
            const std::uint64_t b = records_[static_cast<std::size_t>(edge.j)].candidateId;
            // The positions come last and matter only if two edges have equal ids; they make the
            // order complete.
            return std::tuple{std::min(a, b), std::max(a, b), edge.i, edge.j};
        };
        std::sort(sorted.begin(), sorted.end(), [&](const Edge& a, const Edge& b) {
            // Distances are compared exactly here, unlike in better and finish. That keeps this a
            // strict weak order, as std::sort requires, so distances 1e-13 apart are ranked by
            // distance and not by id.
            if (a.distance != b.distance) {
                return a.distance > b.distance;
            }
            return ids(a) < ids(b);
        });
        std::vector<bool> taken(records_.size(), false);
        Solution solution{true, {}};
        for (const Edge& edge : sorted) {
            if (!taken[static_cast<std::size_t>(edge.i)] &&
                !taken[static_cast<std::size_t>(edge.j)]) {
                taken[static_cast<std::size_t>(edge.i)] = true;
                taken[static_cast<std::size_t>(edge.j)] = true;
                solution.edges.push_back(edge);
            }
        }
        if (records_.size() % 2 == 1) {
            // With an odd count one position remains unmarked, and that is the bye. For an even
            // count bye keeps the caller's -1.
            const auto free = std::find(taken.begin(), taken.end(), false);
            bye = free == taken.end() ? -1 : static_cast<std::int32_t>(free - taken.begin());
        }
        return solution;
    }

    std::vector<CandidateRecord> owned_;
    // Refers either to owned_ or to the caller's vector, depending on the constructor.
    const std::vector<CandidateRecord>& records_;
    // Only entries with row < column are filled; the others stay 0.0, so reads must put the
    // smaller position first.
    std::vector<std::vector<double>> table_;
    std::vector<Edge> all_;
    bool measurable_ = true;
    // Best pairing per subset, keyed by the bits of its positions. It is never cleared, so a
    // second call with another allowBye reuses it.
    std::map<std::uint32_t, Solution> memo_;
};

// Target mixes: coordinates on a coarse grid give exact ties, and a jitter of a few 1e-13
// gives ties within the tolerance that are not exact. The grid mixes go without the jitter,
// so that no two different distances lie within the tolerance: with few distances (four pill
// targets, one range) or many (three targets).
enum class Mix { line, lineAndPills, twoPillTargets, three, fourPillTargets, lineGrid, threeGrid };

// Pill-only mixes need no entry here, because jitter is added only to continuous coordinates.
bool jittered(Mix mix) {
    return mix == Mix::line || mix == Mix::lineAndPills || mix == Mix::three;
}

// The order of the plans matters: recordsOf draws values plan by plan, so reordering them changes
// the generated records and the recorded results. A grid mix returns the same plans as its
// jittered counterpart.
std::vector<CandidateTargetPlan> plansOf(Mix mix) {
    const CandidateTargetPlan line = continuousPlan("c", 0.0, 1.0);
    const CandidateTargetPlan pills = discretePlan("p", {{0.1, 1.0}, {0.5, 1.0}, {0.9, 2.0}});
    const CandidateTargetPlan narrow = continuousPlan("n", 0.25, 0.75);
    switch (mix) {
    case Mix::line:
        return {line};
    case Mix::lineAndPills:
        return {line, pills};
    case Mix::twoPillTargets:
        return {pills, discretePlan("q", {{0.2, 1.0}, {0.8, 1.0}})};
    case Mix::three:
    case Mix::threeGrid:
        return {line, pills, narrow};
    case Mix::fourPillTargets: {
        std::vector<CandidateTargetPlan> plans;
        for (const char* id : {"p", "q", "r", "s"}) {
            CandidateTargetPlan plan = pills;
            // The four targets share the same pills and differ only in their id, under which
            // recordsOf stores each value.
            plan.targetId = id;
            plans.push_back(std::move(plan));
        }
        return plans;
    }
    case Mix::lineGrid:
        return {line};
    }
    // Every enumerator returns above; this only gives the function a value on all paths.
    return {};
}

// Builds the same records for the same mix, count and seed. Draws run in record order and do not
// depend on count, so a larger count only appends records. Any change to the number or order of
// draws invalidates the recorded pairings.
std::vector<CandidateRecord> recordsOf(Mix mix, std::size_t count, std::uint64_t seed) {
    const std::vector<CandidateTargetPlan> plans = plansOf(mix);
    std::uint64_t draw = 0;
    const auto next = [&] { return splitMix64Finalizer(seed * 0x9e3779b97f4a7c15ULL + ++draw); };
    std::vector<CandidateRecord> records;
    for (std::size_t k = 0; k < count; ++k) {
        std::vector<CandidateTargetValue> values;
        for (const CandidateTargetPlan& plan : plans) {
            if (plan.searchSetup.activeMode == TargetSearchMode::discrete) {
                const std::vector<DiscreteValuePill>& all = plan.searchSetup.discrete->pills;
                const DiscreteValuePill& pill = all[next() % all.size()];
                values.push_back(valueOf(plan.targetId, pill.value.normalizedCoordinate,
                                         CandidateTargetValueStatus::sampled, pill.id));
            } else {
                const ContinuousSearchSetup& range = *plan.searchSetup.continuous;
                const double low = range.minimum.normalizedCoordinate;
                // Eight steps give nine grid points. On the range 0 to 1 a step is 0.125, so a
                // draw with remainder 3 lands on 0.375; on 0.25 to 0.75 a step is 0.0625.
                const double step = (range.maximum.normalizedCoordinate - low) / 8.0;
                // Shifts a coordinate by -2e-13 to 2e-13. Two gaps over the same number of grid
                // steps then differ by at most about 8e-13, which is below 1e-12. Grid mixes skip
                // the draw altogether. As a separate statement, the jitter is drawn before the
                // grid point; in one expression the order of the two draws would be unspecified.
                const double jitter =
                    jittered(mix) ? static_cast<double>(next() % 5) * 1e-13 - 2e-13 : 0.0;
                values.push_back(
                    valueOf(plan.targetId, low + step * static_cast<double>(next() % 9) + jitter));
            }
        }
        // Ids scrambled so that id order and position order differ.
        records.push_back(recordOf(1000 + (k * 7919 + seed) % 1009, std::move(values)));
    }
    return records;
}

void expectSamePairing(const CandidatePairing& actual, const CandidatePairing& expected,
                       const std::string& where) {
    EXPECT_EQ(actual.byeIndex, expected.byeIndex) << where;
    // Stops this helper on a size mismatch, so that the loop cannot index past the shorter list.
    ASSERT_EQ(actual.pairs.size(), expected.pairs.size()) << where;
    for (std::size_t k = 0; k < expected.pairs.size(); ++k) {
        EXPECT_EQ(actual.pairs[k].indexA, expected.pairs[k].indexA) << where << " pair " << k;
        EXPECT_EQ(actual.pairs[k].indexB, expected.pairs[k].indexB) << where << " pair " << k;
        // Exact equality on purpose: both sides should report the same computed distance, not
        // merely one within the tolerance.
        EXPECT_EQ(actual.pairs[k].distance, expected.pairs[k].distance) << where << " pair " << k;
        EXPECT_EQ(actual.pairs[k].startSide, expected.pairs[k].startSide) << where << " pair " << k;
    }
}

std::string where(Mix mix, std::size_t count, std::uint64_t seed, bool allowBye) {
    return "mix " + std::to_string(static_cast<int>(mix)) + " count " + std::to_string(count) +
           " seed " + std::to_string(seed) + " bye " + std::to_string(allowBye);
}

TEST(CandidatePairerReference, MatchesThePlainSearchOnEveryInput) {
    // Up to 14 records the plain search is quick under the sanitizers; 21 and 22 pair greedily.
    // Odd counts run with and without a bye.
    std::vector<std::size_t> counts{21, 22};
    for (std::size_t count = 2; count <= 14; ++count) {
        counts.push_back(count);
    }
    for (const Mix mix : {Mix::line, Mix::lineAndPills, Mix::twoPillTargets, Mix::three,
                          Mix::fourPillTargets, Mix::lineGrid, Mix::threeGrid}) {
        const std::vector<CandidateTargetPlan> plans = plansOf(mix);
        for (const std::size_t count : counts) {
            for (std::uint64_t seed = 1; seed <= 3; ++seed) {
                const std::vector<CandidateRecord> records = recordsOf(mix, count, seed);
                // One reference serves both allowBye runs, so the second can use subsets already
                // solved.
                ReferencePairer reference(records, plans);
                for (const bool allowBye : {false, true}) {
                    // allowBye has no effect on even counts, so a second run would repeat the
                    // first.
                    if (count % 2 == 0 && allowBye) {
                        continue;
                    }
                    const CandidatePairing expected = reference.pair(seed * 31, allowBye);
                    // Guards the comparison itself: without it, two empty pairings would agree and
                    // the case would test nothing. Only an odd count without a bye may be empty.
                    EXPECT_EQ(expected.pairs.empty(), count % 2 == 1 && !allowBye);
                    expectSamePairing(
                        CandidatePairer::pairExact(records, plans, seed * 31, allowBye), expected,
                        where(mix, count, seed, allowBye));
                }
            }
        }
    }
}

// Tables of a few distance levels, as pill targets give: a subset can be found short of a
// higher floor first and needed for a lower one later. Upper triangles as digits of levels.
TEST(CandidatePairerReference, ExactSearchMatchesThePlainSearchOnDistanceTables) {
    // upper has one digit per pair, n(n-1)/2 in all: 28 for eight records and 21 for seven. levels
    // must be at least 2, because digits are divided by levels - 1.
    struct Table {
        std::size_t n;
        int levels;
        std::string upper;
    };
    std::vector<Table> tables{{8, 5, "0000023011104414442134034312"},
                              {7, 5, "232023322014444110324"}};
    // The fixed seed and plain remainders give the same tables on every run and platform; the
    // results of standard distributions may differ between libraries.
    std::mt19937_64 random(7);
    for (int k = 0; k < 600; ++k) {
        // Sizes run from 4 to 12 and levels from 2 to 5. Braced initialisers are evaluated left to
        // right, so the size takes the first draw.
        Table table{4 + random() % 9, 2 + static_cast<int>(random() % 4), ""};
        for (std::size_t m = 0; m < table.n * (table.n - 1) / 2; ++m) {
            table.upper += static_cast<char>('0' + random() % static_cast<unsigned>(table.levels));
        }
        tables.push_back(std::move(table));
    }
    for (const Table& table : tables) {
        std::vector<double> upper;
        for (const char digit : table.upper) {
            // Spreads the levels evenly over 0 to 1: with five levels, digit 3 becomes 0.75.
            // Different levels are at least 0.25 apart, so these tables hold exact ties but no
            // near-ties.
            upper.push_back(static_cast<double>(digit - '0') / (table.levels - 1));
        }
        std::vector<double> full(table.n * table.n, 0.0);
        std::vector<CandidateRecord> ids;
        std::vector<std::uint64_t> candidateIds;
        std::size_t next = 0;
        for (std::size_t i = 0; i < table.n; ++i) {
            for (std::size_t j = i + 1; j < table.n; ++j) {
                // The search under test takes a full square table, so each distance is mirrored;
                // the reference takes the upper triangle alone.
                full[i * table.n + j] = full[j * table.n + i] = upper[next++];
            }
            candidateIds.push_back(1000 + (i * 7919) % 1009);
            ids.push_back(recordOf(candidateIds.back(), {}));
        }
        // The temporary pairer is gone after this statement, but exactPairing returns its result
        // by value.
        const auto [pairs, bye] = ReferencePairer(upper, ids).exactPairing();
        const CandidateExactPairing::Pairing exact =
            CandidateExactPairing(table.n, full).pairAll(candidateIds);
        std::vector<std::pair<std::int32_t, std::int32_t>> actual;
        for (const CandidatePairingEdge& edge : exact.edges) {
            // Positions are taken as they come, without ordering them, so the search must also
            // report the smaller position first.
            actual.emplace_back(edge.i, edge.j);
        }
        // Only the set of pairs counts here; the order of the edges is covered by the tests that
        // go through CandidatePairer.
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(actual, pairs) << table.upper;
        EXPECT_EQ(exact.bye, bye) << table.upper;
    }
}

// Pairs as "A-B/start side", then the bye.
std::string pairingText(const CandidatePairing& pairing) {
    std::string text;
    for (const CandidatePair& pair : pairing.pairs) {
        text += std::to_string(pair.indexA) + "-" + std::to_string(pair.indexB) + "/" +
                std::to_string(pair.startSide) + " ";
    }
    return text + "bye " + std::to_string(pairing.byeIndex);
}

// The mixes as the recorded tables spell them, in enumerator order.
constexpr const char* kMixNames[] = {"Mix::line",     "Mix::lineAndPills",    "Mix::twoPillTargets",
                                     "Mix::three",    "Mix::fourPillTargets", "Mix::lineGrid",
                                     "Mix::threeGrid"};

// Indexes by enumerator value, so a new Mix needs its name at the same place in kMixNames.
const char* mixName(Mix mix) {
    return kMixNames[static_cast<std::size_t>(mix)];
}

TEST(CandidatePairerReference, LargeExactPairingsKeepTheirRecordedResults) {
    // Too large for the plain search under the sanitizers; recorded from it. With
    // TONVIK_RECORD_TABLES set, this prints the table again from the plain search.
    struct Recorded {
        Mix mix;
        std::size_t count;
        const char* pairing;
    };
    // Each row uses record seed 1 and side seed 31. In "1-5/0", position 1 is on side A, position
    // 5 on side B, and the start side is 0; fifteen records give seven such pairs and a bye.
    const std::vector<Recorded> recorded{
        {Mix::line, 15, "1-5/0 3-9/1 6-8/0 10-12/1 14-11/0 4-0/0 2-7/1 bye 13"},
        {Mix::line, 16, "1-5/0 6-12/0 13-9/1 15-10/0 14-11/0 4-0/0 2-7/1 3-8/0 bye -1"},
        {Mix::line, 17, "1-5/0 6-12/0 13-9/1 15-10/0 14-11/0 4-0/0 2-7/1 3-8/0 bye 16"},
        {Mix::line, 18, "1-5/0 6-12/0 17-11/1 4-0/0 2-7/1 3-8/0 10-16/0 13-15/0 14-9/1 bye -1"},
        {Mix::line, 19, "1-5/0 6-12/0 16-11/0 4-0/0 2-7/1 3-8/0 18-9/1 10-14/0 13-15/0 bye 17"},
        {Mix::line, 20,
         "17-19/0 1-5/0 6-12/0 16-11/0 4-0/0 2-7/1 3-8/0 18-9/1 10-14/0 13-15/0 bye -1"},
        {Mix::lineAndPills, 15, "8-9/0 1-3/1 4-6/0 5-0/0 13-7/0 2-10/1 14-11/0 bye 12"},
        {Mix::lineAndPills, 16, "3-9/1 0-1/1 8-4/0 5-7/1 2-10/1 6-11/0 13-12/0 15-14/1 bye -1"},
        {Mix::lineAndPills, 17, "3-9/1 10-16/0 5-0/0 2-1/1 8-4/0 7-6/1 13-11/0 12-14/0 bye 15"},
        {Mix::lineAndPills, 18,
         "3-9/1 0-1/1 8-4/0 5-7/1 14-17/0 2-10/1 6-11/0 13-12/0 16-15/1 bye -1"},
        {Mix::lineAndPills, 19,
         "3-9/1 10-16/0 18-12/1 5-0/0 2-1/1 8-4/0 7-6/1 14-17/0 13-11/0 bye 15"},
        {Mix::lineAndPills, 20,
         "1-3/1 19-9/1 15-18/0 5-0/0 8-4/0 7-6/1 14-17/0 2-10/1 13-11/0 12-16/0 bye -1"},
        {Mix::twoPillTargets, 15, "4-5/0 7-6/1 0-1/1 3-2/1 8-10/1 9-11/1 13-12/0 bye 14"},
        {Mix::twoPillTargets, 16, "4-5/0 7-6/1 15-14/1 0-1/1 3-2/1 8-10/1 9-11/1 13-12/0 bye -1"},
        {Mix::twoPillTargets, 17, "4-5/0 7-6/1 13-15/0 16-14/0 0-1/1 3-2/1 8-10/1 9-11/1 bye 12"},
        {Mix::twoPillTargets, 18,
         "4-5/0 7-9/1 11-15/0 16-13/1 14-17/0 0-1/1 3-2/1 6-8/0 10-12/1 bye -1"},
        {Mix::twoPillTargets, 19,
         "4-5/0 7-6/1 13-15/0 16-14/0 17-18/1 0-1/1 3-2/1 8-10/1 9-11/1 bye 12"},
        {Mix::twoPillTargets, 20,
         "4-5/0 7-6/1 15-14/1 16-18/0 17-19/0 0-1/1 3-2/1 8-10/1 9-11/1 13-12/0 bye -1"},
        {Mix::three, 15, "5-7/1 0-1/1 9-2/1 11-8/1 4-14/1 6-12/0 3-10/0 bye 13"},
        {Mix::three, 16, "13-7/0 9-2/1 4-0/0 11-1/0 14-5/1 6-12/0 3-10/0 15-8/0 bye -1"},
        {Mix::three, 17, "5-7/1 9-2/1 4-0/0 11-1/0 16-6/0 12-14/0 3-10/0 15-8/0 bye 13"},
        {Mix::three, 18, "5-7/1 9-2/1 4-0/0 11-1/0 16-6/0 12-14/0 13-17/0 3-10/0 15-8/0 bye -1"},
        {Mix::three, 19, "5-7/1 15-14/1 17-8/1 1-18/1 9-2/1 11-12/0 4-0/0 16-6/0 3-10/0 bye 13"},
        {Mix::three, 20,
         "13-7/0 15-14/1 17-8/1 1-18/1 9-2/1 19-5/0 11-12/0 4-0/0 16-6/0 3-10/0 bye -1"},
        {Mix::fourPillTargets, 15, "5-0/0 3-4/1 6-11/0 7-10/0 8-9/0 12-14/0 2-1/1 bye 13"},
        {Mix::fourPillTargets, 16, "5-0/0 3-4/1 6-11/0 7-12/1 8-9/0 13-10/1 15-14/1 2-1/1 bye -1"},
        {Mix::fourPillTargets, 17, "3-0/0 4-9/0 5-16/1 6-11/0 7-10/0 15-8/0 12-14/0 2-1/1 bye 13"},
        {Mix::fourPillTargets, 18,
         "3-0/0 4-9/0 5-16/1 6-11/0 15-8/0 13-10/1 12-14/0 2-1/1 17-7/1 bye -1"},
        {Mix::fourPillTargets, 19,
         "3-0/0 4-9/0 5-16/1 6-11/0 7-10/0 15-8/0 12-14/0 2-1/1 13-18/0 bye 17"},
        {Mix::fourPillTargets, 20,
         "3-0/0 10-1/1 12-2/1 4-9/0 5-16/1 6-11/0 15-8/0 13-19/0 17-7/1 14-18/1 bye -1"},
        {Mix::lineGrid, 19, "4-6/0 9-0/1 2-1/1 3-11/0 7-16/0 18-12/1 14-5/1 17-8/1 13-15/0 bye 10"},
        {Mix::lineGrid, 20,
         "4-6/0 9-0/1 2-1/1 3-11/0 7-16/0 12-19/1 14-5/1 17-8/1 18-10/1 13-15/0 bye -1"},
        {Mix::threeGrid, 19,
         "10-16/0 1-3/1 5-7/1 17-11/1 15-18/0 2-13/0 12-9/0 0-14/1 4-6/0 bye 8"},
        {Mix::threeGrid, 20,
         "10-16/0 15-18/0 11-7/0 8-13/1 12-9/0 0-14/1 1-5/0 3-2/1 4-6/0 17-19/0 bye -1"},
    };
    for (const Recorded& r : recorded) {
        const std::vector<CandidateTargetPlan> plans = plansOf(r.mix);
        const std::vector<CandidateRecord> records = recordsOf(r.mix, r.count, 1);
        // Recording replaces checking: the row is printed from the reference and the pairer is not
        // run.
        if (recordingTables()) {
            const CandidatePairing reference =
                ReferencePairer(records, plans).pair(31, r.count % 2 == 1);
            std::printf("        {%s, %zu, \"%s\"},\n", mixName(r.mix), r.count,
                        pairingText(reference).c_str());
            continue;
        }
        // Odd counts need permission for a bye, or the pairing would be empty.
        const CandidatePairing pairing =
            CandidatePairer::pairExact(records, plans, 31, r.count % 2 == 1);
        EXPECT_EQ(pairingText(pairing), r.pairing) << where(r.mix, r.count, 1, true);
        const CandidateDistanceDimensionSet dimensions =
            candidateDistanceDimensions(plans, records);
        for (const CandidatePair& pair : pairing.pairs) {
            // The recorded text holds no distances, so they are recomputed here. A swapped pair
            // passes its records in reverse, so this also expects the distance to be the same both
            // ways. A missing distance would compare unequal and fail.
            EXPECT_EQ(pair.distance,
                      candidateValueDistance(plans, dimensions,
                                             records[static_cast<std::size_t>(pair.indexA)],
                                             records[static_cast<std::size_t>(pair.indexB)]));
        }
    }
}

} // namespace
} // namespace tonvik
