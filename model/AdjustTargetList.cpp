/*
 * Keeps the ordered target list free of a second row for an id that is added again, and moves
 * chosen rows to the top. A refresh merges the stored row's choices into the incoming target
 * before that target replaces the row, so everything kept must be copied over first.
 */
#include "model/AdjustTargetList.h"

#include <algorithm>

namespace tonvik {

bool AdjustTargetList::addOrRefresh(CapturedTarget target) {
    if (target.stableId.empty()) {
        target.stableId = stableTargetId(target.identity);
    }
    const auto row = std::find_if(targets.begin(), targets.end(), [&](const CapturedTarget& t) {
        return t.stableId == target.stableId;
    });
    if (row == targets.end()) {
        targets.insert(targets.begin(), std::move(target));
        return true;
    }
    // A target that was hidden and comes back visible takes part again; a visible row that
    // was switched off stays off.
    if (row->participates) {
        // A participating row stays so even if the target now comes in hidden.
        target.participates = true;
    } else if (row->hidden) {
        target.participates = !target.hidden;
    } else {
        target.participates = false;
    }
    target.automationPolicy = row->automationPolicy;
    if (!target.searchSetup) {
        target.searchSetup = std::move(row->searchSetup);
    }
    *row = std::move(target);
    return false;
}

void promoteTargetRows(AdjustTargetList& list, const std::vector<std::string>& ids) {
    auto& rows = list.targets;
    // Goes backwards because each hit goes to the very top: rows A B C D with ids D, B become B A
    // C D, then D B A C. An id given twice lands at its first place in the list.
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const CapturedTarget& t) {
            // Also matches the id computed from the identity, for rows stored under a different
            // one.
            return t.stableId == *id || stableTargetId(t.identity) == *id;
        });
        if (row != rows.end()) {
            // Rotating just this range shifts the rows above down by one and keeps their order.
            std::rotate(rows.begin(), row, row + 1);
        }
    }
}

} // namespace tonvik
