#pragma once

#include "model/CapturedTarget.h"

#include <string>
#include <vector>

namespace tonvik {

// The ordered adjust targets of a project; index 0 is the top row.
struct AdjustTargetList {
    std::vector<CapturedTarget> targets;
    // When set, moving a continuous search center translates the range with it.
    bool rangeFollowsCenter = false;

    // Inserts a new target at the top (true) or refreshes the row with the same stable id in
    // place (false), keeping the row's policy, its participation rule and, when the incoming
    // target has none, its search setup.
    bool addOrRefresh(CapturedTarget target);

    bool operator==(const AdjustTargetList&) const = default;
};

// Moves the rows of the given ids to the top, in the given order; unknown ids are skipped.
void promoteTargetRows(AdjustTargetList& list, const std::vector<std::string>& ids);

} // namespace tonvik
