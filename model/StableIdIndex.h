#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace tonvik {

// A set of ids, each found by its hash and numbered in the order added. Open addressing in one
// array of eight-byte slots: a lookup of a big set touches one slot of a compact table, where a
// node-based map chases a pointer into the heap for every id. The ids are only viewed: their
// texts must stay where they are while the index holds them. Every hash handed in is hash(id);
// the table grows with what is added.
class StableIdIndex {
  public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    static std::uint64_t hash(std::string_view id);

    // Empties the index, with room for `capacity` ids before it grows.
    void reset(std::size_t capacity);

    std::size_t size() const { return ids_.size(); }

    // The id's number: the one it got when first added (false), or the next one (true).
    std::pair<std::uint32_t, bool> add(std::string_view id, std::uint64_t hash);

    // The id's number, or kNone.
    std::uint32_t find(std::string_view id, std::uint64_t hash) const;

    // Asks the processor to fetch the slot where a look-up of this hash starts: a caller that
    // knows the next ids ahead hides the wait for a table bigger than the caches.
    void prefetch(std::uint64_t hash) const;

  private:
    struct Slot {
        std::uint32_t tag = 0;       // the hash's upper half
        std::uint32_t place = kNone; // into ids_; kNone marks an empty slot
    };

    std::size_t slotOf(std::string_view id, std::uint64_t hash) const;
    void resize(std::size_t slotCount);

    std::vector<Slot> slots_; // a power of two, at least twice the ids
    std::vector<std::string_view> ids_;
};

} // namespace tonvik
