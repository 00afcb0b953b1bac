#pragma once

// A pill suggestion of one row: the proposed layout while it is previewed as ghost pills, or
// after it was accepted, with what it was made for.

#include "model/CapturedTarget.h"
#include "model/TargetSearchSetup.h"
#include "rows/TargetRowSnapshot.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace tonvik {

struct SuggestedRowEdit {
    TargetSearchSetup previousSetup; // written back by an undo
    TargetSearchSetup proposedSetup;
    std::string targetText; // the one-target list text the entry was made for
    double hostValue = 0.0;
    std::vector<TargetRowOutcomeSite> outcomeSites;
    std::vector<GhostPill> ghostPills; // emptied once committed
    bool committed = false;

    bool operator==(const SuggestedRowEdit&) const = default;
};

// The suggestions by row id.
using SuggestedRowEdits = std::unordered_map<std::string, SuggestedRowEdit>;

// The text an entry is matched against: the target alone in a list, the list flag off.
std::string suggestionTargetText(CapturedTarget target);

} // namespace tonvik
