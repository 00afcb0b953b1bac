// The open-addressing tables the browser builds its tree with, against plain maps, through
// enough entries that they grow from any starting room several times over.
#include "model/StableIdIndex.h"
#include "model/BranchIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

// A plain map's size just before an insert is the next free number, so ids must be numbered 0, 1,
// 2 in the order they first appear. An id added again returns its first number with added false.
TEST(StableIdIndex, NumbersAndFindsWhatAPlainMapDoesAsItGrows) {
    std::mt19937 random(46);
    StableIdIndex index;
    std::vector<std::string> ids;
    for (int i = 0; i < 3000; ++i) {
        ids.push_back("fx:{" + std::to_string(random() % 2000) + "}:" + std::to_string(i % 7));
    }
    for (const std::size_t room : {0u, 5u, 3000u}) {
        SCOPED_TRACE(room);
        // The same index serves all three rounds, so reset has to drop every entry; otherwise the
        // first id of the second round would come back as already added.
        index.reset(room);
        std::map<std::string, std::uint32_t> plain;
        for (const std::string& id : ids) {
            const auto [number, added] = index.add(id, StableIdIndex::hash(id));
            const auto [entry, plainAdded] =
                plain.try_emplace(id, static_cast<std::uint32_t>(plain.size()));
            ASSERT_EQ(added, plainAdded) << id;
            ASSERT_EQ(number, entry->second) << id;
        }
        EXPECT_EQ(index.size(), plain.size());
        for (const auto& [id, number] : plain) {
            EXPECT_EQ(index.find(id, StableIdIndex::hash(id)), number);
        }
        EXPECT_EQ(index.find("fx:{absent}", StableIdIndex::hash("fx:{absent}")),
                  StableIdIndex::kNone);
    }
}

// The map keeps the first node stored for a pair, so a repeated pair must hand back that node and
// not the current one.
TEST(BranchIndex, KeepsWhatAPlainMapKeepsAsItGrows) {
    std::mt19937 random(47);
    BranchIndex index;
    for (const std::size_t room : {0u, 3u, 4000u}) {
        SCOPED_TRACE(room);
        index.reset(room);
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> plain;
        for (std::uint32_t node = 1; node < 4000; ++node) {
            // Parents and ids both near zero and far from it, so that keys differ in either half.
            const std::uint32_t parent = random() % 3 == 0 ? random() : random() % 50;
            const std::uint32_t id = random() % 3 == 0 ? random() : random() % 50;
            const auto [held, made] = index.emplace(parent, id);
            const auto [entry, plainMade] = plain.try_emplace({parent, id}, node);
            ASSERT_EQ(made, plainMade);
            if (made) {
                EXPECT_EQ(held, BranchIndex::kNone);
                // held refers to the slot inside the index, so this assignment is what stores the
                // node.
                held = node;
            } else {
                ASSERT_EQ(held, entry->second);
            }
        }
        // Emplacing each pair once more finds entries that growth lost and that the draws above
        // never happened to repeat.
        for (const auto& [key, node] : plain) {
            const auto [held, made] = index.emplace(key.first, key.second);
            EXPECT_FALSE(made);
            EXPECT_EQ(held, node);
        }
    }
}

} // namespace
} // namespace tonvik
