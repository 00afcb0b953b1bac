/*
 * Scores a site by its votes and supplies the orderings used to rank sites. A site's own votes
 * decide its multiplier, and the wave's leaders count only when it has none.
 */
#include "rows/PillSuggestionSite.h"

#include "model/DiscretePillOutcomeSupport.h"
#include "rows/WaveLeaders.h"

#include <cmath>

namespace tonvik::pill_suggestions {

std::int32_t Site::leaders() const {
    return countLeaders(green, amber, red);
}

double Site::support() const {
    return discretePillOutcomeSupport(green, amber, red);
}

double Site::multiplier() const {
    if (!hasVotes()) {
        if ((waveLeaders & kRedLeads) != 0) {
            return 0.5;
        }
        return waveLeaders == kAmberLeads ? 0.75 : 1.0;
    }
    const std::int32_t bits = leaders();
    if ((bits & kRedLeads) != 0) {
        return 0.5;
    }
    if (bits == kAmberLeads) {
        return 0.75;
    }
    // A single green vote stays at 1.0, as does a tie of green and amber.
    if (bits == kGreenLeads && green >= 2) {
        return std::pow(2.0, support());
    }
    return 1.0;
}

// A plain less-than makes NaN equivalent to every number, which breaks the consistent ordering
// that a sort requires.
bool coordinateBefore(double a, double b) {
    return !std::isnan(a) && (std::isnan(b) || a < b);
}

bool supportsBefore(const Site& a, const Site& b) {
    const double sa = a.support();
    const double sb = b.support();
    return sa > sb || (sa == sb && a.pill >= 0 && b.pill < 0);
}

SiteIndex best(const SiteList& indices, const std::function<bool(SiteIndex, SiteIndex)>& before) {
    SiteIndex found = -1;
    for (const SiteIndex index : indices) {
        if (found < 0 || before(index, found)) {
            found = index;
        }
    }
    return found;
}

} // namespace tonvik::pill_suggestions
