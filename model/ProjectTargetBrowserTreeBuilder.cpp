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

ProjectTargetBrowserTreeBuilder::ProjectTargetBrowserTreeBuilder(std::size_t leafCount)
    : nodes_(1) {
    nodes_.reserve(leafCount + 1);
    leafIdTexts_.reserve(leafCount);
    std::size_t slots = 16;
    while (slots < 2 * leafCount) {
        slots *= 2;
    }
    leafSlots_.resize(slots);
}

void ProjectTargetBrowserTreeBuilder::addLeaf(const ProjectTargetBrowserLeaf& leaf,
                                              std::set<std::string>* expandTracks) {
    const TargetIdentity& identity = leaf.target.identity;
    if (!canCaptureTarget(identity) || !completeIdentity(identity) ||
        2 * leafIdTexts_.size() >= leafSlots_.size()) {
        return;
    }
    std::string id = stableTargetId(identity);
    const std::uint64_t hash = std::hash<std::string_view>()(id);
    LeafSlot& slot = leafSlots_[leafSlotIndex(id, hash)];
    if (slot.text != kNoText) {
        return; // a leaf of this id came first
    }
    slot = {hash, static_cast<std::uint32_t>(leafIdTexts_.size()), kNone, 0};
    leafIdTexts_.push_back(std::move(id));
    if (leaf.ancestors.size() > kMaxAncestorDepth) {
        return;
    }
    std::uint32_t parent = 0;
    for (std::size_t depth = 0; depth < leaf.ancestors.size(); ++depth) {
        const ProjectTargetBrowserAncestor& ancestor = leaf.ancestors[depth];
        if (ancestor.id.empty() || ancestor.label.empty()) {
            return; // the branches made so far stay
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
    slot.node = append(parent, Node{nullptr, &leaf, slot.text});
    slot.parent = parent;
}

// The slot that holds the id, or the empty one where it belongs.
std::size_t ProjectTargetBrowserTreeBuilder::leafSlotIndex(std::string_view id,
                                                           std::uint64_t hash) const {
    const std::size_t mask = leafSlots_.size() - 1;
    for (std::size_t index = hash & mask;; index = (index + 1) & mask) {
        const LeafSlot& slot = leafSlots_[index];
        if (slot.text == kNoText || (slot.hash == hash && leafIdTexts_[slot.text] == id)) {
            return index;
        }
    }
}

const ProjectTargetBrowserTreeBuilder::LeafSlot*
ProjectTargetBrowserTreeBuilder::findLeaf(std::string_view id) const {
    const LeafSlot& slot = leafSlots_[leafSlotIndex(id, std::hash<std::string_view>()(id))];
    return slot.text == kNoText ? nullptr : &slot;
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
    if (const LeafSlot* leaf = findLeaf(ancestor.id);
        leaf != nullptr && leaf->node != kNone && leaf->parent == parent) {
        return found->second = leaf->node;
    }
    found->second = append(parent, Node{&ancestor, nullptr, 0});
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
    const LeafSlot* leaf = findLeaf(id);
    return (leaf != nullptr && leaf->node != kNone) || branchIds_.contains(id);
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
        if (node.leaf != nullptr) {
            const CapturedTarget& target = node.leaf->target;
            item.id = std::move(leafIdTexts_[node.leafId]);
            item.label = target.controlName.empty() ? target.controlDetail : target.controlName;
            item.target = target;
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
