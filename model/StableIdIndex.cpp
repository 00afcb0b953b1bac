/*
 * A hash table with linear probing over viewed ids, kept at most half full. The hash's low bits
 * choose the starting slot and its upper half is the tag that spares most text comparisons. A slot
 * holds the id's number, which is its position in the list of ids.
 */
#include "model/StableIdIndex.h"

#include <functional>

namespace tonvik {

std::uint64_t StableIdIndex::hash(std::string_view id) {
    return std::hash<std::string_view>()(id);
}

void StableIdIndex::reset(std::size_t capacity) {
    std::size_t slots = 16;
    // Room for 9 ids asks for 18 slots and so gets 32.
    while (slots < 2 * capacity) {
        slots *= 2;
    }
    slots_.assign(slots, Slot{});
    ids_.clear();
    ids_.reserve(capacity);
}

// The slot that holds the id, or the empty one where it belongs.
std::size_t StableIdIndex::slotOf(std::string_view id, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    // Ends because a table at most half full has an empty slot; the table must not have zero
    // slots.
    for (std::size_t index = hash & mask;; index = (index + 1) & mask) {
        const Slot& slot = slots_[index];
        if (slot.place == kNone || (slot.tag == tag && ids_[slot.place] == id)) {
            return index;
        }
    }
}

// Every id placed again in a table of slotCount slots.
void StableIdIndex::resize(std::size_t slotCount) {
    slots_.assign(slotCount, Slot{});
    const std::size_t mask = slotCount - 1;
    for (std::size_t place = 0; place < ids_.size(); ++place) {
        const std::uint64_t h = hash(ids_[place]);
        std::size_t index = h & mask;
        // The ids are distinct, so the first empty slot will do without comparing texts.
        while (slots_[index].place != kNone) {
            index = (index + 1) & mask;
        }
        slots_[index] = {static_cast<std::uint32_t>(h >> 32), static_cast<std::uint32_t>(place)};
    }
}

std::pair<std::uint32_t, bool> StableIdIndex::add(std::string_view id, std::uint64_t hash) {
    // Grown before the slot is looked up, since growing moves every slot. Sixteen slots take 8
    // ids; the ninth makes 18 > 16 and doubles them.
    if (2 * (ids_.size() + 1) > slots_.size()) {
        resize(slots_.empty() ? 16 : 2 * slots_.size());
    }
    Slot& slot = slots_[slotOf(id, hash)];
    if (slot.place != kNone) {
        return {slot.place, false};
    }
    slot = {static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(ids_.size())};
    ids_.push_back(id);
    return {slot.place, true};
}

std::uint32_t StableIdIndex::find(std::string_view id, std::uint64_t hash) const {
    if (slots_.empty()) {
        return kNone;
    }
    return slots_[slotOf(id, hash)].place;
}

void StableIdIndex::prefetch(std::uint64_t hash) const {
    if (!slots_.empty()) {
        __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }
}

} // namespace tonvik
