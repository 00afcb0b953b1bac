#include "candidates/CandidateExactPairing.h"

#include "model/ResolvedTargetValue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace tonvik {

namespace {

// Lexicographic max-min on ascending distance lists of equal length: at the first place they
// differ by more than the tolerance, the larger distance wins. Empty when no place decides.
std::optional<bool> largerSmallestDistances(const double* a, const double* b, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        if (std::fabs(a[k] - b[k]) > kArithmeticTolerance) {
            return a[k] > b[k];
        }
    }
    return std::nullopt;
}

// Ascending distances with one more put in its place.
void merge(const double* below, std::size_t count, double added, double* out) {
    const auto place =
        static_cast<std::size_t>(std::lower_bound(below, below + count, added) - below);
    std::copy(below, below + place, out);
    out[place] = added;
    std::copy(below + place, below + count, out + place + 1);
}

} // namespace

// Twenty positions take some ten thousand subsets: room for them from the start.
CandidateExactPairing::MaskMemo::MaskMemo(std::size_t positions) {
    resize(static_cast<std::uint32_t>(std::clamp<std::size_t>(positions, 11, 20) - 5));
}

std::int32_t CandidateExactPairing::MaskMemo::find(std::uint32_t mask) const {
    for (std::size_t slot = home(mask);; slot = (slot + 1) & (slots_.size() - 1)) {
        if (slots_[slot].index < 0 || slots_[slot].mask == mask) {
            return slots_[slot].index;
        }
    }
}

void CandidateExactPairing::MaskMemo::insert(std::uint32_t mask, std::int32_t index) {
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

void CandidateExactPairing::MaskMemo::resize(std::uint32_t bits) {
    bits_ = bits;
    slots_.assign(std::size_t{1} << bits, Slot{});
    count_ = 0;
}

std::size_t CandidateExactPairing::MaskMemo::home(std::uint32_t mask) const {
    return static_cast<std::size_t>((mask * 0x9e3779b97f4a7c15ULL) >> (64 - bits_));
}

void CandidateExactPairing::MaskMemo::place(std::uint32_t mask, std::int32_t index) {
    std::size_t slot = home(mask);
    while (slots_[slot].index >= 0) {
        slot = (slot + 1) & (slots_.size() - 1);
    }
    slots_[slot] = {mask, index};
    ++count_;
}

CandidateExactPairing::CandidateExactPairing(std::size_t n, const std::vector<double>& distances)
    : n_(n), distances_(distances), memo_(n), best_(n / 2 + 1), trial_(n / 2 + 1) {
    // The empty set: valid, no edges.
    entries_.push_back({true, -1, 0, std::numeric_limits<double>::infinity(), 0, -1, 0.0});
    memo_.insert(0, 0);
    for (std::size_t count = 0; count <= n / 2; ++count) {
        best_[count].resize(count);
        trial_[count].resize(count);
    }
    orderPartners();
}

CandidateExactPairing::Pairing
CandidateExactPairing::pairAll(const std::vector<std::uint64_t>& candidateIds) {
    const std::uint32_t full = n_ >= 32 ? ~0u : (1u << n_) - 1u;
    if (n_ % 2 == 0) {
        if (!valid(solve(full))) {
            return {};
        }
        return {true, edges(full), -1};
    }
    return weights_.empty() ? pairByTrials(full, candidateIds) : pairByByeSubsets(full);
}

// Every position as the bye in turn: the first is taken as it comes, a later one replaces it
// when its pairing is better, or when neither is and its candidate id is smaller.
CandidateExactPairing::Pairing
CandidateExactPairing::pairByTrials(std::uint32_t full,
                                    const std::vector<std::uint64_t>& candidateIds) {
    std::uint32_t mask = full;
    std::int32_t bye = -1;
    for (std::size_t i = 0; i < n_; ++i) {
        const std::uint32_t trial = full & ~(1u << i);
        solve(trial);
        const bool replaces =
            bye < 0 || better(trial, mask) ||
            (!better(mask, trial) && candidateIds[i] < candidateIds[static_cast<std::size_t>(bye)]);
        if (replaces) {
            mask = trial;
            bye = static_cast<std::int32_t>(i);
        }
    }
    if (!valid(solve(mask))) {
        return {};
    }
    return {true, edges(mask), bye};
}

// With keyed distances "better" orders the byes' pairings strictly (two byes never give the
// same list of position pairs), so the trials' winner is the best of all pairings that leave one
// position out, and one search over odd subsets finds it: the lowest position either is the
// bye, with the best pairing of the rest, or takes a partner, leaving the bye to the rest. Of
// equal keys the smaller list of position pairs wins, which a partner of the lowest position
// starts, and of partners the smaller one.
CandidateExactPairing::Pairing CandidateExactPairing::pairByByeSubsets(std::uint32_t full) {
    std::uint32_t mask = full;
    const Entry* entry = &entries_[static_cast<std::size_t>(
        solveWithBye(full, n_ / 2, -std::numeric_limits<double>::infinity()))];
    if (!entry->valid) {
        return {};
    }
    Pairing pairing{true, {}, -1};
    while (entry->bye < 0) {
        const auto k = static_cast<std::size_t>(std::countr_zero(mask));
        const auto l = static_cast<std::size_t>(entry->partner);
        pairing.edges.push_back({static_cast<std::int32_t>(k), entry->partner, distance(k, l)});
        mask &= ~(1u << k) & ~(1u << l);
        entry = &entries_[static_cast<std::size_t>(memo_.find(mask))];
    }
    pairing.bye = entry->bye;
    const std::vector<CandidatePairingEdge> rest = edges(mask & ~(1u << entry->bye));
    pairing.edges.insert(pairing.edges.end(), rest.begin(), rest.end());
    return pairing;
}

std::int32_t CandidateExactPairing::solveWithBye(std::uint32_t mask, std::size_t count,
                                                 double floor) {
    const std::int32_t known = memo_.find(mask);
    if (known >= 0 && reusable(entries_[static_cast<std::size_t>(known)], floor)) {
        return known;
    }
    const auto k = static_cast<std::size_t>(std::countr_zero(mask));
    const Entry alone = entries_[static_cast<std::size_t>(solve(mask & ~(1u << k), count, floor))];
    Entry best{alone.valid, -1, 0, alone.smallest, alone.key, static_cast<std::int32_t>(k), floor};
    for (const std::int32_t candidate : partners_[k]) {
        const auto l = static_cast<std::size_t>(candidate);
        if (!(mask >> l & 1u)) {
            continue;
        }
        const double added = distance(k, l);
        const double needed = best.valid ? std::max(floor, best.smallest) : floor;
        if (needed - added > kArithmeticTolerance) {
            break; // the farthest partners come first
        }
        const Entry& rest = entries_[static_cast<std::size_t>(
            solveWithBye(mask & ~(1u << k) & ~(1u << l), count - 1, needed))];
        const std::uint64_t key = rest.key + weights_[k * n_ + l];
        if (rest.valid && (!best.valid || key < best.key ||
                           (key == best.key && (best.partner < 0 || candidate < best.partner)))) {
            best = {true, candidate, 0, std::min(added, rest.smallest), key, -1, floor};
        }
    }
    return store(mask, known, best);
}

std::int32_t CandidateExactPairing::solve(std::uint32_t mask) {
    return solve(mask, static_cast<std::size_t>(std::popcount(mask)) / 2,
                 -std::numeric_limits<double>::infinity());
}

bool CandidateExactPairing::valid(std::int32_t index) const {
    return entries_[static_cast<std::size_t>(index)].valid;
}

std::vector<CandidatePairingEdge> CandidateExactPairing::edges(std::uint32_t mask) const {
    std::vector<CandidatePairingEdge> chosen;
    while (mask != 0) {
        const Entry& entry = entries_[static_cast<std::size_t>(memo_.find(mask))];
        const auto k = static_cast<std::size_t>(std::countr_zero(mask));
        const auto l = static_cast<std::size_t>(entry.partner);
        chosen.push_back({static_cast<std::int32_t>(k), entry.partner, distance(k, l)});
        mask &= ~(1u << k) & ~(1u << l);
    }
    return chosen;
}

bool CandidateExactPairing::better(std::uint32_t maskA, std::uint32_t maskB) const {
    const Entry& a = entries_[static_cast<std::size_t>(memo_.find(maskA))];
    const Entry& b = entries_[static_cast<std::size_t>(memo_.find(maskB))];
    if (!a.valid) {
        return false;
    }
    if (!b.valid) {
        return true;
    }
    if (!weights_.empty()) {
        if (a.key != b.key) {
            return a.key < b.key;
        }
    } else if (const std::optional<bool> decided =
                   largerSmallestDistances(&arena_[a.offset], &arena_[b.offset],
                                           static_cast<std::size_t>(std::popcount(maskA)) / 2)) {
        return *decided;
    }
    const auto pairs = [](const std::vector<CandidatePairingEdge>& list) {
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        for (const CandidatePairingEdge& edge : list) {
            out.emplace_back(edge.i, edge.j);
        }
        return out;
    };
    return pairs(edges(maskA)) < pairs(edges(maskB));
}

// The best and the trial of each depth keep their ascending distances in buffers of that
// depth, which the recursion below does not touch.
// With keyed distances a subset is solved only as far as its caller needs: a solution whose
// smallest distance lies below the floor (beyond the tolerance) cannot help, so partners nearer
// than the floor are not tried. What is found then is the subset's best solution, or that no
// solution reaches the floor, which stands for every higher floor and is searched again for a
// lower one.
std::int32_t CandidateExactPairing::solve(std::uint32_t mask, std::size_t count, double floor) {
    const std::int32_t known = memo_.find(mask);
    if (known >= 0 && reusable(entries_[static_cast<std::size_t>(known)], floor)) {
        return known;
    }
    const auto k = static_cast<std::size_t>(std::countr_zero(mask));
    Best best;
    best.distances = best_[count].data();
    for (const std::int32_t candidate : partners_[k]) {
        const auto l = static_cast<std::size_t>(candidate);
        if (!(mask >> l & 1u)) {
            continue;
        }
        // A partner nearer than the best solution's smallest distance (beyond the tolerance)
        // cannot make a better one, whatever the rest: its subset need not be solved. With the
        // farthest partners first, no later one can either.
        const double needed = best.partner >= 0 ? std::max(floor, best.smallest) : floor;
        if (needed - distance(k, l) > kArithmeticTolerance) {
            if (farthestFirst_) {
                break;
            }
            continue;
        }
        const std::int32_t sub = solve(mask & ~(1u << k) & ~(1u << l), count - 1, floorFor(needed));
        const Entry& entry = entries_[static_cast<std::size_t>(sub)];
        if (entry.valid) {
            offer(best, entry, k, l, count);
        }
    }
    const std::size_t offset = arena_.size();
    if (best.partner >= 0 && weights_.empty()) {
        arena_.insert(arena_.end(), best.distances, best.distances + count);
    }
    return store(mask, known,
                 {best.partner >= 0, best.partner, offset, best.smallest, best.key, -1, floor});
}

bool CandidateExactPairing::reusable(const Entry& entry, double floor) {
    return entry.valid || entry.floor <= floor;
}

double CandidateExactPairing::floorFor(double needed) const {
    return weights_.empty() ? -std::numeric_limits<double>::infinity() : needed;
}

std::int32_t CandidateExactPairing::store(std::uint32_t mask, std::int32_t known,
                                          const Entry& entry) {
    if (known >= 0) {
        entries_[static_cast<std::size_t>(known)] = entry;
        return known;
    }
    const auto index = static_cast<std::int32_t>(entries_.size());
    entries_.push_back(entry);
    memo_.insert(mask, index);
    return index;
}

// On a full tie the smaller partner's solution lists the smaller pair first, so it stays.
bool CandidateExactPairing::offer(Best& best, const Entry& sub, std::size_t k, std::size_t l,
                                  std::size_t count) {
    const double added = distance(k, l);
    const double smallest = std::min(added, sub.smallest);
    const std::uint64_t key = weights_.empty() ? 0 : sub.key + weights_[k * n_ + l];
    const auto candidate = static_cast<std::int32_t>(l);
    // Most trials are settled by their smallest distance.
    if (best.partner >= 0 && std::fabs(smallest - best.smallest) <= kArithmeticTolerance) {
        if (!weights_.empty()) {
            if (key > best.key || (key == best.key && candidate > best.partner)) {
                return false;
            }
        } else {
            double* trial = trial_[count].data();
            merge(arena_.data() + sub.offset, count - 1, added, trial);
            if (!largerSmallestDistances(trial, best.distances, count)
                     .value_or(candidate < best.partner)) {
                return false;
            }
            std::copy(trial, trial + count, best.distances);
        }
    } else if (best.partner >= 0 && smallest < best.smallest) {
        return false;
    } else if (weights_.empty()) {
        merge(arena_.data() + sub.offset, count - 1, added, best.distances);
    }
    best.partner = candidate;
    best.smallest = smallest;
    best.key = key;
    return true;
}

// Partners are tried in ascending order, so that of near ties (within the tolerance, as
// "better" sees them) the earlier stays; "better" is then not transitive, and only that order
// gives the solution the search is defined by. When no two different distances lie within the
// tolerance, "better" orders the solutions strictly, the best solution of a subset is the same
// in any order of trial, and the farthest partners go first: once the best solution's smallest
// distance exceeds a partner's, that partner's subset need not be solved.
void CandidateExactPairing::orderPartners() {
    std::vector<double> all;
    for (std::size_t i = 0; i < n_; ++i) {
        for (std::size_t j = i + 1; j < n_; ++j) {
            all.push_back(distance(i, j));
        }
    }
    std::sort(all.begin(), all.end());
    bool separated = true;
    for (std::size_t m = 1; m < all.size() && separated; ++m) {
        separated = all[m] == all[m - 1] || all[m] - all[m - 1] > kArithmeticTolerance;
    }
    farthestFirst_ = separated;
    partners_.assign(n_, {});
    for (std::size_t k = 0; k < n_; ++k) {
        for (std::size_t l = k + 1; l < n_; ++l) {
            partners_[k].push_back(static_cast<std::int32_t>(l));
        }
        if (separated) {
            std::stable_sort(partners_[k].begin(), partners_[k].end(),
                             [&](std::int32_t a, std::int32_t b) {
                                 return distance(k, static_cast<std::size_t>(a)) >
                                        distance(k, static_cast<std::size_t>(b));
                             });
        }
    }
    if (separated) {
        all.erase(std::unique(all.begin(), all.end()), all.end());
        keyDistances(all);
    }
}

// With the distances in a strict order, an ascending list is known by how often it holds each
// distance, and the list with fewer of the smallest distance where two lists differ is the
// better one. A key sums, over the list, a weight per distance that is a power of a base above
// any count, the smallest distance weighing most: the smaller key is the better list, equal
// keys are equal lists, and a pair added to a list adds its weight. Only when the keys fit.
void CandidateExactPairing::keyDistances(const std::vector<double>& levels) {
    const auto base = static_cast<std::uint64_t>(n_ / 2 + 1);
    std::vector<std::uint64_t> weight(levels.size(), 1);
    for (std::size_t r = levels.size(); r-- > 1;) {
        if (weight[r] > std::numeric_limits<std::uint64_t>::max() / base / base) {
            return; // too many distances to key
        }
        weight[r - 1] = weight[r] * base;
    }
    weights_.assign(n_ * n_, 0);
    for (std::size_t i = 0; i < n_; ++i) {
        for (std::size_t j = 0; j < n_; ++j) {
            if (i != j) {
                const auto rank = static_cast<std::size_t>(
                    std::lower_bound(levels.begin(), levels.end(), distance(i, j)) -
                    levels.begin());
                weights_[i * n_ + j] = weight[rank];
            }
        }
    }
}

} // namespace tonvik
