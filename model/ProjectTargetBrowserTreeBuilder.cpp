/*
 * Turns a flat run of leaves, each with its chain of ancestors, into one array of items linked by
 * parent, first child, last child and next sibling. A build starts with reset, then takes the
 * leaves through addLeaf in the order siblings are to appear. Each leaf walks its ancestors from
 * the top down, reusing the previous leaf's path while it agrees and finding or making branches
 * below that point. Leaf ids and ancestor ids are numbered apart, and a leaf id's number also
 * indexes the vector of leaf nodes.
 */
#include "model/ProjectTargetBrowserTreeBuilder.h"

#include "model/TargetIdentity.h"

namespace tonvik {

namespace {

// Whether the identity carries the whole address its kind needs; the browser offers only
// targets that can be found again later.
bool completeIdentity(const TargetIdentity& identity) {
    switch (identity.kind) {
    case TargetKind::fxParameter:
    case TargetKind::fxWet:
        // Only the chain location is checked for FX targets: one in any other chain is left out.
        return identity.fxParameter && identity.fxParameter->chainLocation == kTrackFxChain;
    case TargetKind::trackVolume:
    case TargetKind::trackPan:
    case TargetKind::trackPhaseInvert:
        return identity.trackGuid && !identity.trackGuid->empty();
    case TargetKind::sendVolume:
    case TargetKind::sendPan:
    case TargetKind::sendPhaseInvert:
        return identity.send && !identity.send->trackGuid.empty() &&
               !identity.send->destinationTrackGuid.empty();
    }
    return false;
}

} // namespace

void ProjectTargetBrowserTreeBuilder::reset(ProjectTargetBrowserTree& tree, std::size_t leafCount) {
    tree_ = &tree;
    // The single item made here is the root. addLeaf starts from parent kNone and append indexes
    // the items with it, so top-level nodes hang off this item.
    tree.items.assign(1, ProjectTargetBrowserItem{});
    tree.items.reserve(leafCount + 1);
    tree.branchCount = 0;
    // A refresh mostly meets as many branches as the last one.
    const std::size_t branchCount = ancestorIds_.size();
    ancestorIds_.reset(branchCount);
    branches_.reset(branchCount);
    leafIds_.reset(leafCount);
    leafNodes_.clear();
    leafNodes_.reserve(leafCount);
    // The path points at ancestors of the last topology, which may be gone by now.
    path_.clear();
}

bool ProjectTargetBrowserTreeBuilder::addLeaf(const ProjectTargetBrowserLeaf& leaf,
                                              std::uint32_t index, std::string& id,
                                              std::uint64_t& hash,
                                              std::set<std::string>* expandTracks) {
    const TargetIdentity& identity = leaf.target.identity;
    if (!canCaptureTarget(identity) || !completeIdentity(identity)) {
        return false;
    }
    if (id.empty()) {
        id = stableTargetId(identity);
        hash = StableIdIndex::hash(id);
    }
    // The index only views the id, so it gets the caller's string and not a local copy.
    const auto [place, added] = leafIds_.add(id, hash);
    if (!added) {
        return false; // a leaf of this id came first
    }
    // Pushed before any further return, so that leafNodes_ stays in step with the numbers leafIds_
    // gives out. A leaf refused below keeps kNone here, and its id still blocks a later leaf with
    // the same one.
    leafNodes_.push_back(kNone);
    if (leaf.ancestors.size() > kMaxAncestorDepth) {
        return false;
    }
    std::uint32_t parent = kNone;
    for (std::size_t depth = 0; depth < leaf.ancestors.size(); ++depth) {
        const ProjectTargetBrowserAncestor& ancestor = leaf.ancestors[depth];
        if (ancestor.id.empty() || ancestor.label.empty()) {
            return false; // the branches made so far stay
        }
        // With A/B/C as the last path and A/D/C as this one, A is reused, D is looked up and cuts
        // the path to A/D, and C is then looked up under D, not taken from B.
        if (depth < path_.size() && path_[depth].first->id == ancestor.id) {
            parent = path_[depth].second;
            continue;
        }
        parent = child(parent, ancestor, expandTracks);
        path_.resize(depth);
        path_.emplace_back(&ancestor, parent);
    }
    path_.resize(leaf.ancestors.size());
    ProjectTargetBrowserItem item;
    item.target = static_cast<std::int32_t>(index);
    leafNodes_[place] = append(parent, item);
    return true;
}

// The item with the ancestor's id among the children of `parent`: a branch, made when there
// is none, or a leaf of that id already there.
std::uint32_t ProjectTargetBrowserTreeBuilder::child(std::uint32_t parent,
                                                     const ProjectTargetBrowserAncestor& ancestor,
                                                     std::set<std::string>* expandTracks) {
    const std::uint64_t hash = StableIdIndex::hash(ancestor.id);
    const std::uint32_t idNumber = ancestorIds_.add(ancestor.id, hash).first;
    const auto [node, made] = branches_.emplace(parent, idNumber);
    if (!made) {
        return node;
    }
    // A leaf can act as the branch, but only when it made it into the tree under this same parent.
    if (const std::uint32_t place = leafIds_.find(ancestor.id, hash);
        place != StableIdIndex::kNone) {
        const std::uint32_t leaf = leafNodes_[place];
        if (leaf != kNone && tree_->items[leaf].parent == parent) {
            return node = leaf;
        }
    }
    node = newBranch(parent, ancestor);
    if (expandTracks != nullptr && ancestor.kind == browser_node::track) {
        expandTracks->insert(ancestor.id);
    }
    return node;
}

// The branch's texts go into the storage a branch of the last tree left at its place.
std::uint32_t
ProjectTargetBrowserTreeBuilder::newBranch(std::uint32_t parent,
                                           const ProjectTargetBrowserAncestor& ancestor) {
    ProjectTargetBrowserTree& tree = *tree_;
    if (tree.branchCount == tree.branches.size()) {
        tree.branches.emplace_back();
    }
    ProjectTargetBrowserBranch& branch = tree.branches[tree.branchCount];
    branch.id.assign(ancestor.id);
    branch.label.assign(ancestor.label);
    branch.kind = ancestor.kind;
    ProjectTargetBrowserItem item;
    item.branch = static_cast<std::uint32_t>(tree.branchCount++);
    return append(parent, item);
}

std::uint32_t ProjectTargetBrowserTreeBuilder::append(std::uint32_t parent,
                                                      ProjectTargetBrowserItem item) {
    std::vector<ProjectTargetBrowserItem>& items = tree_->items;
    const auto index = static_cast<std::uint32_t>(items.size());
    item.parent = parent;
    items.push_back(item);
    // Taken after the push, which may move the whole array.
    ProjectTargetBrowserItem& list = items[parent];
    if (list.firstChild == kNone) {
        list.firstChild = index;
    } else {
        items[list.lastChild].nextSibling = index;
    }
    list.lastChild = index;
    return index;
}

bool ProjectTargetBrowserTreeBuilder::namesItem(const std::string& id) const {
    const std::uint64_t hash = StableIdIndex::hash(id);
    // A leaf id that was met but refused names no item, hence the check of its node.
    if (const std::uint32_t place = leafIds_.find(id, hash);
        place != StableIdIndex::kNone && leafNodes_[place] != kNone) {
        return true;
    }
    return ancestorIds_.find(id, hash) != StableIdIndex::kNone;
}

} // namespace tonvik
