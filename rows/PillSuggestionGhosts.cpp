/*
 * Compares the proposed setup with the given one and describes each difference as a ghost pill.
 * Pills are matched by id: a known id with a different value is a move, and an unknown id with
 * weight is an addition. It must run after buildProposedSetup has succeeded, since the share in
 * the text divides by a total weight that must be positive and finite. The sites must still hold
 * the proposed values, because the vote counts in the text come from them.
 */
#include "rows/PillSuggestionWork.h"

#include "model/NumberText.h"
#include "rows/WaveLeaders.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace tonvik::pill_suggestions {

namespace {

const DiscreteValuePill* givenPill(const SuggestionWork& work, const std::string& id) {
    // With no discrete setup to compare against, no pill has a predecessor and each weighted one
    // is shown as added.
    if (!work.discrete) {
        return nullptr;
    }
    for (const DiscreteValuePill& pill : work.given.discrete->pills) {
        if (pill.id == id) {
            return &pill;
        }
    }
    return nullptr;
}

// Uses the same equality and tolerance as findOrAddSite, so both agree on which site a value
// belongs to. The pointer is valid only while work.sites does not grow or get reordered.
const Site* siteOf(const SuggestionWork& work, const ResolvedTargetValue& value) {
    for (const Site& site : work.sites) {
        if (hostResolvedTargetValuesEqual(site.value, value, kRoundingTolerance)) {
            return &site;
        }
    }
    return nullptr;
}

void appendVotes(std::string& text, std::int32_t count, const char* colour) {
    if (count != 0) {
        text += "  ";
        appendInteger(text, count);
        text += colour;
    }
}

void appendNote(std::string& text, const SuggestionWork& work, const DiscreteValuePill& pill,
                const Site& site) {
    // The order matters: a place outside the range is reported as such even when red is near, and
    // red outranks amber when both lead. The weights named must stay in step with Site::multiplier
    // and extendEdge.
    const double coordinate = pill.value.normalizedCoordinate;
    if (!work.discrete && (coordinate < work.lo || coordinate > work.hi)) {
        text += "  Outside range, half weight";
    } else if (!site.hasVotes() && (site.waveLeaders & kRedLeads) != 0) {
        text += "  Nearby red, half weight";
    } else if (!site.hasVotes() && site.waveLeaders == kAmberLeads) {
        text += "  Nearby amber, three-quarter weight";
    }
}

// "Add 0.5  25%  2 green  1 red": the value, its share of the weight and the votes there.
std::string description(const SuggestionWork& work, const DiscreteValuePill& pill, const Site& site,
                        const char* prefix, double totalWeight) {
    std::string text = prefix;
    text += pill.value.label;
    text += "  ";
    // Weights lie within 0 and the total, so the share is a whole number from 0 to 100. Both are
    // first scaled by the same power of two, which changes no digit of the share and keeps a
    // weight near the largest double from overflowing when multiplied by 100.
    int exponent = 0;
    // For weight 2 of total 8, the total becomes 0.5 with exponent 4 and the weight 0.125, so the
    // share is 12.5 / 0.5 = 25.
    const double total = std::frexp(totalWeight, &exponent);
    const double weight = std::ldexp(pill.weight, -exponent);
    appendInteger(text, static_cast<std::int64_t>(std::round(weight * 100.0 / total)));
    text += "%";
    appendVotes(text, site.green, " green");
    appendVotes(text, site.amber, " amber");
    appendVotes(text, site.red, " red");
    appendNote(text, work, pill, site);
    if (!site.hasVotes()) {
        text += "  No tournament votes";
    }
    return text;
}

} // namespace

std::optional<PillSuggestion> withGhostPills(const SuggestionWork& work) {
    // Counts unchanged pills too, so each percentage is a share of the whole setup.
    double totalWeight = 0.0;
    for (const DiscreteValuePill& pill : work.setup.pills) {
        totalWeight += pill.weight;
    }
    PillSuggestion suggestion{work.setup, {}};
    for (const DiscreteValuePill& pill : work.setup.pills) {
        const char* prefix = "Add ";
        std::optional<double> fromCoordinate;
        if (const DiscreteValuePill* before = givenPill(work, pill.id)) {
            if (hostResolvedTargetValuesEqual(before->value, pill.value, kRoundingTolerance)) {
                // A pill that keeps its value gets no ghost, even if its weight changed.
                continue;
            }
            prefix = "Move to ";
            fromCoordinate = before->value.normalizedCoordinate;
        } else if (pill.weight == 0.0) {
            // A new pill of weight 0, such as the one placePills adds for a dropped current value,
            // is not announced.
            continue;
        }
        const Site* site = siteOf(work, pill.value);
        if (!site) {
            // One value without a site withdraws the whole suggestion, not just its own ghost.
            return std::nullopt;
        }
        suggestion.ghostPills.push_back(
            GhostPill{pill.id, pill.value.normalizedCoordinate, fromCoordinate,
                      description(work, pill, *site, prefix, totalWeight)});
    }
    if (suggestion.ghostPills.empty()) {
        return std::nullopt;
    }
    return suggestion;
}

} // namespace tonvik::pill_suggestions
