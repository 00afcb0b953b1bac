// The browser's tree on topologies no hand-written case covers: random ones against the plain
// level-by-level build, and ancestor chains a faulty host might hand over.
#include "model/ProjectTargetBrowserModel.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tonvik {
namespace {

// A row of the whole tree: what the model lists once every branch is expanded.
struct Row {
    std::string id;
    std::string label;
    std::int32_t depth = 0;
    bool isTarget = false;

    // Compares all four fields, so comparing two row lists also checks their order, depth and
    // labels.
    bool operator==(const Row&) const = default;
};

// The plain build: every ancestor looked up among the items of its level, one by one.
struct PlainItem {
    std::string id;
    std::string label;
    bool isTarget = false;
    std::vector<PlainItem> children;
};

// Works in two phases: each accepted leaf is hung under its chain in nested levels, then the
// levels are flattened depth first, parent before children. Siblings therefore stand in the order
// of their first appearance among the leaves.
std::vector<Row> plainTree(const ProjectTargetBrowserTopology& topology) {
    std::vector<PlainItem> roots;
    std::set<std::string> used;
    for (const ProjectTargetBrowserLeaf& leaf : topology.leaves) {
        const TargetIdentity& identity = leaf.target.identity;
        // The first part present decides the test: an FX parameter by its chain location, then a
        // send by both of its track ids, and otherwise the target's own track id.
        const bool complete =
            identity.fxParameter ? identity.fxParameter->chainLocation == kTrackFxChain
            : identity.send
                ? !identity.send->trackGuid.empty() && !identity.send->destinationTrackGuid.empty()
                : identity.trackGuid && !identity.trackGuid->empty();
        // The insert comes last so that a refused leaf doesn't claim its id. A repeated id is
        // dropped here, before its ancestors are walked, so it adds no branches either.
        if (!canCaptureTarget(identity) || !complete ||
            !used.insert(stableTargetId(identity)).second) {
            continue;
        }
        // Points at the list the next item goes into. Growing that list moves only its own items,
        // and the walk never returns to an outer list, so the pointer stays valid.
        std::vector<PlainItem>* level = &roots;
        bool malformed = false;
        for (const ProjectTargetBrowserAncestor& ancestor : leaf.ancestors) {
            // Drops the leaf but keeps the branches already made for it: a chain of "track:A" and
            // then an empty id still leaves track:A in the tree. The leaf's own id also stays
            // claimed.
            if (ancestor.id.empty() || ancestor.label.empty()) {
                malformed = true;
                break;
            }
            // Looks only at the current level, so the same id under another parent makes a
            // separate branch. A branch keeps the label of the leaf that first created it.
            auto found = std::find_if(level->begin(), level->end(), [&](const PlainItem& item) {
                return item.id == ancestor.id;
            });
            if (found == level->end()) {
                level->push_back({ancestor.id, ancestor.label, false, {}});
                // The push may have moved the items and made the old iterator invalid, so it is
                // taken again from the end.
                found = std::prev(level->end());
            }
            level = &found->children;
        }
        if (!malformed) {
            const CapturedTarget& target = leaf.target;
            level->push_back(
                {stableTargetId(identity),
                 target.controlName.empty() ? target.controlDetail : target.controlName,
                 true,
                 {}});
        }
    }
    std::vector<Row> rows;
    // A lambda cannot name itself, so it receives itself as an argument in order to recurse.
    const auto flatten = [&](const auto& self, const std::vector<PlainItem>& items,
                             std::int32_t depth) -> void {
        for (const PlainItem& item : items) {
            rows.push_back({item.id, item.label, depth, item.isTarget});
            if (!item.isTarget) {
                self(self, item.children, depth + 1);
            }
        }
    };
    flatten(flatten, roots, 0);
    return rows;
}

// Expanding a branch can bring up collapsed branches below it, so passes repeat until one finds
// nothing to expand. The loop ends only if setExpanded takes effect on every branch row. The model
// is left fully expanded, which the marks test relies on.
std::vector<Row> wholeTree(ProjectTargetBrowserModel& model) {
    for (bool expandedMore = true; expandedMore;) {
        expandedMore = false;
        for (const ProjectTargetBrowserVisibleItem& row : model.visibleItems()) {
            if (!row.isTarget && !row.expanded) {
                model.setExpanded(row.id, true);
                expandedMore = true;
            }
        }
    }
    std::vector<Row> rows;
    for (const ProjectTargetBrowserVisibleItem& row : model.visibleItems()) {
        rows.push_back({row.id, row.label, row.depth, row.isTarget});
    }
    return rows;
}

// Few names, so that ids repeat: under other parents, as leaves, empty now and then.
ProjectTargetBrowserTopology randomTopology(std::mt19937& random) {
    // Draws from 0 to count - 1, so count must be at least 1.
    const auto pick = [&](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    // The number of entries must match the pick(7) that indexes them below.
    const std::vector<std::string> branchIds{"track:A", "track:B", "fx:1", "fx:2",
                                             "sends",   "",        "1:A"};
    ProjectTargetBrowserTopology topology;
    // At least one leaf, because the tests take random() % leaves.size().
    const int leaves = 1 + pick(60);
    for (int i = 0; i < leaves; ++i) {
        ProjectTargetBrowserLeaf leaf;
        // Zero to three ancestors; with none, the leaf sits at the root.
        for (int depth = pick(4); depth > 0; --depth) {
            const std::string id = branchIds[static_cast<std::size_t>(pick(7))];
            // The label follows from the id except for one in ten, which is empty and makes the
            // chain malformed.
            leaf.ancestors.push_back({id, pick(10) == 0 ? "" : "label " + id, pick(3)});
        }
        const std::string track = pick(2) == 0 ? "A" : "B";
        // The four cases can draw only 23 different combinations of arguments (3 + 12 + 4 + 4), so
        // a topology of 60 leaves repeats at least 37 times and duplicate handling is exercised.
        switch (pick(4)) {
        case 0:
            leaf.target.identity =
                fixture::trackIdentity(TargetKind::trackVolume, pick(8) == 0 ? "" : track);
            break;
        case 1:
            leaf.target.identity = fixture::fxIdentity(TargetKind::fxParameter, track, "F", 0,
                                                       pick(3), pick(6) == 0 ? 1 : 0);
            break;
        case 2:
            leaf.target.identity =
                fixture::sendIdentity(TargetKind::sendPan, track, pick(5) == 0 ? "" : "B", 0);
            break;
        default:
            leaf.target.identity =
                fixture::fxIdentity(TargetKind::fxWet, track, pick(4) == 0 ? "" : "F", -1, -1);
        }
        // The leaf number makes the text differ between leaves, so keeping the wrong one of two
        // duplicates shows up as a wrong label. An empty name brings in the detail instead.
        leaf.target.controlName = pick(3) == 0 ? "" : "control " + std::to_string(i);
        leaf.target.controlDetail = "detail " + std::to_string(i);
        topology.leaves.push_back(std::move(leaf));
    }
    return topology;
}

TEST(ProjectTargetBrowserTree, BuildsWhatThePlainLevelByLevelBuildBuilds) {
    std::mt19937 random(16);
    for (int round = 0; round < 300; ++round) {
        const ProjectTargetBrowserTopology topology = randomTopology(random);
        // A new model each round, so nothing carries over here; the next test covers that.
        ProjectTargetBrowserModel model;
        model.refresh(topology, {});
        ASSERT_EQ(wholeTree(model), plainTree(topology)) << "round " << round;
    }
}

// One model through a run of refreshes, each topology mostly the last one with a few leaves
// renamed, moved or replaced: what a later refresh keeps from the last one never shows.
TEST(ProjectTargetBrowserTree, ALaterRefreshBuildsWhatAFreshOneBuilds) {
    std::mt19937 random(46);
    ProjectTargetBrowserModel model;
    ProjectTargetBrowserTopology topology = randomTopology(random);
    for (int round = 0; round < 200; ++round) {
        model.refresh(topology, {});
        ASSERT_EQ(wholeTree(model), plainTree(topology)) << "round " << round;
        ProjectTargetBrowserModel freshModel;
        freshModel.refresh(topology, {});
        // Goes through the leaves the tree leaves out as well: both models must give the same
        // answer for those ids too.
        for (const ProjectTargetBrowserLeaf& leaf : topology.leaves) {
            const std::string id = stableTargetId(leaf.target.identity);
            EXPECT_EQ(model.target(id), freshModel.target(id)) << "round " << round;
        }
        const ProjectTargetBrowserTopology fresh = randomTopology(random);
        // Rounds 19, 39 and so on replace everything. The other rounds edit in place and keep the
        // number of leaves.
        if (round % 20 == 19) {
            topology = fresh; // another size
            continue;
        }
        for (std::size_t i = 0; i < topology.leaves.size(); ++i) {
            // Three values of eight change something, so about five leaves in eight are not edited
            // on their own turn.
            switch (random() % 8) {
            case 0:
                topology.leaves[i].target.controlName += " renamed";
                break;
            case 1:
                // Changes the order of rows, and which of two leaves with the same id comes first.
                std::swap(topology.leaves[i], topology.leaves[random() % topology.leaves.size()]);
                break;
            case 2:
                topology.leaves[i] = fresh.leaves[random() % fresh.leaves.size()];
                break;
            default:
                break;
            }
        }
    }
}

// The selection marks of every leaf against a plain search of the list, the first target of an
// id deciding, through refreshes that keep some leaves' ids and work out others afresh.
TEST(ProjectTargetBrowserTree, MarksWhatAPlainSearchOfTheListFinds) {
    std::mt19937 random(47);
    ProjectTargetBrowserModel model;
    ProjectTargetBrowserTopology topology = randomTopology(random);
    for (int round = 0; round < 200; ++round) {
        AdjustTargetList list;
        // Up to eleven targets drawn with repeats, so one id can be listed both hidden and shown,
        // and the first entry has to decide.
        for (int i = static_cast<int>(random() % 12); i > 0; --i) {
            CapturedTarget target = topology.leaves[random() % topology.leaves.size()].target;
            target.hidden = random() % 3 == 0;
            list.targets.push_back(target);
        }
        model.refresh(topology, list);
        // Called only to expand every branch, so that the loop below sees every target row; the
        // returned rows are not needed.
        wholeTree(model);
        for (const ProjectTargetBrowserVisibleItem& row : model.visibleItems()) {
            if (!row.isTarget) {
                continue;
            }
            const auto first = std::find_if(
                list.targets.begin(), list.targets.end(),
                [&](const CapturedTarget& t) { return stableTargetId(t.identity) == row.id; });
            const bool listed = first != list.targets.end();
            EXPECT_EQ(row.selected, listed && !first->hidden) << "round " << round;
            EXPECT_EQ(row.selectedHidden, listed && first->hidden) << "round " << round;
            EXPECT_EQ(row.selectedCount, row.selected ? 1 : 0) << "round " << round;
        }
        const ProjectTargetBrowserTopology fresh = randomTopology(random);
        // About a quarter of the leaves are replaced, and the others go into the next refresh as
        // they were.
        for (ProjectTargetBrowserLeaf& leaf : topology.leaves) {
            if (random() % 4 == 0) {
                leaf = fresh.leaves[random() % fresh.leaves.size()];
            }
        }
    }
}

TEST(ProjectTargetBrowserTree, LeavesOutAChainDeeperThanAnyProjectAndSurvivesIt) {
    const auto chain = [](std::size_t depth, std::string track) {
        ProjectTargetBrowserLeaf leaf;
        for (std::size_t i = 0; i < depth; ++i) {
            // Both chains use the same ids from "branch:0" on, so branches left behind by the deep
            // one would add to the row count below.
            leaf.ancestors.push_back({"branch:" + std::to_string(i), "Branch", 1});
        }
        leaf.target.identity = fixture::trackIdentity(TargetKind::trackVolume, std::move(track));
        leaf.target.stableId = stableTargetId(leaf.target.identity);
        leaf.target.controlName = "Volume";
        return leaf;
    };
    ProjectTargetBrowserModel model;
    model.refresh({{chain(100000, "deep"), chain(256, "A")}}, {});
    const std::string deep =
        stableTargetId(fixture::trackIdentity(TargetKind::trackVolume, "deep"));
    // The leaf is missing from the lookup by id as well, not just from the rows.
    EXPECT_EQ(model.target(deep), std::nullopt);
    const std::vector<Row> rows = wholeTree(model);
    // 256 branches at depths 0 to 255 plus the target at depth 256 make 257 rows, so the deep
    // chain added none.
    ASSERT_EQ(rows.size(), 257u) << "the chain at the bound is kept whole";
    EXPECT_EQ(rows.back().depth, 256);
    EXPECT_TRUE(rows.back().isTarget);
}

} // namespace
} // namespace tonvik
