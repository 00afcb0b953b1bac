#include "run/VoteHistogramFold.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace tonvik {

namespace {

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
    if (run.winner) {
        into.winner = run.winner;
    }
}

std::vector<TargetRowOutcomeSite> foldSites(const std::vector<TargetRowOutcomeSite>& stored,
                                            const std::vector<TargetRowOutcomeSite>& run) {
    std::vector<TargetRowOutcomeSite> sites;
    std::size_t s = 0;
    for (const TargetRowOutcomeSite& site : run) {
        if (!holdsVotes(site)) {
            continue;
        }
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

VoteHistogramMap foldVoteHistograms(const VoteHistogramMap& stored, const VoteHistogramMap& run) {
    VoteHistogramMap folded = stored;
    for (const auto& [targetId, sites] : run) {
        const auto found = stored.find(targetId);
        std::vector<TargetRowOutcomeSite> merged = foldSites(
            found == stored.end() ? std::vector<TargetRowOutcomeSite>{} : found->second, sites);
        if (found != stored.end() || !merged.empty()) {
            folded[targetId] = std::move(merged);
        }
    }
    return folded;
}

} // namespace tonvik
