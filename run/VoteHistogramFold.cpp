/*
 * Adds the votes of one run to the stored vote histograms and returns the sum as a new map,
 * leaving both inputs untouched. Targets are paired by id and their sites by position, each in a
 * single forward walk, so both levels rely on ascending order.
 */
#include "run/VoteHistogramFold.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace tonvik {

namespace {

// Sums in 64 bits, so the addition cannot overflow: 2147483647 + 1 gives 2147483648, which is cut
// back to 2147483647.
std::int32_t saturatingAdd(std::int32_t stored, std::int32_t added) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    const std::int64_t sum = static_cast<std::int64_t>(stored) + added;
    return static_cast<std::int32_t>(sum > kLargest ? kLargest : sum);
}

bool holdsVotes(const TargetRowOutcomeSite& site) {
    return site.green > 0 || site.amber > 0 || site.red > 0;
}

void addSite(TargetRowOutcomeSite& into, const TargetRowOutcomeSite& run) {
    into.green = saturatingAdd(into.green, run.green);
    into.amber = saturatingAdd(into.amber, run.amber);
    into.red = saturatingAdd(into.red, run.red);
    // A run without a winner at this site leaves the stored winner standing.
    if (run.winner) {
        into.winner = run.winner;
    }
}

std::vector<TargetRowOutcomeSite> foldSites(const std::vector<TargetRowOutcomeSite>& stored,
                                            const std::vector<TargetRowOutcomeSite>& run) {
    if (stored.empty()) {
        // Nothing to add to: the run's sites as they are, in one copy.
        std::vector<TargetRowOutcomeSite> sites = run;
        // Only run sites are filtered by votes; a run site with nothing but a winner is dropped,
        // while stored sites are kept whatever they hold.
        std::erase_if(sites, [](const TargetRowOutcomeSite& site) { return !holdsVotes(site); });
        return sites;
    }
    std::vector<TargetRowOutcomeSite> sites;
    sites.reserve(stored.size() + run.size());
    std::size_t s = 0;
    for (const TargetRowOutcomeSite& site : run) {
        if (!holdsVotes(site)) {
            continue;
        }
        // Stored positions 1 and 3 with run positions 3 and 5 give 1, 3 with summed votes, and 5.
        // A repeated position would not be merged.
        while (s < stored.size() && stored[s].position < site.position) {
            sites.push_back(stored[s++]);
        }
        if (s < stored.size() && stored[s].position == site.position) {
            sites.push_back(stored[s++]);
            addSite(sites.back(), site);
        } else {
            sites.push_back(site);
        }
    }
    sites.insert(sites.end(), stored.begin() + static_cast<std::ptrdiff_t>(s), stored.end());
    return sites;
}

} // namespace

// Both maps ascend by id: one walk pairs each run target with its stored sites, and every other
// stored target is taken over as it is.
VoteHistogramMap foldVoteHistograms(const VoteHistogramMap& stored, const VoteHistogramMap& run) {
    static const std::vector<TargetRowOutcomeSite> kNone;
    VoteHistogramMap folded;
    auto s = stored.begin();
    for (const auto& [targetId, sites] : run) {
        for (; s != stored.end() && s->first < targetId; ++s) {
            folded.emplace_hint(folded.end(), *s);
        }
        const bool held = s != stored.end() && s->first == targetId;
        std::vector<TargetRowOutcomeSite> merged = foldSites(held ? s->second : kNone, sites);
        // A target new to the store is added only if a site with votes is left; a stored one stays
        // even when empty.
        if (held || !merged.empty()) {
            folded.emplace_hint(folded.end(), targetId, std::move(merged));
        }
        if (held) {
            ++s;
        }
    }
    // Stored targets after the last run id; with an empty run this copies the whole store.
    folded.insert(s, stored.end());
    return folded;
}

} // namespace tonvik
