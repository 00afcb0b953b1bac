/*
 * Answers text measures from a hash map and calls measure_ only when the key is not in it. The
 * callable from measurer() goes through the same map, so direct and wrapped calls share their
 * entries.
 */
#include "mac/logic/ProductTextExtentMemo.h"

#include <functional>
#include <utility>

namespace tonvik::mac {

ProductTextExtentMemo::ProductTextExtentMemo(ProductTextMeasurer measure)
    : measure_(std::move(measure)) {}

std::size_t ProductTextExtentMemo::KeyHash::operator()(const Key& key) const {
    std::size_t hash = std::hash<std::string>{}(key.text);
    for (const std::size_t part :
         {std::hash<int>{}(static_cast<int>(key.style)), std::hash<double>{}(key.size),
          std::hash<double>{}(key.wrapWidth)}) {
        // The shifted hash makes the order of the parts count, so swapping size and wrapWidth
        // generally gives another value.
        hash ^= part + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    }
    return hash;
}

ProductTextExtent ProductTextExtentMemo::operator()(std::string_view text, const ProductFont& font,
                                                    double wrapWidth) {
    Key key{std::string(text), font.style, font.size, wrapWidth};
    const auto found = known_.find(key);
    if (found != known_.end()) {
        return found->second;
    }
    const ProductTextExtent extent = measure_(text, font, wrapWidth);
    // Clearing before the insert keeps the map at 2048 entries at most, the new one included.
    if (known_.size() >= kCapacity) {
        known_.clear();
    }
    known_.emplace(std::move(key), extent);
    return extent;
}

ProductTextMeasurer ProductTextExtentMemo::measurer() {
    return [this](std::string_view text, const ProductFont& font, double wrapWidth) {
        return (*this)(text, font, wrapWidth);
    };
}

} // namespace tonvik::mac
