#include "candidates/CandidatePairer.h"

#include "candidates/CandidateDistance.h"
#include "candidates/CandidateRandomStream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <utility>

namespace tonvik {

namespace {

constexpr std::size_t kExactPairingLimit = 20;
constexpr double kDistanceTolerance = 1e-12;

struct Edge {
    std::int32_t i = 0;
    std::int32_t j = 0;
    double distance = 0.0;
};

// Lexicographic max-min on ascending distance lists of equal length: at the first place they
// differ by more than the tolerance, the larger distance wins. Empty when no place decides.
std::optional<bool> largerSmallestDistances(const double* a, const double* b, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        if (std::fabs(a[k] - b[k]) > kDistanceTolerance) {
            return a[k] > b[k];
        }
    }
    return std::nullopt;
}

// Memo indexes by mask in an open-addressing table: the search visits only some ten thousand
// subsets of twenty positions, and a table that small stays in the cache. A slot keeps its mask
// beside its index, so that a probe reads one place.
class MaskMemo {
  public:
    MaskMemo() { resize(14); }

    // The index stored for mask, or -1.
    std::int32_t find(std::uint32_t mask) const {
        for (std::size_t slot = home(mask);; slot = (slot + 1) & (slots_.size() - 1)) {
            if (slots_[slot].index < 0 || slots_[slot].mask == mask) {
                return slots_[slot].index;
            }
        }
    }

    void insert(std::uint32_t mask, std::int32_t index) {
        if (2 * (count_ + 1) > slots_.size()) {
            const std::vector<Slot> slots = std::move(slots_);
            resize(bits_ + 1);
            for (const Slot& slot : slots) {
                if (slot.index >= 0) {
                    place(slot.mask, slot.index);
                }
            }
        }
        place(mask, index);
    }

  private:
    struct Slot {
        std::uint32_t mask = 0;
        std::int32_t index = -1;
    };

    void resize(std::uint32_t bits) {
        bits_ = bits;
        slots_.assign(std::size_t{1} << bits, Slot{});
        count_ = 0;
    }
    std::size_t home(std::uint32_t mask) const {
        return static_cast<std::size_t>((mask * 0x9e3779b97f4a7c15ULL) >> (64 - bits_));
    }
    void place(std::uint32_t mask, std::int32_t index) {
        std::size_t slot = home(mask);
        while (slots_[slot].index >= 0) {
            slot = (slot + 1) & (slots_.size() - 1);
        }
        slots_[slot] = {mask, index};
        ++count_;
    }

    std::uint32_t bits_ = 0;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// The exact search over subsets of unpaired positions. Each subset pairs its lowest position
// first, so every subset is solved once; a memo entry keeps the best partner of that position
// and the solution's ascending distances.
class ExactPairing {
  public:
    ExactPairing(std::size_t n, const std::vector<double>& distances)
        : n_(n), distances_(distances) {
        entries_.push_back({true, -1, 0}); // the empty set: valid, no edges
        memo_.insert(0, 0);
    }

    // Memo index of the best solution of mask.
    std::int32_t solve(std::uint32_t mask) {
        if (const std::int32_t known = memo_.find(mask); known >= 0) {
            return known;
        }
        const auto k = static_cast<std::size_t>(std::countr_zero(mask));
        const std::size_t count = static_cast<std::size_t>(std::popcount(mask)) / 2;
        std::optional<Extension> best;
        for (std::size_t l = k + 1; l < n_; ++l) {
            if (!(mask >> l & 1u)) {
                continue;
            }
            // A partner nearer than the best solution's smallest distance (beyond the tolerance)
            // cannot make a better one, whatever the rest: its subset need not be solved.
            const double added = distance(k, l);
            if (best && best->smallest - added > kDistanceTolerance) {
                continue;
            }
            const std::int32_t sub = solve(mask & ~(1u << k) & ~(1u << l));
            if (!entries_[static_cast<std::size_t>(sub)].valid) {
                continue;
            }
            Extension trial = extend(sub, count - 1, l, added);
            // On a full tie the earlier partner's solution lists the smaller pair first, so a
            // later one never replaces it.
            if (!best || extensionDecides(trial, *best).value_or(false)) {
                best = trial;
            }
        }
        const auto index = static_cast<std::int32_t>(entries_.size());
        entries_.push_back({best.has_value(), best ? best->partner : -1, arena_.size()});
        if (best) {
            for (std::size_t p = 0; p < count; ++p) {
                arena_.push_back(at(*best, p));
            }
        }
        memo_.insert(mask, index);
        return index;
    }

    bool valid(std::int32_t index) const { return entries_[static_cast<std::size_t>(index)].valid; }

    // The solution's edges, ascending by their smaller position (the order they were chosen).
    std::vector<Edge> edges(std::uint32_t mask) const {
        std::vector<Edge> chosen;
        while (mask != 0) {
            const Entry& entry = entries_[static_cast<std::size_t>(memo_.find(mask))];
            const auto k = static_cast<std::size_t>(std::countr_zero(mask));
            const auto l = static_cast<std::size_t>(entry.partner);
            chosen.push_back({static_cast<std::int32_t>(k), entry.partner, distance(k, l)});
            mask &= ~(1u << k) & ~(1u << l);
        }
        return chosen;
    }

    // The full order of two valid or invalid solutions: validity, max-min distances, then the
    // smaller list of (smaller, larger) position pairs.
    bool better(std::uint32_t maskA, std::uint32_t maskB) const {
        const std::int32_t a = memo_.find(maskA);
        const std::int32_t b = memo_.find(maskB);
        if (!valid(a)) {
            return false;
        }
        if (!valid(b)) {
            return true;
        }
        const std::size_t count = static_cast<std::size_t>(std::popcount(maskA)) / 2;
        if (const std::optional<bool> decided = largerSmallestDistances(
                &arena_[entries_[static_cast<std::size_t>(a)].offset],
                &arena_[entries_[static_cast<std::size_t>(b)].offset], count)) {
            return *decided;
        }
        const auto pairs = [](const std::vector<Edge>& list) {
            std::vector<std::pair<std::int32_t, std::int32_t>> out;
            for (const Edge& edge : list) {
                out.emplace_back(edge.i, edge.j);
            }
            return out;
        };
        return pairs(edges(maskA)) < pairs(edges(maskB));
    }

  private:
    struct Entry {
        bool valid = false;
        std::int32_t partner = -1;
        std::size_t offset = 0; // of the ascending distances in the arena
    };

    double distance(std::size_t i, std::size_t j) const { return distances_[i * n_ + j]; }

    // A sub-solution with one more edge, its distance placed in the sub-solution's ascending
    // list without copying it. Most comparisons are decided by the smallest distance, so the
    // place of the added one is found only when needed.
    struct Extension {
        std::int32_t partner = -1;
        std::size_t offset = 0; // of the sub-solution's distances
        std::size_t count = 0;  // of the sub-solution's distances
        double added = 0.0;
        double smallest = 0.0;
        std::optional<std::size_t> position; // where the added distance sits
    };

    Extension extend(std::int32_t sub, std::size_t count, std::size_t partner, double added) const {
        const std::size_t offset = entries_[static_cast<std::size_t>(sub)].offset;
        const double smallest = count == 0 ? added : std::min(added, arena_[offset]);
        return {static_cast<std::int32_t>(partner), offset, count, added, smallest, std::nullopt};
    }

    std::size_t position(Extension& extension) const {
        if (!extension.position) {
            const double* from = arena_.data() + extension.offset;
            extension.position = static_cast<std::size_t>(
                std::lower_bound(from, from + extension.count, extension.added) - from);
        }
        return *extension.position;
    }

    double at(Extension& extension, std::size_t p) const {
        const std::size_t place = position(extension);
        if (p == place) {
            return extension.added;
        }
        return arena_[extension.offset + (p < place ? p : p - 1)];
    }

    // largerSmallestDistances of two extensions.
    std::optional<bool> extensionDecides(Extension& a, Extension& b) const {
        if (std::fabs(a.smallest - b.smallest) > kDistanceTolerance) {
            return a.smallest > b.smallest;
        }
        for (std::size_t p = 1; p <= a.count; ++p) {
            const double x = at(a, p);
            const double y = at(b, p);
            if (std::fabs(x - y) > kDistanceTolerance) {
                return x > y;
            }
        }
        return std::nullopt;
    }

    std::size_t n_;
    const std::vector<double>& distances_;
    MaskMemo memo_;
    std::vector<Entry> entries_;
    std::vector<double> arena_;
};

std::vector<Edge> greedyPairing(const std::vector<CandidateRecord>& records, std::vector<Edge> all,
                                std::int32_t& bye) {
    const auto ids = [&](const Edge& edge) {
        const std::uint64_t a = records[static_cast<std::size_t>(edge.i)].candidateId;
        const std::uint64_t b = records[static_cast<std::size_t>(edge.j)].candidateId;
        return std::pair{std::min(a, b), std::max(a, b)};
    };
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
        if (std::fabs(a.distance - b.distance) > kDistanceTolerance) {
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
    const CandidateDistanceDimensionSet dimensions = candidateDistanceDimensions(plans, records);
    std::vector<double> table(n * n, 0.0);
    std::vector<Edge> all;
    all.reserve(n * (n - 1) / 2);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const std::optional<double> distance =
                candidateValueDistance(plans, dimensions, records[i], records[j]);
            if (!distance) {
                return {};
            }
            table[i * n + j] = *distance;
            table[j * n + i] = *distance;
            all.push_back({static_cast<std::int32_t>(i), static_cast<std::int32_t>(j), *distance});
        }
    }

    std::vector<Edge> chosen;
    std::int32_t bye = -1;
    if (n <= kExactPairingLimit) {
        ExactPairing exact(n, table);
        const std::uint32_t full = (1u << n) - 1u;
        std::uint32_t mask = full;
        if (odd) {
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t trial = full & ~(1u << i);
                exact.solve(trial);
                const bool replaces =
                    bye < 0 || exact.better(trial, mask) ||
                    (!exact.better(mask, trial) &&
                     records[i].candidateId < records[static_cast<std::size_t>(bye)].candidateId);
                if (replaces) {
                    mask = trial;
                    bye = static_cast<std::int32_t>(i);
                }
            }
        }
        if (!exact.valid(exact.solve(mask))) {
            return {};
        }
        chosen = exact.edges(mask);
    } else {
        chosen = greedyPairing(records, std::move(all), bye);
    }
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
        const bool swapped = (z & 1u) != 0;
        pairing.pairs.push_back({swapped ? edge.j : edge.i, swapped ? edge.i : edge.j,
                                 edge.distance, static_cast<std::int32_t>((z >> 1) & 1u)});
    }
    return pairing;
}

} // namespace tonvik
