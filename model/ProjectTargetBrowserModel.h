#pragma once

#include "model/AdjustTargetList.h"
#include "model/CapturedTarget.h"
#include "model/ProjectTargetBrowserTopology.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tonvik {

class ProjectTargetBrowserTreeBuilder;

// What a leaf of the browser offers: its target and the target's stable id. Held once, by the
// topology's leaf order, so that the tree's leaves hold only a place and a refresh keeps what
// did not change.
struct ProjectTargetBrowserTarget {
    std::string id;
    std::uint64_t idHash = 0; // StableIdIndex::hash of a non-empty id
    CapturedTarget target;
};

// One node of the browser tree: a branch from the topology's ancestors, or a leaf that
// offers one target.
struct ProjectTargetBrowserItem {
    std::string id;           // branch only: the ancestor's id (a leaf's is its target's)
    std::string label;        // branch only: the ancestor's label
    std::int32_t kind = 0;    // the ancestor's kind for a branch, 0 for a leaf
    std::int32_t target = -1; // leaf only: its place among the model's targets
    std::vector<ProjectTargetBrowserItem> children; // empty for leaves
    std::int32_t selectedCount = 0; // a leaf's own selection, a branch's sum over its children
    bool selected = false;          // leaf only: in the adjust-target list and shown there
    bool selectedHidden = false;    // leaf only: in the adjust-target list but hidden there

    bool operator==(const ProjectTargetBrowserItem&) const = default;
};

// One drawn row of the browser.
struct ProjectTargetBrowserVisibleItem {
    std::string id;
    std::string label;
    std::int32_t depth = 0; // 0 for a root
    bool isTarget = false;
    bool expanded = false;
    bool selected = false;
    bool selectedHidden = false;
    std::int32_t selectedCount = 0;

    bool operator==(const ProjectTargetBrowserVisibleItem&) const = default;
};

// The platform-neutral state of the project target browser: the tree of what the project
// offers, which of it is already an adjust target, expansion, search and focus. It never
// talks to the host; the panel hands it the topology and the adjust targets.
class ProjectTargetBrowserModel {
  public:
    ProjectTargetBrowserModel();
    ~ProjectTargetBrowserModel();
    ProjectTargetBrowserModel(ProjectTargetBrowserModel&&) noexcept;
    ProjectTargetBrowserModel& operator=(ProjectTargetBrowserModel&&) noexcept;

    // Rebuilds the tree, in time linear in the topology. The first fill expands every track;
    // later ones keep the expansion, search and focus state of every id that still exists and
    // expand nothing new. A leaf below more ancestors than any project has (a faulty host's
    // chain) is left out like one with a malformed path.
    void refresh(const ProjectTargetBrowserTopology& topology,
                 const AdjustTargetList& adjustTargets);
    // Recomputes only the selection marks and counts.
    void refreshSelection(const AdjustTargetList& adjustTargets);

    std::vector<ProjectTargetBrowserVisibleItem> visibleItems() const;

    // A search starts with every item expanded; ending it brings back the expansion from
    // before it.
    void setSearchText(std::string text);
    const std::string& searchText() const { return searchText_; }

    // Ignored for an id that names no item.
    void setExpanded(const std::string& id, bool expanded);

    // An empty id clears the focus; an id that names no item is ignored.
    void setFocusedItem(const std::string& id);
    const std::string& focusedItem() const { return focusedItemId_; }

    // The target of the leaf with that id; none for a branch or an unknown id.
    std::optional<CapturedTarget> target(const std::string& id) const;

  private:
    std::vector<ProjectTargetBrowserItem> items_; // roots, in the order first met
    // Per leaf of the last topology, kept from one refresh to the next; an entry without an id
    // holds nothing meaningful.
    std::vector<ProjectTargetBrowserTarget> targets_;
    // The builder's storage, kept for the next refresh; made at the first.
    std::unique_ptr<ProjectTargetBrowserTreeBuilder> builder_;
    std::set<std::string> expandedIds_;        // expanded while no search is active
    std::set<std::string> savedExpandedIds_;   // expandedIds_ as the search started
    std::set<std::string> searchCollapsedIds_; // collapsed during the current search
    std::string searchText_;
    std::string focusedItemId_;
};

} // namespace tonvik
