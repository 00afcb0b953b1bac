#pragma once

#include "model/ProjectTargetBrowserModel.h"
#include "model/ProjectTargetBrowserTopology.h"
#include "model/StableIdIndex.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tonvik {

// Builds the browser model's tree from a topology in time linear in its size, however many
// siblings a level has. The shape is laid out first as small nodes that point into the
// topology, each branch found among its siblings through one index of (parent, id), and the
// items are made at the end, each list at its final size. A leaf's item holds only the leaf's
// place in the topology: its id and target stay with the caller. The topology and the ids must
// outlive the tree's build; the builder keeps its storage from one build to the next, so a
// refresh of a big project does not fetch it afresh.
class ProjectTargetBrowserTreeBuilder {
  public:
    // Deeper ancestor chains than this are no project's tree but a faulty host's. Their leaves
    // are left out, which bounds the depth of every walk over the tree.
    static constexpr std::size_t kMaxAncestorDepth = 256;

    // Starts a new tree for up to leafCount leaves, in the storage of the last one.
    void reset(std::size_t leafCount);

    // Places the topology's leaf at `index`, or leaves it out (false); on a first fill, new
    // track branches join `expandTracks`. `id` is the leaf's stable id and `hash` its
    // StableIdIndex::hash, both worked out here when the id is empty; the id must stay where it
    // is while the builder lives.
    bool addLeaf(const ProjectTargetBrowserLeaf& leaf, std::uint32_t index, std::string& id,
                 std::uint64_t& hash, std::set<std::string>* expandTracks);

    // Whether an item of the tree has this id; asked before takeItems.
    bool namesItem(const std::string& id) const;

    // The tree, once.
    std::vector<ProjectTargetBrowserItem> takeItems();

  private:
    static constexpr std::uint32_t kNone = 0;

    // A branch (its ancestor) or a leaf (no ancestor; its place in the topology); the children
    // as a list of siblings.
    struct Node {
        const ProjectTargetBrowserAncestor* ancestor = nullptr;
        std::uint32_t leaf = 0;
        std::uint32_t firstChild = kNone;
        std::uint32_t lastChild = kNone;
        std::uint32_t nextSibling = kNone;
        std::uint32_t childCount = 0;
    };
    struct BranchKey {
        std::uint32_t parent = 0;
        std::string_view id;
        bool operator==(const BranchKey&) const = default;
    };
    struct BranchKeyHash {
        std::size_t operator()(const BranchKey& key) const;
    };

    std::uint32_t child(std::uint32_t parent, const ProjectTargetBrowserAncestor& ancestor,
                        std::set<std::string>* expandTracks);
    std::uint32_t append(std::uint32_t parent, Node node);
    std::vector<ProjectTargetBrowserItem> items(std::uint32_t parent);
    // The node of the leaf with that id, or kNone; its parent in `parent`.
    std::uint32_t leafNode(std::string_view id, std::uint32_t* parent) const;

    std::vector<Node> nodes_; // 0 stands for the list of roots
    std::unordered_map<BranchKey, std::uint32_t, BranchKeyHash> branches_;
    std::unordered_set<std::string_view> branchIds_;
    // Every leaf id met, and by its number the leaf's node (kNone until the leaf made it into
    // the tree) and that node's parent.
    StableIdIndex leafIds_;
    std::vector<std::uint32_t> leafNodes_;
    std::vector<std::uint32_t> leafParents_;
    // The previous leaf's ancestors and their nodes: neighbouring leaves mostly share them.
    std::vector<std::pair<const ProjectTargetBrowserAncestor*, std::uint32_t>> path_;
};

} // namespace tonvik
