#include "model/BranchIndex.h"

namespace tonvik {

namespace {

int bitsOf(std::size_t slotCount) {
    int bits = 0;
    while ((std::size_t{1} << bits) < slotCount) {
        ++bits;
    }
    return bits;
}

} // namespace

void BranchIndex::reset(std::size_t capacity) {
    std::size_t slots = 16;
    while (slots < 2 * capacity) {
        slots *= 2;
    }
    slots_.assign(slots, Slot{});
    shift_ = 64 - bitsOf(slots);
    count_ = 0;
}

// The slot that holds the key, or the empty one where it belongs; the key's upper bits after
// a multiplication by the golden ratio spread neighbouring parents over the table.
std::size_t BranchIndex::slotOf(std::uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t index = (key * 0x9e3779b97f4a7c15u) >> shift_;; index = (index + 1) & mask) {
        if (slots_[index].key == kEmpty || slots_[index].key == key) {
            return index;
        }
    }
}

void BranchIndex::resize(std::size_t slotCount) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slotCount, Slot{});
    shift_ = 64 - bitsOf(slotCount);
    for (const Slot& slot : old) {
        if (slot.key != kEmpty) {
            slots_[slotOf(slot.key)] = slot;
        }
    }
}

std::pair<std::uint32_t&, bool> BranchIndex::emplace(std::uint32_t parent, std::uint32_t id) {
    if (2 * (count_ + 1) > slots_.size()) {
        resize(slots_.empty() ? 16 : 2 * slots_.size());
    }
    const std::uint64_t key = (std::uint64_t{parent} << 32) | id;
    Slot& slot = slots_[slotOf(key)];
    if (slot.key == key) {
        return {slot.node, false};
    }
    slot.key = key;
    ++count_;
    return {slot.node, true};
}

} // namespace tonvik
