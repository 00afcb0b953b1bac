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

std::size_t ProjectTargetBrowserTreeBuilder::BranchKeyHash::operator()(const BranchKey& key) const {
    return std::hash<std::string_view>()(key.id) ^ (std::size_t{key.parent} * 0x9e3779b97f4a7c15u);
}

void ProjectTargetBrowserTreeBuilder::reset(std::size_t leafCount) {
    nodes_.assign(1, Node{});
    nodes_.reserve(leafCount + 1);
    branches_.clear();
    branchIds_.clear();
    leafIds_.reset(leafCount);
    leafNodes_.clear();
    leafNodes_.reserve(leafCount);
    leafParents_.clear();
    leafParents_.reserve(leafCount);
    path_.clear();
}

bool ProjectTargetBrowserTreeBuilder::addLeaf(const ProjectTargetBrowserLeaf& leaf,
                                              std::uint32_t index, std::string& id,
                                              std::uint64_t& hash,
                                              std::set<std::string>* expandTracks) {
    const TargetIdentity& identity = leaf.target.identity;
    if (!canCaptureTarget(identity) || !completeIdentity(identity) || leafIds_.full()) {
        return false;
    }
    if (id.empty()) {
        id = stableTargetId(identity);
        hash = StableIdIndex::hash(id);
    }
    const auto [place, added] = leafIds_.add(id, hash);
    if (!added) {
        return false; // a leaf of this id came first
    }
    leafNodes_.push_back(kNone);
    leafParents_.push_back(0);
    if (leaf.ancestors.size() > kMaxAncestorDepth) {
        return false;
    }
    std::uint32_t parent = 0;
    for (std::size_t depth = 0; depth < leaf.ancestors.size(); ++depth) {
        const ProjectTargetBrowserAncestor& ancestor = leaf.ancestors[depth];
        if (ancestor.id.empty() || ancestor.label.empty()) {
            return false; // the branches made so far stay
        }
        if (depth < path_.size() && path_[depth].first->id == ancestor.id) {
            parent = path_[depth].second;
            continue;
        }
        parent = child(parent, ancestor, expandTracks);
        path_.resize(depth);
        path_.emplace_back(&ancestor, parent);
    }
    path_.resize(leaf.ancestors.size());
    leafNodes_[place] = append(parent, Node{nullptr, index});
    leafParents_[place] = parent;
    return true;
}

std::uint32_t ProjectTargetBrowserTreeBuilder::leafNode(std::string_view id,
                                                        std::uint32_t* parent) const {
    const std::uint32_t place = leafIds_.find(id, StableIdIndex::hash(id));
    if (place == StableIdIndex::kNone) {
        return kNone;
    }
    if (parent != nullptr) {
        *parent = leafParents_[place];
    }
    return leafNodes_[place];
}

// The item with the ancestor's id among the children of `parent`: a branch, made when there
// is none, or a leaf of that id already there.
std::uint32_t ProjectTargetBrowserTreeBuilder::child(std::uint32_t parent,
                                                     const ProjectTargetBrowserAncestor& ancestor,
                                                     std::set<std::string>* expandTracks) {
    const auto [found, made] = branches_.try_emplace(BranchKey{parent, ancestor.id}, kNone);
    if (!made) {
        return found->second;
    }
    std::uint32_t leafParent = 0;
    if (const std::uint32_t leaf = leafNode(ancestor.id, &leafParent);
        leaf != kNone && leafParent == parent) {
        return found->second = leaf;
    }
    found->second = append(parent, Node{&ancestor, 0});
    branchIds_.insert(ancestor.id);
    if (expandTracks != nullptr && ancestor.kind == 0) {
        expandTracks->insert(ancestor.id);
    }
    return found->second;
}

std::uint32_t ProjectTargetBrowserTreeBuilder::append(std::uint32_t parent, Node node) {
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back(node);
    Node& list = nodes_[parent];
    if (list.firstChild == kNone) {
        list.firstChild = index;
    } else {
        nodes_[list.lastChild].nextSibling = index;
    }
    list.lastChild = index;
    ++list.childCount;
    return index;
}

bool ProjectTargetBrowserTreeBuilder::namesItem(const std::string& id) const {
    return leafNode(id, nullptr) != kNone || branchIds_.contains(id);
}

std::vector<ProjectTargetBrowserItem> ProjectTargetBrowserTreeBuilder::takeItems() {
    return items(0);
}

// Recursion as deep as the tree, which kMaxAncestorDepth bounds.
std::vector<ProjectTargetBrowserItem> ProjectTargetBrowserTreeBuilder::items(std::uint32_t parent) {
    std::vector<ProjectTargetBrowserItem> list;
    list.reserve(nodes_[parent].childCount);
    for (std::uint32_t index = nodes_[parent].firstChild; index != kNone;
         index = nodes_[index].nextSibling) {
        const Node& node = nodes_[index];
        ProjectTargetBrowserItem& item = list.emplace_back();
        if (node.ancestor == nullptr) {
            item.target = static_cast<std::int32_t>(node.leaf);
        } else {
            item.id = node.ancestor->id;
            item.label = node.ancestor->label;
            item.kind = node.ancestor->kind;
        }
        if (node.firstChild != kNone) {
            item.children = items(index);
        }
    }
    return list;
}

} // namespace tonvik
