#include "model/ProjectTargetBrowserModel.h"

#include "model/ProjectTargetBrowserTreeBuilder.h"
#include "model/StableIdIndex.h"
#include "model/TargetIdentity.h"

#include <algorithm>
#include <cctype>

namespace tonvik {

namespace {

using Items = std::vector<ProjectTargetBrowserItem>;
using Targets = std::vector<ProjectTargetBrowserTarget>;

bool isLeaf(const ProjectTargetBrowserItem& item) {
    return item.target >= 0;
}

const ProjectTargetBrowserTarget& leafTarget(const Targets& targets,
                                             const ProjectTargetBrowserItem& item) {
    return targets[static_cast<std::size_t>(item.target)];
}

const std::string& idOf(const Targets& targets, const ProjectTargetBrowserItem& item) {
    return isLeaf(item) ? leafTarget(targets, item).id : item.id;
}

const std::string& labelOf(const Targets& targets, const ProjectTargetBrowserItem& item) {
    if (!isLeaf(item)) {
        return item.label;
    }
    const CapturedTarget& target = leafTarget(targets, item).target;
    return target.controlName.empty() ? target.controlDetail : target.controlName;
}

// Depth-first, pre-order, so the first item in tree order wins.
const ProjectTargetBrowserItem* findItem(const Items& items, const Targets& targets,
                                         const std::string& id) {
    for (const ProjectTargetBrowserItem& item : items) {
        if (idOf(targets, item) == id) {
            return &item;
        }
        if (const ProjectTargetBrowserItem* found = findItem(item.children, targets, id)) {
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

void markSelection(Items& items, const Targets& targets, const ListedTargets& listed) {
    for (ProjectTargetBrowserItem& item : items) {
        if (isLeaf(item)) {
            const CapturedTarget* row = listed.find(leafTarget(targets, item));
            item.selected = row != nullptr && !row->hidden;
            item.selectedHidden = row != nullptr && row->hidden;
            item.selectedCount = item.selected ? 1 : 0;
        } else {
            markSelection(item.children, targets, listed);
            item.selectedCount = 0;
            for (const ProjectTargetBrowserItem& child : item.children) {
                item.selectedCount += child.selectedCount;
            }
        }
    }
}

struct VisibleListing {
    const Targets& targets;
    const std::string& query; // lowercased; empty without a search
    const std::set<std::string>& expandedIds;
    const std::set<std::string>& searchCollapsedIds;

    void append(const ProjectTargetBrowserItem& item, std::int32_t depth, bool ancestorMatched,
                std::vector<ProjectTargetBrowserVisibleItem>& rows) const {
        const bool searching = !query.empty();
        const std::string& id = idOf(targets, item);
        const std::string& label = labelOf(targets, item);
        const bool matched =
            !searching || ancestorMatched || lowercased(label).find(query) != std::string::npos;
        const bool expanded =
            searching ? !searchCollapsedIds.contains(id) : expandedIds.contains(id);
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
    const bool firstFill = items_.empty();
    // The old tree goes first, so that the new one is built in the memory it leaves. A leaf
    // whose target did not change keeps its copy and its id, which follows from the identity;
    // a leaf with an id always holds its own target.
    items_.clear();
    items_.shrink_to_fit();
    targets_.resize(topology.leaves.size());
    if (!builder_) {
        builder_ = std::make_unique<ProjectTargetBrowserTreeBuilder>();
    }
    ProjectTargetBrowserTreeBuilder& builder = *builder_;
    builder.reset(topology.leaves.size());
    for (std::size_t i = 0; i < topology.leaves.size(); ++i) {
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
    items_ = builder.takeItems();
    refreshSelection(adjustTargets);
}

void ProjectTargetBrowserModel::refreshSelection(const AdjustTargetList& adjustTargets) {
    markSelection(items_, targets_, ListedTargets(adjustTargets));
}

std::vector<ProjectTargetBrowserVisibleItem> ProjectTargetBrowserModel::visibleItems() const {
    const std::string query = lowercased(searchText_);
    const VisibleListing listing{targets_, query, expandedIds_, searchCollapsedIds_};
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
    if (findItem(items_, targets_, id) == nullptr) {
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
    } else if (findItem(items_, targets_, id) != nullptr) {
        focusedItemId_ = id;
    }
}

std::optional<CapturedTarget> ProjectTargetBrowserModel::target(const std::string& id) const {
    const ProjectTargetBrowserItem* item = findItem(items_, targets_, id);
    if (item == nullptr || !isLeaf(*item)) {
        return std::nullopt;
    }
    return leafTarget(targets_, *item).target;
}

} // namespace tonvik
