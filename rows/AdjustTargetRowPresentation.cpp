/*
 * Remembers which rows are expanded and which pill stands in front, keyed by row id, and writes
 * that state into fresh snapshots. A refresh goes through apply, which treats each row and then
 * drops the memory of rows that are gone. The setters change only the two containers and the
 * revision, so their effect reaches a snapshot at the next apply. Applying can itself change the
 * memory: a discrete row without a usable remembered pill gets a fallback, which is then stored.
 */
#include "rows/AdjustTargetRowPresentation.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace tonvik {

namespace {

constexpr std::string_view kExpandedMark = "Target Row Expanded";
constexpr std::string_view kCollapsedMark = "Target Row Collapsed";

// The pills sorted by where their values lie, equal places by id.
std::vector<const DiscreteTargetPillSnapshot*> valueOrderedPills(const TargetRowSnapshot& row) {
    // The pointers lead into the row's own pill vector, so the result is usable only while the
    // snapshot lives and that vector is not changed. A row without a discrete part gives an empty
    // list.
    std::vector<const DiscreteTargetPillSnapshot*> pills;
    if (!row.discrete) {
        return pills;
    }
    for (const DiscreteTargetPillSnapshot& pill : row.discrete->pills) {
        pills.push_back(&pill);
    }
    std::stable_sort(pills.begin(), pills.end(),
                     [](const DiscreteTargetPillSnapshot* a, const DiscreteTargetPillSnapshot* b) {
                         if (a->value.normalizedCoordinate != b->value.normalizedCoordinate) {
                             return a->value.normalizedCoordinate < b->value.normalizedCoordinate;
                         }
                         return a->pillId < b->pillId;
                     });
    return pills;
}

// Replaces the expansion ending of the row's spoken description, so that applying again
// leaves exactly one. Only an ending is replaced: a name that holds the words keeps them.
void markExpansion(TargetRowSnapshot& row) {
    constexpr std::string_view kSeparator = ", ";
    std::string& label = row.accessibilityLabel;
    // The separator must stand before the mark for an ending to count. "Gain, Target Row Expanded"
    // is cut to "Gain", while "My Target Row Expanded" stays whole and gets a second ending. The
    // separator check also keeps the subtraction in resize from going below zero.
    for (const std::string_view mark : {kExpandedMark, kCollapsedMark}) {
        if (label == mark) {
            label.clear();
        } else if (label.ends_with(mark) && std::string_view(label)
                                                .substr(0, label.size() - mark.size())
                                                .ends_with(kSeparator)) {
            label.resize(label.size() - mark.size() - kSeparator.size());
        }
    }
    // A label that was empty, or consisted of the mark alone, gets the new mark without a leading
    // separator.
    if (!label.empty()) {
        label += kSeparator;
    }
    label += row.expanded ? kExpandedMark : kCollapsedMark;
}

// Reads row.discrete unchecked, as fallbackFrontmostPill does; applyRow calls both only after its
// test for a missing discrete part.
bool hasPill(const TargetRowSnapshot& row, const std::string& pillId) {
    return std::any_of(
        row.discrete->pills.begin(), row.discrete->pills.end(),
        [&](const DiscreteTargetPillSnapshot& pill) { return pill.pillId == pillId; });
}

std::optional<std::string> fallbackFrontmostPill(const TargetRowSnapshot& row) {
    const std::vector<DiscreteTargetPillSnapshot>& pills = row.discrete->pills;
    const auto current =
        std::find_if(pills.begin(), pills.end(),
                     [](const DiscreteTargetPillSnapshot& pill) { return pill.current; });
    // With several pills marked current, the first in snapshot order wins. Value order matters
    // only when no pill is current.
    if (current != pills.end()) {
        return current->pillId;
    }
    const std::vector<const DiscreteTargetPillSnapshot*> ordered = valueOrderedPills(row);
    if (ordered.empty()) {
        return std::nullopt;
    }
    return ordered.front()->pillId;
}

} // namespace

void AdjustTargetRowPresentation::apply(std::vector<TargetRowSnapshot>& snapshots) {
    for (TargetRowSnapshot& row : snapshots) {
        applyRow(row);
    }
    // Comes after the loop, when every entry that applyRow stored belongs to a row in the list, so
    // only older rows can be dropped here.
    forgetRowsOtherThan(snapshots);
}

void AdjustTargetRowPresentation::applyRow(TargetRowSnapshot& row) {
    // Must be set before markExpansion, which picks the ending from row.expanded.
    row.expanded = expandedRowIds_.contains(row.stableId);
    markExpansion(row);
    if (!row.discrete) {
        // erase returns the number of entries removed, 0 or 1, so the revision moves only if a
        // pill was remembered. A row that turns discrete again later starts from the fallback.
        revision_ += frontmostPillIds_.erase(row.stableId);
        row.frontmostPillId.reset();
        return;
    }
    std::optional<std::string> frontmost;
    const auto remembered = frontmostPillIds_.find(row.stableId);
    // A remembered pill that still exists wins over the current one. If A was stored while it was
    // current and B becomes current later, A stays in front until it disappears or another pill is
    // set.
    if (remembered != frontmostPillIds_.end() && hasPill(row, remembered->second)) {
        frontmost = remembered->second;
    } else {
        // Storing the fallback makes the next apply find it as remembered, so the revision moves
        // once and not at each refresh. With no pills at all, the fallback is empty, the snapshot
        // gets no frontmost pill and an older entry stays in the map.
        frontmost = fallbackFrontmostPill(row);
        if (frontmost) {
            frontmostPillIds_[row.stableId] = *frontmost;
            ++revision_;
        }
    }
    row.frontmostPillId = std::move(frontmost);
}

void AdjustTargetRowPresentation::forgetRowsOtherThan(
    const std::vector<TargetRowSnapshot>& snapshots) {
    // When every remembered row is met, nothing needs to be looked for.
    std::size_t expandedMet = 0;
    std::size_t frontmostMet = 0;
    for (const TargetRowSnapshot& row : snapshots) {
        expandedMet += expandedRowIds_.contains(row.stableId) ? 1 : 0;
        frontmostMet += frontmostPillIds_.contains(row.stableId) ? 1 : 0;
    }
    if (expandedMet == expandedRowIds_.size() && frontmostMet == frontmostPillIds_.size()) {
        return;
    }
    std::unordered_set<std::string> seen;
    for (const TargetRowSnapshot& row : snapshots) {
        seen.insert(row.stableId);
    }
    // erase_if returns how many entries it removed, so the revision grows by that number and
    // stands still when nothing was forgotten.
    revision_ +=
        std::erase_if(expandedRowIds_, [&](const std::string& id) { return !seen.contains(id); });
    revision_ += std::erase_if(frontmostPillIds_,
                               [&](const auto& entry) { return !seen.contains(entry.first); });
}

bool AdjustTargetRowPresentation::isExpanded(const std::string& rowId) const {
    return expandedRowIds_.contains(rowId);
}

std::optional<std::string>
AdjustTargetRowPresentation::frontmostPill(const std::string& rowId) const {
    const auto found = frontmostPillIds_.find(rowId);
    if (found == frontmostPillIds_.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool AdjustTargetRowPresentation::setExpanded(const std::string& rowId, bool expanded) {
    // insert reports whether the id was new and erase how many it removed, so repeating the same
    // state returns false and leaves the revision alone.
    const bool changed =
        expanded ? expandedRowIds_.insert(rowId).second : expandedRowIds_.erase(rowId) > 0;
    revision_ += changed ? 1 : 0;
    return changed;
}

bool AdjustTargetRowPresentation::toggleAll(const std::vector<TargetRowSnapshot>& snapshots) {
    const bool anyExpanded =
        std::any_of(snapshots.begin(), snapshots.end(),
                    [&](const TargetRowSnapshot& row) { return isExpanded(row.stableId); });
    ++revision_;
    // Only the given rows decide the direction, but collapsing empties the whole set, including
    // ids that are not among them. Expanding adds to the set and removes nothing.
    if (anyExpanded) {
        expandedRowIds_.clear();
    } else {
        for (const TargetRowSnapshot& row : snapshots) {
            expandedRowIds_.insert(row.stableId);
        }
    }
    return !snapshots.empty();
}

bool AdjustTargetRowPresentation::setFrontmostPill(const std::string& rowId,
                                                   const std::string& pillId) {
    const auto found = frontmostPillIds_.find(rowId);
    if (found != frontmostPillIds_.end() && found->second == pillId) {
        return false;
    }
    frontmostPillIds_[rowId] = pillId;
    ++revision_;
    return true;
}

bool AdjustTargetRowPresentation::cycleFrontmostPill(const TargetRowSnapshot& snapshot, int step) {
    const std::vector<const DiscreteTargetPillSnapshot*> pills = valueOrderedPills(snapshot);
    if (step == 0 || pills.empty()) {
        return false;
    }
    const std::optional<std::string> remembered = frontmostPill(snapshot.stableId);
    // Without a remembered pill, or with one that is gone, the move starts from the lowest value:
    // a positive step then selects the second pill.
    std::size_t index = 0;
    if (remembered) {
        const auto found = std::find_if(pills.begin(), pills.end(), [&](const auto* pill) {
            return pill->pillId == *remembered;
        });
        if (found != pills.end()) {
            index = static_cast<std::size_t>(found - pills.begin());
        }
    }
    const std::size_t count = pills.size();
    // Only the sign of step counts, so 5 moves one place like 1. The index is unsigned, hence
    // count is added before 1 is taken off: with three pills, index 0 going left gives (0 + 3 - 1)
    // % 3 = 2, and index 2 going right gives 0.
    index = step > 0 ? (index + 1) % count : (index + count - 1) % count;
    return setFrontmostPill(snapshot.stableId, pills[index]->pillId);
}

void AdjustTargetRowPresentation::resetRow(const std::string& rowId) {
    // Moves the revision even if nothing was remembered of the row, as clear does too; an extra
    // change is reported rather than a missed one.
    ++revision_;
    expandedRowIds_.erase(rowId);
    frontmostPillIds_.erase(rowId);
}

void AdjustTargetRowPresentation::clear() {
    ++revision_;
    expandedRowIds_.clear();
    frontmostPillIds_.clear();
}

} // namespace tonvik
