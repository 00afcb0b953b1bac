/*
 * Walks two frames of rows side by side, pairing them by index, and gives up at the first pair
 * that differs. Each pair passes three tests: the row's own state, the form of its geometry, and
 * its discrete part down to the pill ids. The hover, focus and gesture marks in a snapshot take no
 * part, so a change in those alone leaves the answer true.
 */
#include "mac/logic/TargetRowsControlKeep.h"

#include <algorithm>

namespace tonvik::mac {
namespace {

bool inactive(const TargetRowSnapshot& row) {
    return row.tone == TargetRowTone::Inactive;
}

// Comparing stableId makes pairing by index sound: two rows that swapped places fail here. Tone
// counts only as inactive or not, and setup destinations only by their number.
bool sameControlState(const TargetRowSnapshot& a, const TargetRowSnapshot& b) {
    return a.stableId == b.stableId && a.suggestion == b.suggestion &&
           a.ghostPills == b.ghostPills && a.expanded == b.expanded &&
           a.participates == b.participates && a.hidden == b.hidden && inactive(a) == inactive(b) &&
           a.automationNotice == b.automationNotice &&
           a.searchSetup.activeMode == b.searchSetup.activeMode &&
           a.automationPolicy == b.automationPolicy &&
           a.setupDestinations.size() == b.setupDestinations.size() &&
           a.varyControlShown == b.varyControlShown && a.varyEnabled == b.varyEnabled &&
           a.hideEnabled == b.hideEnabled && a.setupEnabled == b.setupEnabled;
}

// The four-iterator form of std::equal also compares lengths, so a pill added at the end differs.
// Order counts too: ids a, b against b, a are unequal.
bool samePillIds(const DiscreteTargetRowSnapshot& a, const DiscreteTargetRowSnapshot& b) {
    return std::equal(a.pills.begin(), a.pills.end(), b.pills.begin(), b.pills.end(),
                      [](const auto& x, const auto& y) { return x.pillId == y.pillId; });
}

bool sameDiscretePart(const TargetRowSnapshot& a, const TargetRowSnapshot& b) {
    if (a.discrete.has_value() != b.discrete.has_value()) {
        return false;
    }
    // Both sides agree by now, so this covers two rows without a discrete part, and the
    // dereferences below always have a value.
    if (!a.discrete) {
        return true;
    }
    return a.discrete->pillActionsEnabled == b.discrete->pillActionsEnabled &&
           a.discrete->weightsEditable == b.discrete->weightsEditable &&
           samePillIds(*a.discrete, *b.discrete);
}

bool sameGeometryForm(const TargetRowFrameMemory::Row& a, const TargetRowGeometry& b) {
    return a.structuralLayout == b.structuralLayout && a.discrete == b.discrete.has_value();
}

} // namespace

bool targetRowsKeepControls(const std::vector<TargetRowSnapshot>& oldSnapshots,
                            const TargetRowFrameMemory& oldRows,
                            const std::vector<TargetRowSnapshot>& newSnapshots,
                            const std::vector<TargetRowGeometry>& newRows, bool frameUnchanged) {
    // The sizes are settled first because the loop reads all four lists with one index.
    if (!frameUnchanged || oldSnapshots.size() != newSnapshots.size() ||
        oldRows.size() != oldSnapshots.size() || newRows.size() != newSnapshots.size()) {
        return false;
    }
    for (std::size_t i = 0; i < newSnapshots.size(); ++i) {
        if (!sameControlState(oldSnapshots[i], newSnapshots[i]) ||
            !sameGeometryForm(oldRows[i], newRows[i]) ||
            !sameDiscretePart(oldSnapshots[i], newSnapshots[i])) {
            return false;
        }
    }
    return true;
}

} // namespace tonvik::mac
