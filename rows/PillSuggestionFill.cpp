/*
 * Adds pills in the room left around the anchor and between the sites already chosen. fillSides
 * tries one site on each side of the anchor, chooseLoneGreen adds at most one open green site, and
 * fillGaps shares out what the budget still allows. fillSides must run before fillGaps, because it
 * sets the sideFillRan flag that fillGaps tests. Picks go through work.choose, which ignores -1,
 * sites out of range, repeats and picks beyond the budget, so a search that finds nothing needs no
 * check here.
 */
#include "rows/PillSuggestionWork.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace tonvik::pill_suggestions {

namespace {

// Compares indices instead of coordinates, which holds only while sites are sorted by coordinate.
// With anchor 5, site 3 and direction -1 the product is 2, so the site lies beyond.
bool beyondAnchor(const SuggestionWork& work, SiteIndex i, int direction) {
    return direction * (i - work.anchor) > 0;
}

// The voted site nearest the anchor on this side, else the end of the in-range sites.
SiteIndex sideBound(const SuggestionWork& work, int direction) {
    SiteList beyond;
    std::copy_if(work.voted.begin(), work.voted.end(), std::back_inserter(beyond),
                 [&](SiteIndex i) { return beyondAnchor(work, i, direction); });
    const SiteIndex bound =
        smallestKey(beyond, [&](SiteIndex i) { return work.distance(i, work.anchor); });
    if (bound >= 0) {
        return bound;
    }
    // If the anchor is itself the end of the range, the bound is the anchor at distance 0 and no
    // candidate can be nearer, so the side stays empty. inRange must not be empty here.
    return direction < 0 ? work.inRange.front() : work.inRange.back();
}

// Places one calm site about halfway between the anchor and the nearest vote on this side.
void fillSide(SuggestionWork& work, int direction) {
    const SiteIndex bound = sideBound(work, direction);
    const double boundDistance = work.distance(bound, work.anchor);
    SiteList candidates;
    std::copy_if(work.calm.begin(), work.calm.end(), std::back_inserter(candidates),
                 [&](SiteIndex i) {
                     return beyondAnchor(work, i, direction) &&
                            work.distance(i, work.anchor) < boundDistance;
                 });
    // Two voted sites within one cluster distance leave no useful room between them. With exactly
    // three voted sites this test is switched off and the side is filled anyway.
    const bool closeVotes = work.voted.size() != 3 && work.site(work.anchor).hasVotes() &&
                            work.site(bound).hasVotes() && boundDistance <= work.clusterDistance;
    const bool alreadyFilled = std::any_of(candidates.begin(), candidates.end(),
                                           [&](SiteIndex i) { return work.isChosen(i); });
    if (closeVotes || alreadyFilled) {
        return;
    }
    // With the bound 0.4 away and calm sites at 0.1, 0.25 and 0.35, the aim is 0.2 and the site at
    // 0.25 wins.
    work.choose(smallestKey(candidates, [&](SiteIndex i) {
        return std::fabs(work.distance(i, work.anchor) - boundDistance / 2.0);
    }));
}

double step(const SuggestionWork& work) {
    // Pills at both ends make one interval fewer than there are pills: 5 pills over a range of 1.0
    // give a step of 0.25. At least one of the two counts must be 1 or more, since the subtraction
    // is unsigned.
    const std::size_t spread =
        std::max(static_cast<std::size_t>(work.userPills), work.baseCount) - 1;
    return work.distance(work.inRange.front(), work.inRange.back()) / static_cast<double>(spread);
}

double span(const SuggestionWork& work, const Gap& gap) {
    return work.distance(gap.lo, gap.hi);
}

// The calm sites not chosen yet between two neighbours in the sorted chosen sites (before the
// first and after the last without an outer limit), with as many pills wanted as the step
// between pills allows.
std::vector<Gap> findGaps(const SuggestionWork& work) {
    // Sorts a copy, because the order of work.chosen is the order of choice, and placePills hands
    // out retired pills in that order.
    SiteList sorted = work.chosen;
    std::sort(sorted.begin(), sorted.end());
    const double pillStep = step(work);
    const std::size_t r = sorted.size();
    std::vector<Gap> gaps;
    for (std::size_t q = 0; q <= r; ++q) {
        Gap gap;
        gap.first = q == 0;
        gap.last = q == r;
        gap.lo = gap.first ? work.inRange.front() : sorted[q - 1];
        gap.hi = gap.last ? work.inRange.back() : sorted[q];
        std::copy_if(work.calm.begin(), work.calm.end(), std::back_inserter(gap.candidates),
                     [&](SiteIndex i) {
                         return !work.isChosen(i) && (gap.first || i > gap.lo) &&
                                (gap.last || i < gap.hi);
                     });
        // The negated test also catches a NaN step, which a range of zero width gives when divided
        // by a spread of 0.
        if (gap.candidates.empty() || !(pillStep > 0.0)) {
            continue;
        }
        // An end gap is measured from its outermost candidate, not from the range limit, where no
        // calm site may lie. This needs calm in ascending order.
        if (gap.first) {
            gap.lo = gap.candidates.front();
        }
        if (gap.last) {
            gap.hi = gap.candidates.back();
        }
        // An inner gap has a chosen site at both ends, so it takes one pill fewer than it has
        // steps: 0.75 at a step of 0.25 gives 2. An end gap 0.5 wide also gives 2, because its
        // outer end is free. A narrow inner gap comes to -1 and is clamped to 0.
        const double wanted =
            std::round(span(work, gap) / pillStep) - (gap.first || gap.last ? 0 : 1);
        gap.wanted = static_cast<std::int32_t>(
            std::clamp(wanted, 0.0, static_cast<double>(gap.candidates.size())));
        gaps.push_back(std::move(gap));
    }
    return gaps;
}

// The gap the next pill goes to: one that wants more first, then the widest spacing per pill.
Gap* nextGap(const SuggestionWork& work, std::vector<Gap>& gaps) {
    Gap* found = nullptr;
    double foundSpacing = 0.0;
    for (Gap& gap : gaps) {
        if (gap.taken >= static_cast<std::int32_t>(gap.candidates.size())) {
            continue;
        }
        // An end gap counts as roomier for the same width: at 0.4 with one pill taken, it scores
        // 0.4 / 1.5, about 0.27, against 0.2 for an inner gap.
        const double ends = gap.first || gap.last ? 0.5 : 1.0;
        const double spacing = span(work, gap) / (ends + gap.taken);
        const bool wants = gap.taken < gap.wanted;
        const bool foundWants = found && found->taken < found->wanted;
        if (!found || (wants && !foundWants) || (wants == foundWants && spacing > foundSpacing)) {
            found = &gap;
            foundSpacing = spacing;
        }
    }
    return found;
}

// Spreads a gap's pills evenly: at the outer end of an end gap, strictly inside an inner one.
void placeGapPills(SuggestionWork& work, const Gap& gap) {
    // For two pills the aims are 0 and 1/2 of the span in the first gap, 1/2 and 1 in the last,
    // and 1/3 and 2/3 in an inner one.
    const double offset = gap.first ? 0.0 : 1.0;
    const double extra = gap.first || gap.last ? 0.0 : 1.0;
    SiteList remaining = gap.candidates;
    for (std::int32_t k = 0; k < gap.taken; ++k) {
        const double aim =
            work.coordinate(gap.lo) + (k + offset) / (gap.taken + extra) * span(work, gap);
        // Holds back one candidate for each pill still to come. With 4 candidates and 3 pills, the
        // first pill may use only the first 2.
        const auto window = static_cast<std::ptrdiff_t>(remaining.size()) - (gap.taken - 1 - k);
        const SiteList open(remaining.begin(), remaining.begin() + window);
        const SiteIndex pick =
            smallestKey(open, [&](SiteIndex i) { return std::fabs(work.coordinate(i) - aim); });
        work.choose(pick);
        const auto at = std::find(remaining.begin(), remaining.end(), pick);
        // Dropping the pick and everything before it keeps the picks in rising order, so no site
        // is taken twice.
        remaining.erase(remaining.begin(), at + 1);
    }
}

} // namespace

void fillSides(SuggestionWork& work) {
    work.sideFillRan = work.voted.size() == 3 || work.chosen.size() != work.positivePills.size() ||
                       work.chosen.size() < work.targetCount;
    if (!work.sideFillRan) {
        return;
    }
    fillSide(work, -1);
    fillSide(work, +1);
}

void chooseLoneGreen(SuggestionWork& work) {
    SiteList open;
    std::copy_if(work.loneGreen.begin(), work.loneGreen.end(), std::back_inserter(open),
                 [&](SiteIndex i) { return work.isInRange(i) && !work.isChosen(i); });
    if (open.empty()) {
        return;
    }
    if (open.size() == 1 || work.chosen.empty()) {
        work.choose(open.front());
        return;
    }
    // The distance is negated so that the smallest key belongs to the site farthest from the
    // chosen ones.
    work.choose(smallestKey(open, [&](SiteIndex i) { return -work.distanceToNearestChosen(i); }));
}

void fillGaps(SuggestionWork& work) {
    if (!work.sideFillRan || work.chosen.empty() || work.chosen.size() >= work.budget) {
        return;
    }
    std::vector<Gap> gaps = findGaps(work);
    std::int64_t wanted = 0;
    for (const Gap& gap : gaps) {
        wanted += gap.wanted;
    }
    const auto chosen = static_cast<std::int64_t>(work.chosen.size());
    // Signed arithmetic lets a target already exceeded go negative instead of wrapping. With
    // target 6, budget 5, 3 chosen and 2 wanted, the result is min(max(3, 2), 2) = 2.
    const std::int64_t units =
        std::min(std::max(static_cast<std::int64_t>(work.targetCount) - chosen, wanted),
                 static_cast<std::int64_t>(work.budget) - chosen);
    for (std::int64_t u = 0; u < units; ++u) {
        Gap* gap = nextGap(work, gaps);
        if (!gap) {
            break;
        }
        ++gap->taken;
    }
    // Placing waits until the counts are final, because each aim depends on the gap's total. The
    // gaps share no candidates, so their order does not affect the picks.
    for (const Gap& gap : gaps) {
        placeGapPills(work, gap);
    }
}

} // namespace tonvik::pill_suggestions
