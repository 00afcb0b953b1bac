/*
 * Matches records into pairs by the distance between their values. Every two records are measured
 * first, into both a symmetric table and a list of edges. A small set is solved by
 * CandidateExactPairing from the table, a larger one by the greedy pass from the list. Either
 * result then goes through the same completeness check, output order and side hash, so callers
 * cannot tell from its form which one ran. Each failure returns an empty pairing, never a partial
 * one.
 */
#include "candidates/CandidatePairer.h"

#include "candidates/CandidateDistance.h"
#include "candidates/CandidateExactPairing.h"
#include "candidates/CandidateRandomStream.h"
#include "model/ResolvedTargetValue.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <utility>

namespace tonvik {

namespace {

constexpr std::size_t kExactPairingLimit = 20;

using Edge = CandidatePairingEdge;

// Takes edges from the largest distance down whenever both ends are still free. The list must hold
// an edge for every two records: then two records can never both stay free, and only an odd count
// leaves one over. It does not look ahead: with 0-1 at 9, 0-2 and 1-3 at 8 and 2-3 at 1, taking
// 0-1 forces 2-3.
std::vector<Edge> greedyPairing(const std::vector<CandidateRecord>& records, std::vector<Edge> all,
                                std::int32_t& bye) {
    const auto ids = [&](const Edge& edge) {
        const std::uint64_t a = records[static_cast<std::size_t>(edge.i)].candidateId;
        const std::uint64_t b = records[static_cast<std::size_t>(edge.j)].candidateId;
        return std::pair{std::min(a, b), std::max(a, b)};
    };
    // Distances are compared exactly, since a tolerance would break the strict order std::sort
    // needs. Equal distances are settled by candidate ids, and by positions only if the ids are
    // the same too.
    std::sort(all.begin(), all.end(), [&](const Edge& a, const Edge& b) {
        if (a.distance != b.distance) {
            return a.distance > b.distance;
        }
        const auto idsA = ids(a);
        const auto idsB = ids(b);
        if (idsA != idsB) {
            return idsA < idsB;
        }
        return std::pair{a.i, a.j} < std::pair{b.i, b.j};
    });
    std::vector<char> taken(records.size(), 0);
    std::vector<Edge> chosen;
    for (const Edge& edge : all) {
        if (!taken[static_cast<std::size_t>(edge.i)] && !taken[static_cast<std::size_t>(edge.j)]) {
            taken[static_cast<std::size_t>(edge.i)] = 1;
            taken[static_cast<std::size_t>(edge.j)] = 1;
            chosen.push_back(edge);
        }
    }
    bye = -1;
    if (records.size() % 2 == 1) {
        const auto free = std::find(taken.begin(), taken.end(), 0);
        bye = free == taken.end() ? -1 : static_cast<std::int32_t>(free - taken.begin());
    }
    return chosen;
}

// Largest distance first (within the tolerance), then by position. The tolerance makes this
// no strict order, so an insertion sort keeps the result well defined.
void orderForOutput(std::vector<Edge>& edges) {
    const auto precedes = [](const Edge& a, const Edge& b) {
        if (std::fabs(a.distance - b.distance) > kArithmeticTolerance) {
            return a.distance > b.distance;
        }
        return std::pair{a.i, a.j} < std::pair{b.i, b.j};
    };
    for (std::size_t k = 1; k < edges.size(); ++k) {
        for (std::size_t m = k; m > 0 && precedes(edges[m], edges[m - 1]); --m) {
            std::swap(edges[m], edges[m - 1]);
        }
    }
}

// The side hash depends only on the seed and the ordered pair of ids.
std::uint64_t sideHash(std::uint64_t seed, std::uint64_t a, std::uint64_t b) {
    // Sorting the ids gives 7 and 3 the same hash as 3 and 7. The unsigned sums below may wrap,
    // which is well defined and part of the mixing.
    const std::uint64_t lo = std::min(a, b);
    const std::uint64_t hi = std::max(a, b);
    const std::uint64_t f = seed ^ 0x6a09e667f3bcc909ULL;
    std::uint64_t h = f ^ (lo + 0x9e3779b97f4a7c15ULL + (f << 6) + (f >> 2));
    h = h ^ (hi + 0xbf58476d1ce4e5b9ULL + (h << 6) + (h >> 2));
    return splitMix64Finalizer(h + 0x9e3779b97f4a7c15ULL);
}

} // namespace

CandidatePairing CandidatePairer::pairExact(const std::vector<CandidateRecord>& records,
                                            const std::vector<CandidateTargetPlan>& plans,
                                            std::uint64_t seed, bool allowBye) {
    const std::size_t n = records.size();
    const bool odd = n % 2 == 1;
    if (n < 2 || (odd && !allowBye)) {
        return {};
    }
    // The dimensions are worked out once from all the records, so that all the distances are
    // measured on the same ones and can be compared.
    const CandidateDistanceDimensionSet dimensions = candidateDistanceDimensions(plans, records);
    const std::vector<std::size_t> slots = candidatePlanValueSlots(plans);
    std::vector<CandidateDimensionValues> values;
    for (const CandidateRecord& record : records) {
        values.push_back(candidateDimensionValues(plans, slots, dimensions, record));
    }
    std::vector<double> table(n * n, 0.0);
    std::vector<Edge> all;
    all.reserve(n * (n - 1) / 2);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const std::optional<double> distance =
                candidateValueDistance(plans, dimensions, values[i], values[j]);
            // A single pair that cannot be measured fails the whole pairing, as both ways of
            // pairing need every distance.
            if (!distance) {
                return {};
            }
            // Rows lie one after another: for three records, the pair 0 and 2 is stored at 2 and
            // at 6. The diagonal stays 0.
            table[i * n + j] = *distance;
            table[j * n + i] = *distance;
            all.push_back({static_cast<std::int32_t>(i), static_cast<std::int32_t>(j), *distance});
        }
    }

    std::vector<Edge> chosen;
    std::int32_t bye = -1;
    if (n <= kExactPairingLimit) {
        std::vector<std::uint64_t> ids;
        for (const CandidateRecord& record : records) {
            ids.push_back(record.candidateId);
        }
        CandidateExactPairing::Pairing exact = CandidateExactPairing(n, table).pairAll(ids);
        if (!exact.valid) {
            return {};
        }
        chosen = std::move(exact.edges);
        bye = exact.bye;
    } else {
        chosen = greedyPairing(records, std::move(all), bye);
    }
    // For 21 records this asks for 10 pairs and a bye; anything less counts as failed.
    if (chosen.size() != n / 2 || (odd && bye < 0)) {
        return {};
    }

    orderForOutput(chosen);
    CandidatePairing pairing;
    pairing.byeIndex = bye;
    for (const Edge& edge : chosen) {
        const std::uint64_t z =
            sideHash(seed, records[static_cast<std::size_t>(edge.i)].candidateId,
                     records[static_cast<std::size_t>(edge.j)].candidateId);
        // The lowest bit decides whether edge.i becomes B, the next one which side starts. A hash
        // ending in binary 10 keeps edge.i as A and lets B start.
        const bool swapped = (z & 1u) != 0;
        pairing.pairs.push_back({swapped ? edge.j : edge.i, swapped ? edge.i : edge.j,
                                 edge.distance, static_cast<std::int32_t>((z >> 1) & 1u)});
    }
    return pairing;
}

} // namespace tonvik
