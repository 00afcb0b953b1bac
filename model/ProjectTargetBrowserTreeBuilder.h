#pragma once

#include "model/BranchIndex.h"
#include "model/ProjectTargetBrowserModel.h"
#include "model/ProjectTargetBrowserTopology.h"
#include "model/StableIdIndex.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {

// Builds the browser model's tree from a topology in time linear in its size, however many
// siblings a level has: each branch is found among its siblings through one index of (parent,
// id). A leaf's item holds only the leaf's place in the topology: its id and target stay with
// the caller. The topology and the ids must outlive the tree's build; the builder keeps its
// indexes from one build to the next, so a refresh of a big project does not fetch them
// afresh.
class ProjectTargetBrowserTreeBuilder {
  public:
    // Deeper ancestor chains than this are no project's tree but a faulty host's. Their leaves
    // are left out, which bounds the depth of every walk over the tree.
    static constexpr std::size_t kMaxAncestorDepth = 256;

    // Starts a new tree for up to leafCount leaves in `tree`, which keeps its storage.
    void reset(ProjectTargetBrowserTree& tree, std::size_t leafCount);

    // Places the topology's leaf at `index`, or leaves it out (false); on a first fill, new
    // track branches join `expandTracks`. `id` is the leaf's stable id and `hash` its
    // StableIdIndex::hash, both worked out here when the id is empty; the id must stay where it
    // is while the builder lives.
    bool addLeaf(const ProjectTargetBrowserLeaf& leaf, std::uint32_t index, std::string& id,
                 std::uint64_t& hash, std::set<std::string>* expandTracks);

    // A leaf of this hash comes soon: its look-up starts fetching now.
    void expectLeaf(std::uint64_t hash) const { leafIds_.prefetch(hash); }

    // Whether an item of the tree has this id.
    bool namesItem(const std::string& id) const;

  private:
    static constexpr std::uint32_t kNone = ProjectTargetBrowserItem::kNone;

    std::uint32_t child(std::uint32_t parent, const ProjectTargetBrowserAncestor& ancestor,
                        std::set<std::string>* expandTracks);
    std::uint32_t append(std::uint32_t parent, ProjectTargetBrowserItem item);
    std::uint32_t newBranch(std::uint32_t parent, const ProjectTargetBrowserAncestor& ancestor);

    ProjectTargetBrowserTree* tree_ = nullptr; // the tree of the build under way, from reset
    // Every ancestor id met (each names an item: a branch, or a leaf it led into), and the
    // branches by parent and the number of their id there.
    StableIdIndex ancestorIds_;
    BranchIndex branches_;
    // Every leaf id met, and by its number the leaf's node (kNone until the leaf made it into
    // the tree).
    StableIdIndex leafIds_;
    std::vector<std::uint32_t> leafNodes_;
    // The previous leaf's ancestors and their nodes: neighbouring leaves mostly share them.
    std::vector<std::pair<const ProjectTargetBrowserAncestor*, std::uint32_t>> path_;
};

} // namespace tonvik
