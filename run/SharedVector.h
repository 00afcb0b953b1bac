#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace tonvik {

// A list in a snapshot that every snapshot built from the same state shares, so a snapshot of a
// large run copies none of its items. Reads and compares as the items themselves.
template <typename T> class SharedVector {
  public:
    using Items = std::vector<T>;

    SharedVector() = default;
    explicit SharedVector(std::shared_ptr<const Items> items) : items_(std::move(items)) {}

    const Items& items() const { return items_ ? *items_ : none(); }
    bool empty() const { return items().empty(); }
    std::size_t size() const { return items().size(); }
    typename Items::const_iterator begin() const { return items().begin(); }
    typename Items::const_iterator end() const { return items().end(); }
    const T& operator[](std::size_t k) const { return items()[k]; }
    const T& at(std::size_t k) const { return items().at(k); }

    bool operator==(const SharedVector& other) const { return items() == other.items(); }
    bool operator==(const Items& other) const { return items() == other; }

  private:
    static const Items& none() {
        static const Items kNone;
        return kNone;
    }

    std::shared_ptr<const Items> items_;
};

} // namespace tonvik
