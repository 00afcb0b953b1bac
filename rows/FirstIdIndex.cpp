/*
 * Fills and probes the id table by linear probing; reset must run before the first insert, while
 * find also accepts a table that has no slots yet.
 */
#include "rows/FirstIdIndex.h"

#include <functional>

namespace tonvik {

void FirstIdIndex::reset(std::size_t count) {
    // The capacity stays a power of two because slotFor masks with size - 1: a count of 3 gives 8
    // slots, 0 gives 1.
    std::size_t capacity = 1;
    while (capacity < 2 * count) {
        capacity *= 2;
    }
    slots_.assign(capacity, Slot{});
}

bool FirstIdIndex::insert(std::string_view id, std::size_t position) {
    Slot& slot = slots_[slotFor(id)];
    if (slot.position != empty) {
        return false;
    }
    slot = {id, position};
    return true;
}

std::optional<std::size_t> FirstIdIndex::find(std::string_view id) const {
    if (slots_.empty()) {
        return std::nullopt;
    }
    const Slot& slot = slots_[slotFor(id)];
    if (slot.position == empty) {
        return std::nullopt;
    }
    return slot.position;
}

std::size_t FirstIdIndex::slotFor(std::string_view id) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = std::hash<std::string_view>{}(id)&mask;
    while (slots_[i].position != empty && slots_[i].id != id) {
        i = (i + 1) & mask;
    }
    return i;
}

} // namespace tonvik
