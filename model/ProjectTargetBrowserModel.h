#pragma once

#include "model/AdjustTargetList.h"
#include "model/CapturedTarget.h"
#include "model/ProjectTargetBrowserTopology.h"

#include <cstddef>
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
// offers one target. The tree is one array of nodes whose children are linked as lists of
// siblings, so that a refresh fills the arrays of the last one instead of allocating a list
// per branch and releasing the old tree item by item.
struct ProjectTargetBrowserItem {
    static constexpr std::uint32_t kNone = 0; // node 0 holds the list of roots

    std::int32_t target = -1; // leaf only: its place among the model's targets
    std::uint32_t branch = 0; // branch only: its place among the tree's branches
    std::uint32_t parent = kNone;
    std::uint32_t firstChild = kNone;
    std::uint32_t lastChild = kNone;
    std::uint32_t nextSibling = kNone;
    std::int32_t selectedCount = 0; // a leaf's own selection, a branch's sum over its children
    bool selected = false;          // leaf only: in the adjust-target list and shown there
    bool selectedHidden = false;    // leaf only: in the adjust-target list but hidden there
};

// What a branch shows: its ancestor's id, label and kind.
struct ProjectTargetBrowserBranch {
    std::string id;
    std::string label;
    std::int32_t kind = 0;
};

struct ProjectTargetBrowserTree {
    std::vector<ProjectTargetBrowserItem> items; // node 0 lists the roots, in the order first met
    // The first branchCount are the tree's; the rest keep their buffers for the next refresh.
    std::vector<ProjectTargetBrowserBranch> branches;
    std::size_t branchCount = 0;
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
    // The item with that id, the first in tree order; ProjectTargetBrowserItem::kNone when none.
    std::uint32_t findItem(const std::string& id) const;

    ProjectTargetBrowserTree tree_;
    // Per leaf of the last topology, kept from one refresh to the next; an entry without an id
    // holds nothing meaningful.
    std::vector<ProjectTargetBrowserTarget> targets_;
    // The builder's indexes, kept for the next refresh; made at the first.
    std::unique_ptr<ProjectTargetBrowserTreeBuilder> builder_;
    std::set<std::string> expandedIds_;        // expanded while no search is active
    std::set<std::string> savedExpandedIds_;   // expandedIds_ as the search started
    std::set<std::string> searchCollapsedIds_; // collapsed during the current search
    std::string searchText_;
    std::string focusedItemId_;
};

} // namespace tonvik
