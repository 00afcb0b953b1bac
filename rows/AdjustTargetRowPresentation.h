#pragma once

#include "rows/TargetRowSnapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tonvik {

// The view state of the rows that is not project data and is never saved: which rows are
// expanded, and which pill of a discrete row is drawn in front. A row that stops appearing in
// the snapshots is forgotten at the next apply.
class AdjustTargetRowPresentation {
  public:
    // Writes the remembered state into fresh snapshots: `expanded`, the expanded or collapsed
    // ending of the accessibility text, and `frontmostPillId` (the remembered pill while it is
    // still there, else the current pill, else the lowest in value order).
    void apply(std::vector<TargetRowSnapshot>& snapshots);
    // The same for one fresh snapshot among others kept as they were, whose rows are then
    // told to forgetRowsOtherThan.
    void applyRow(TargetRowSnapshot& row);
    // Forgets what is remembered of rows that are not among the snapshots.
    void forgetRowsOtherThan(const std::vector<TargetRowSnapshot>& snapshots);

    bool isExpanded(const std::string& rowId) const;
    std::optional<std::string> frontmostPill(const std::string& rowId) const;

    // True when it changed something.
    bool setExpanded(const std::string& rowId, bool expanded);
    // Collapses everything when any of the rows is expanded, else expands them all. True
    // exactly when there are rows.
    bool toggleAll(const std::vector<TargetRowSnapshot>& snapshots);
    // True when it changed something; the pill is not checked against the row.
    bool setFrontmostPill(const std::string& rowId, const std::string& pillId);
    // Moves the frontmost pill one place along the value order, right for a positive step and
    // left for a negative one, wrapping at both ends. False for step 0 or when nothing moved.
    bool cycleFrontmostPill(const TargetRowSnapshot& snapshot, int step);

    void resetRow(const std::string& rowId);
    void clear();

    // Moves whenever what apply writes into snapshots may have changed.
    std::uint64_t revision() const { return revision_; }

  private:
    std::uint64_t revision_ = 0;
    std::unordered_set<std::string> expandedRowIds_;
    std::unordered_map<std::string, std::string> frontmostPillIds_; // row id -> pill id
};

} // namespace tonvik
