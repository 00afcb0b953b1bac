#include "candidates/CandidateExistingValues.h"

#include "candidates/CandidateDistance.h"

#include <bit>
#include <limits>

namespace tonvik {

namespace {

using Kind = CandidateDimensionMeasure::Kind;

// Everything a measure on pills reads of a value (counting values only): values equal in this
// measure alike towards any other.
bool measuredAlike(const CandidateTargetValue& a, const CandidateTargetValue& b) {
    return std::bit_cast<std::uint64_t>(a.value.normalizedCoordinate) ==
               std::bit_cast<std::uint64_t>(b.value.normalizedCoordinate) &&
           a.value.stepIdentity == b.value.stepIdentity && a.pillId == b.pillId;
}

// The group of a counting value on pills: the last one found first, since a run's values
// repeat a few pills.
std::int32_t pillGroup(std::vector<const CandidateTargetValue*>& groups, std::int32_t& last,
                       const CandidateTargetValue& value) {
    if (last > 0 && measuredAlike(*groups[static_cast<std::size_t>(last)], value)) {
        return last;
    }
    for (std::size_t g = 1; g < groups.size(); ++g) {
        if (measuredAlike(*groups[g], value)) {
            last = static_cast<std::int32_t>(g);
            return last;
        }
    }
    groups.push_back(&value);
    last = static_cast<std::int32_t>(groups.size() - 1);
    return last;
}

} // namespace

CandidateExistingValues::CandidateExistingValues(const std::vector<CandidateTargetPlan>& plans,
                                                 const std::vector<CandidateRecord>& records)
    : recordCount_(records.size()), planCount_(plans.size()), positions_(plans.size()),
      groups_(plans.size(), std::vector<const CandidateTargetValue*>{nullptr}),
      groupSizes_(plans.size(), std::vector<std::size_t>{0}) {
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::size_t> slots = candidatePlanValueSlots(plans);
    std::vector<Kind> kinds;
    for (std::size_t p = 0; p < plans.size(); ++p) {
        kinds.push_back(CandidateDimensionMeasure(plans[p]).kind());
        if (kinds.back() != Kind::discrete) {
            positions_[p].assign(records.size(), kNone);
        }
    }
    std::vector<std::int32_t> lastGroups(plans.size(), 0);
    measured_.resize(records.size() * plans.size());
    CandidateMeasuredValue* measured = measured_.data();
    // Record by record, so that each record's values are read while they are at hand.
    for (std::size_t e = 0; e < records.size(); ++e) {
        const std::vector<CandidateTargetValue>& values = records[e].values;
        for (std::size_t p = 0; p < plans.size(); ++p, ++measured) {
            // A record of these plans holds the value at the plan's slot: its id is compared
            // once, and looked for only when it is not there.
            const std::size_t slot = slots[p];
            const CandidateTargetValue* value =
                slot < values.size() && values[slot].targetId == plans[p].targetId
                    ? &values[slot]
                    : findCandidateTargetValue(values, plans[p].targetId, slot);
            if (!candidateValueCountsInDistance(value)) {
                ++groupSizes_[p][0];
                continue;
            }
            if (kinds[p] == Kind::discrete) {
                measured->group = pillGroup(groups_[p], lastGroups[p], *value);
                if (groupSizes_[p].size() < groups_[p].size()) {
                    groupSizes_[p].push_back(0); // a new group
                }
                ++groupSizes_[p][static_cast<std::size_t>(measured->group)];
                continue;
            }
            measured->group = 1;
            if (groups_[p].size() == 1) {
                groups_[p].push_back(value);
                groupSizes_[p].push_back(0);
            }
            ++groupSizes_[p][1];
            measured->coordinate = value->value.distanceCoordinate.value_or(kNone);
            positions_[p][e] = value->value.normalizedCoordinate;
        }
    }
}

} // namespace tonvik
