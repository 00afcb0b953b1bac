/*
 * Finds which vote colours lead, from three exact counts or from the sum of bumps around a
 * coordinate, and answers with the colour bits. The wave variant jumps to the first site within
 * reach by binary search, walks right, weighs the votes of each site by distance and compares the
 * three sums with a small tolerance. No state is kept between calls.
 */
#include "rows/WaveLeaders.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace tonvik {

namespace {

constexpr double kBoundedReach = 0.065;
constexpr double kUnboundedReach = 0.055;

// Wave sums that differ only by rounding count as a tie.
std::int32_t sumLeaders(double green, double amber, double red) {
    const double most = std::max({green, amber, red});
    // The negated comparison also sends a NaN maximum to "no leaders".
    if (!(most > 0.0)) {
        return 0;
    }
    // Relative tolerance: with sums 2.0 and 1.9999999999 the threshold is 1.999999998, so both
    // lead.
    const double tied = most - most * 1e-9;
    return (green >= tied ? kGreenLeads : 0) | (amber >= tied ? kAmberLeads : 0) |
           (red >= tied ? kRedLeads : 0);
}

// How far site i's bump reaches towards x.
double reachTowards(const std::vector<TargetRowOutcomeSite>& sites, std::size_t i, double x,
                    bool bounded) {
    if (!bounded) {
        return kUnboundedReach;
    }
    const double position = sites[i].position;
    // On a bounded axis, sites at 0.50 and 0.53 reach 0.03 towards each other but up to 0.065 on
    // their open sides.
    if (x < position) {
        return i == 0 ? kBoundedReach : std::min(position - sites[i - 1].position, kBoundedReach);
    }
    return i + 1 == sites.size() ? kBoundedReach
                                 : std::min(sites[i + 1].position - position, kBoundedReach);
}

} // namespace

std::int32_t countLeaders(std::int32_t green, std::int32_t amber, std::int32_t red) {
    const std::int32_t most = std::max({green, amber, red});
    if (most <= 0) {
        return 0;
    }
    return (green == most ? kGreenLeads : 0) | (amber == most ? kAmberLeads : 0) |
           (red == most ? kRedLeads : 0);
}

std::int32_t nearbyWaveLeaders(const std::vector<TargetRowOutcomeSite>& sites, double x,
                               bool bounded) {
    // The widest reach possible, so the search skips no contributing site.
    const double reach = bounded ? kBoundedReach : kUnboundedReach;
    const auto first = std::lower_bound(
        sites.begin(), sites.end(), x - reach,
        [](const TargetRowOutcomeSite& site, double bound) { return site.position < bound; });
    double green = 0.0;
    double amber = 0.0;
    double red = 0.0;
    for (auto site = first; site != sites.end() && site->position < x + reach; ++site) {
        const auto i = static_cast<std::size_t>(site - sites.begin());
        const double h = reachTowards(sites, i, x, bounded);
        const double d = std::fabs(x - site->position);
        // Also keeps a zero reach out of the division below.
        if (!(d < h)) {
            continue;
        }
        // Full weight at the site, 0.5 halfway, 0 at the reach.
        const double weight = 0.5 + 0.5 * std::cos(std::numbers::pi * d / h);
        green += weight * site->green;
        amber += weight * site->amber;
        red += weight * site->red;
    }
    return sumLeaders(green, amber, red);
}

} // namespace tonvik
