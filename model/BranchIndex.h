#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tonvik {

// The branches of a tree, each found by its parent's node and its id's number. Open addressing
// in one array, so that finding a branch among ten thousand siblings neither hashes a text nor
// chases a pointer; the table grows with what is added and keeps its storage when reset.
class BranchIndex {
  public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    // Empties the index, with room for `capacity` branches before it grows.
    void reset(std::size_t capacity);

    // The node held for (parent, id): the one stored before (false), or kNone for the caller to
    // set (true). The reference holds until the next emplace.
    std::pair<std::uint32_t&, bool> emplace(std::uint32_t parent, std::uint32_t id);

  private:
    static constexpr std::uint64_t kEmpty = UINT64_MAX;

    struct Slot {
        std::uint64_t key = kEmpty; // the parent in the upper half, the id in the lower
        std::uint32_t node = kNone;
    };

    std::size_t slotOf(std::uint64_t key) const;
    void resize(std::size_t slotCount);

    std::vector<Slot> slots_; // a power of two, at least twice the branches
    std::size_t count_ = 0;
    int shift_ = 64; // 64 minus the table's bits
};

} // namespace tonvik
