#pragma once

#include "model/ResolvedTargetValue.h"

#include <cstdint>
#include <functional>
#include <vector>

// The working records of a pill suggestion. They live only inside one call of suggestPills.
namespace tonvik::pill_suggestions {

using SiteIndex = std::int32_t;
using SiteList = std::vector<SiteIndex>;

// One distinct candidate value: a pill's, the current value's, a voted place's or a sample's.
struct Site {
    ResolvedTargetValue value;
    std::int32_t green = 0; // the votes of the outcome site at this value
    std::int32_t amber = 0;
    std::int32_t red = 0;
    std::int32_t pill = -1;       // the pill with this value in the working setup
    bool winner = false;          // the outcome site here carries a winner value
    std::int32_t waveLeaders = 0; // the wave's leaders here; only for sites without votes

    double coordinate() const { return value.normalizedCoordinate; }
    bool hasVotes() const { return green != 0 || amber != 0 || red != 0; }
    // The leaders of the site's own counts; 0 without votes.
    std::int32_t leaders() const;
    double support() const;
    // How the votes scale the weight of a pill here: red leading halves it, amber alone takes
    // three quarters, a clear green lead of two or more raises it with the support.
    double multiplier() const;
};

// A stretch between chosen sites that the gap fill hands pills to.
struct Gap {
    SiteIndex lo = -1;
    SiteIndex hi = -1;
    bool first = false; // before the first chosen site
    bool last = false;  // after the last chosen site
    SiteList candidates;
    std::int32_t wanted = 0;
    std::int32_t taken = 0;
};

// Coordinates in order, NaN last, so that a damaged coordinate cannot break the order of the
// others.
bool coordinateBefore(double a, double b);

// The support order: stronger support first; on equal support a site with a pill first.
bool supportsBefore(const Site& a, const Site& b);

// The first index that no later index beats in `before`; -1 for none.
SiteIndex best(const SiteList& indices, const std::function<bool(SiteIndex, SiteIndex)>& before);

} // namespace tonvik::pill_suggestions
