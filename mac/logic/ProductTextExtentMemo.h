#pragma once

// The surface's text measures kept between refreshes: a text set in a font at a wrap width
// measures the same each time, and the placement asks the same few dozen of them at every
// refresh, many while it tries the sizes that fit.

#include "mac/logic/ProductPanelPlacement.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tonvik::mac {

class ProductTextExtentMemo {
  public:
    // Past this many measures kept, the memo starts over: texts that change at every refresh (a
    // level, a count) must not make it grow without end.
    static constexpr std::size_t kCapacity = 2048;

    explicit ProductTextExtentMemo(ProductTextMeasurer measure);

    // The measurer's answer, asked of it only the first time.
    ProductTextExtent operator()(std::string_view text, const ProductFont& font, double wrapWidth);
    // A measurer that answers through this memo, which must outlive it.
    ProductTextMeasurer measurer();

    std::size_t size() const { return known_.size(); }

  private:
    struct Key {
        std::string text;
        ProductFontStyle style;
        double size;
        double wrapWidth;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    ProductTextMeasurer measure_;
    std::unordered_map<Key, ProductTextExtent, KeyHash> known_;
};

} // namespace tonvik::mac
