#pragma once

// The product surface's fonts in AppKit, and the measurer its placement works with.

#import "mac/TonvikAppKit.h"

#include "mac/logic/ProductPanelPlacement.h"

#include <string_view>

namespace tonvik::mac {

NSFont* productNSFont(const ProductFont& font);

// The size of a text in the font: on one line when wrapWidth is 0, else wrapped at it; a
// wrapped text is as wide as its widest word where that is wider than the wrap width.
ProductTextExtent productTextExtent(std::string_view text, const ProductFont& font,
                                    double wrapWidth);

} // namespace tonvik::mac
