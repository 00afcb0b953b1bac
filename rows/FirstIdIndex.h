#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace tonvik {

// Where the first item with each id stands in a list, for the layout's look-ups of a row's
// previous geometry and of a pill's previous lane. An open-addressing table that keeps its
// storage when it is filled again, so a refresh does not allocate for it. The ids are viewed,
// not copied: they must outlive the index's use.
class FirstIdIndex {
  public:
    // Empties the index and sizes it for up to `count` ids.
    void reset(std::size_t count);
    // Keeps the position of the first insert of an id; whether this was the first.
    bool insert(std::string_view id, std::size_t position);
    std::optional<std::size_t> find(std::string_view id) const;

  private:
    static constexpr std::size_t empty = std::numeric_limits<std::size_t>::max();

    struct Slot {
        std::string_view id;
        std::size_t position = empty;
    };

    // The slot that holds the id, or the empty one where it would go. At most half the slots
    // are used, so the probe always ends.
    std::size_t slotFor(std::string_view id) const;

    std::vector<Slot> slots_;
};

} // namespace tonvik
