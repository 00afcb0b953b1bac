#include "model/ProjectTargetBrowserModel.h"

#include "model/ProjectTargetBrowserTreeBuilder.h"
#include "model/TargetIdentity.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace tonvik {

namespace {

using Items = std::vector<ProjectTargetBrowserItem>;

// Depth-first, pre-order, so the first item in tree order wins.
const ProjectTargetBrowserItem* findItem(const Items& items, const std::string& id) {
    for (const ProjectTargetBrowserItem& item : items) {
        if (item.id == id) {
            return &item;
        }
        if (const ProjectTargetBrowserItem* found = findItem(item.children, id)) {
            return found;
        }
    }
    return nullptr;
}

// Byte by byte with the C library, so a search never depends on how a label is encoded.
std::string lowercased(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

using ListedTargets = std::unordered_map<std::string, const CapturedTarget*>;

void markSelection(Items& items, const ListedTargets& listed) {
    for (ProjectTargetBrowserItem& item : items) {
        if (item.target) {
            const auto row = listed.find(item.id);
            item.selected = row != listed.end() && !row->second->hidden;
            item.selectedHidden = row != listed.end() && row->second->hidden;
            item.selectedCount = item.selected ? 1 : 0;
        } else {
            markSelection(item.children, listed);
            item.selectedCount = 0;
            for (const ProjectTargetBrowserItem& child : item.children) {
                item.selectedCount += child.selectedCount;
            }
        }
    }
}

struct VisibleListing {
    const std::string& query; // lowercased; empty without a search
    const std::set<std::string>& expandedIds;
    const std::set<std::string>& searchCollapsedIds;

    void append(const ProjectTargetBrowserItem& item, std::int32_t depth, bool ancestorMatched,
                std::vector<ProjectTargetBrowserVisibleItem>& rows) const {
        const bool searching = !query.empty();
        const bool matched = !searching || ancestorMatched ||
                             lowercased(item.label).find(query) != std::string::npos;
        const bool expanded =
            searching ? !searchCollapsedIds.contains(item.id) : expandedIds.contains(item.id);
        // While searching, a collapsed branch is still listed when something below it
        // matches; only its children stay hidden.
        std::vector<ProjectTargetBrowserVisibleItem> childRows;
        if (searching || expanded) {
            for (const ProjectTargetBrowserItem& child : item.children) {
                append(child, depth + 1, matched, childRows);
            }
        }
        if (!matched && childRows.empty()) {
            return;
        }
        const bool isTarget = item.target.has_value();
        rows.push_back({item.id, item.label, depth, isTarget, expanded, item.selected,
                        item.selectedHidden, item.selectedCount});
        if (!isTarget && expanded) {
            rows.insert(rows.end(), std::make_move_iterator(childRows.begin()),
                        std::make_move_iterator(childRows.end()));
        }
    }
};

} // namespace

void ProjectTargetBrowserModel::refresh(const ProjectTargetBrowserTopology& topology,
                                        const AdjustTargetList& adjustTargets) {
    const bool firstFill = items_.empty();
    // The old tree goes first, so that the new one is built in the memory it leaves.
    items_.clear();
    items_.shrink_to_fit();
    ProjectTargetBrowserTreeBuilder builder(topology.leaves.size());
    for (const ProjectTargetBrowserLeaf& leaf : topology.leaves) {
        builder.addLeaf(leaf, firstFill ? &expandedIds_ : nullptr);
    }
    const auto stale = [&](const std::string& id) { return !builder.namesItem(id); };
    std::erase_if(expandedIds_, stale);
    std::erase_if(savedExpandedIds_, stale);
    std::erase_if(searchCollapsedIds_, stale);
    if (!focusedItemId_.empty() && stale(focusedItemId_)) {
        focusedItemId_.clear();
    }
    items_ = builder.takeItems();
    refreshSelection(adjustTargets);
}

void ProjectTargetBrowserModel::refreshSelection(const AdjustTargetList& adjustTargets) {
    ListedTargets listed;
    for (const CapturedTarget& target : adjustTargets.targets) {
        listed.try_emplace(stableTargetId(target.identity), &target);
    }
    markSelection(items_, listed);
}

std::vector<ProjectTargetBrowserVisibleItem> ProjectTargetBrowserModel::visibleItems() const {
    const std::string query = lowercased(searchText_);
    const VisibleListing listing{query, expandedIds_, searchCollapsedIds_};
    std::vector<ProjectTargetBrowserVisibleItem> rows;
    for (const ProjectTargetBrowserItem& root : items_) {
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

void ProjectTargetBrowserModel::setExpanded(const std::string& id, bool expanded) {
    if (findItem(items_, id) == nullptr) {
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
    } else if (findItem(items_, id) != nullptr) {
        focusedItemId_ = id;
    }
}

std::optional<CapturedTarget> ProjectTargetBrowserModel::target(const std::string& id) const {
    const ProjectTargetBrowserItem* item = findItem(items_, id);
    return item != nullptr ? item->target : std::nullopt;
}

} // namespace tonvik
