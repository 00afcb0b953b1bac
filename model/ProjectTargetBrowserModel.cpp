#include "model/ProjectTargetBrowserModel.h"

#include "model/ProjectTargetBrowserTreeBuilder.h"
#include "model/StableIdIndex.h"
#include "model/TargetIdentity.h"

#include <algorithm>
#include <cctype>

namespace tonvik {

namespace {

using Targets = std::vector<ProjectTargetBrowserTarget>;
using Item = ProjectTargetBrowserItem;
constexpr std::uint32_t kNone = Item::kNone;

bool isLeaf(const Item& item) {
    return item.target >= 0;
}

// The tree and what its leaves offer: an item's id and label.
struct TreeView {
    const ProjectTargetBrowserTree& tree;
    const Targets& targets;

    const ProjectTargetBrowserTarget& leafTarget(const Item& item) const {
        return targets[static_cast<std::size_t>(item.target)];
    }
    const std::string& idOf(const Item& item) const {
        return isLeaf(item) ? leafTarget(item).id : tree.branches[item.branch].id;
    }
    const std::string& labelOf(const Item& item) const {
        if (!isLeaf(item)) {
            return tree.branches[item.branch].label;
        }
        const CapturedTarget& target = leafTarget(item).target;
        return target.controlName.empty() ? target.controlDetail : target.controlName;
    }

    // Depth-first, pre-order below `parent`, so the first item in tree order wins; kNone when
    // none has the id.
    std::uint32_t find(std::uint32_t parent, const std::string& id) const {
        for (std::uint32_t index = tree.items[parent].firstChild; index != kNone;
             index = tree.items[index].nextSibling) {
            if (idOf(tree.items[index]) == id) {
                return index;
            }
            if (const std::uint32_t found = find(index, id); found != kNone) {
                return found;
            }
        }
        return kNone;
    }
};

// Byte by byte with the C library, so a search never depends on how a label is encoded.
std::string lowercased(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The adjust targets by id, the first of each id; a leaf looks its id up by the hash the model
// keeps with it.
struct ListedTargets {
    std::vector<std::string> ids;
    StableIdIndex index;
    std::vector<const CapturedTarget*> rows; // by the id's number in the index

    explicit ListedTargets(const AdjustTargetList& adjustTargets) {
        ids.reserve(adjustTargets.targets.size()); // the index views the ids where they stand
        index.reset(adjustTargets.targets.size());
        for (const CapturedTarget& target : adjustTargets.targets) {
            const std::string& id = ids.emplace_back(stableTargetId(target.identity));
            if (index.add(id, StableIdIndex::hash(id)).second) {
                rows.push_back(&target);
            }
        }
    }

    const CapturedTarget* find(const ProjectTargetBrowserTarget& leaf) const {
        const std::uint32_t place = index.find(leaf.id, leaf.idHash);
        return place == StableIdIndex::kNone ? nullptr : rows[place];
    }
};

// The children of `parent`, depth-first; a leaf's own children (a faulty host's ancestor
// that names a leaf) keep their marks.
void markSelection(std::vector<Item>& items, std::uint32_t parent, const Targets& targets,
                   const ListedTargets& listed) {
    for (std::uint32_t index = items[parent].firstChild; index != kNone;
         index = items[index].nextSibling) {
        Item& item = items[index];
        if (isLeaf(item)) {
            const CapturedTarget* row = listed.find(targets[static_cast<std::size_t>(item.target)]);
            item.selected = row != nullptr && !row->hidden;
            item.selectedHidden = row != nullptr && row->hidden;
            item.selectedCount = item.selected ? 1 : 0;
            continue;
        }
        markSelection(items, index, targets, listed);
        item.selectedCount = 0;
        for (std::uint32_t c = item.firstChild; c != kNone; c = items[c].nextSibling) {
            item.selectedCount += items[c].selectedCount;
        }
    }
}

struct VisibleListing {
    const TreeView& view;
    const std::string& query; // lowercased; empty without a search
    const std::set<std::string>& expandedIds;
    const std::set<std::string>& searchCollapsedIds;

    void append(std::uint32_t index, std::int32_t depth, bool ancestorMatched,
                std::vector<ProjectTargetBrowserVisibleItem>& rows) const {
        const std::vector<Item>& items = view.tree.items;
        const Item& item = items[index];
        const bool searching = !query.empty();
        const std::string& id = view.idOf(item);
        const std::string& label = view.labelOf(item);
        const bool matched =
            !searching || ancestorMatched || lowercased(label).find(query) != std::string::npos;
        const bool expanded =
            searching ? !searchCollapsedIds.contains(id) : expandedIds.contains(id);
        // While searching, a collapsed branch is still listed when something below it
        // matches; only its children stay hidden.
        std::vector<ProjectTargetBrowserVisibleItem> childRows;
        if (searching || expanded) {
            for (std::uint32_t c = item.firstChild; c != kNone; c = items[c].nextSibling) {
                append(c, depth + 1, matched, childRows);
            }
        }
        if (!matched && childRows.empty()) {
            return;
        }
        const bool isTarget = isLeaf(item);
        rows.push_back({id, label, depth, isTarget, expanded, item.selected, item.selectedHidden,
                        item.selectedCount});
        if (!isTarget && expanded) {
            rows.insert(rows.end(), std::make_move_iterator(childRows.begin()),
                        std::make_move_iterator(childRows.end()));
        }
    }
};

} // namespace

ProjectTargetBrowserModel::ProjectTargetBrowserModel() = default;
ProjectTargetBrowserModel::~ProjectTargetBrowserModel() = default;
ProjectTargetBrowserModel::ProjectTargetBrowserModel(ProjectTargetBrowserModel&&) noexcept =
    default;
ProjectTargetBrowserModel&
ProjectTargetBrowserModel::operator=(ProjectTargetBrowserModel&&) noexcept = default;

void ProjectTargetBrowserModel::refresh(const ProjectTargetBrowserTopology& topology,
                                        const AdjustTargetList& adjustTargets) {
    const bool firstFill = tree_.items.empty() || tree_.items[0].firstChild == kNone;
    // The new tree fills the old one's arrays. A leaf whose target did not change keeps its
    // copy and its id, which follows from the identity; a leaf with an id always holds its own
    // target.
    targets_.resize(topology.leaves.size());
    if (!builder_) {
        builder_ = std::make_unique<ProjectTargetBrowserTreeBuilder>();
    }
    ProjectTargetBrowserTreeBuilder& builder = *builder_;
    builder.reset(tree_, topology.leaves.size());
    // How far ahead a kept leaf's id is looked up early: a big project's ids fill a table
    // bigger than the caches.
    constexpr std::size_t lookAhead = 8;
    for (std::size_t i = 0; i < topology.leaves.size(); ++i) {
        if (i + lookAhead < targets_.size() && !targets_[i + lookAhead].id.empty()) {
            builder.expectLeaf(targets_[i + lookAhead].idHash);
        }
        const ProjectTargetBrowserLeaf& leaf = topology.leaves[i];
        ProjectTargetBrowserTarget& entry = targets_[i];
        const bool kept = !entry.id.empty() && entry.target == leaf.target;
        if (!kept) {
            entry.id.clear();
        }
        const bool placed = builder.addLeaf(leaf, static_cast<std::uint32_t>(i), entry.id,
                                            entry.idHash, firstFill ? &expandedIds_ : nullptr);
        if (!kept && (placed || !entry.id.empty())) {
            entry.target = leaf.target;
        }
    }
    const auto stale = [&](const std::string& id) { return !builder.namesItem(id); };
    std::erase_if(expandedIds_, stale);
    std::erase_if(savedExpandedIds_, stale);
    std::erase_if(searchCollapsedIds_, stale);
    if (!focusedItemId_.empty() && stale(focusedItemId_)) {
        focusedItemId_.clear();
    }
    refreshSelection(adjustTargets);
}

void ProjectTargetBrowserModel::refreshSelection(const AdjustTargetList& adjustTargets) {
    if (!tree_.items.empty()) {
        markSelection(tree_.items, kNone, targets_, ListedTargets(adjustTargets));
    }
}

std::vector<ProjectTargetBrowserVisibleItem> ProjectTargetBrowserModel::visibleItems() const {
    std::vector<ProjectTargetBrowserVisibleItem> rows;
    if (tree_.items.empty()) {
        return rows;
    }
    const std::string query = lowercased(searchText_);
    const TreeView view{tree_, targets_};
    const VisibleListing listing{view, query, expandedIds_, searchCollapsedIds_};
    for (std::uint32_t root = tree_.items[0].firstChild; root != kNone;
         root = tree_.items[root].nextSibling) {
        listing.append(root, 0, false, rows);
    }
    return rows;
}

void ProjectTargetBrowserModel::setSearchText(std::string text) {
    if (searchText_.empty() && !text.empty()) {
        savedExpandedIds_ = expandedIds_;
        searchCollapsedIds_.clear();
    } else if (!searchText_.empty() && text.empty()) {
        expandedIds_ = std::move(savedExpandedIds_);
        savedExpandedIds_.clear();
        searchCollapsedIds_.clear();
    }
    searchText_ = std::move(text);
}

std::uint32_t ProjectTargetBrowserModel::findItem(const std::string& id) const {
    return tree_.items.empty() ? kNone : TreeView{tree_, targets_}.find(kNone, id);
}

void ProjectTargetBrowserModel::setExpanded(const std::string& id, bool expanded) {
    if (findItem(id) == kNone) {
        return;
    }
    if (!searchText_.empty()) {
        if (expanded) {
            searchCollapsedIds_.erase(id);
        } else {
            searchCollapsedIds_.insert(id);
        }
    } else if (expanded) {
        expandedIds_.insert(id);
    } else {
        expandedIds_.erase(id);
    }
}

void ProjectTargetBrowserModel::setFocusedItem(const std::string& id) {
    if (id.empty()) {
        focusedItemId_.clear();
    } else if (findItem(id) != kNone) {
        focusedItemId_ = id;
    }
}

std::optional<CapturedTarget> ProjectTargetBrowserModel::target(const std::string& id) const {
    const std::uint32_t index = findItem(id);
    if (index == kNone || !isLeaf(tree_.items[index])) {
        return std::nullopt;
    }
    return targets_[static_cast<std::size_t>(tree_.items[index].target)].target;
}

} // namespace tonvik
