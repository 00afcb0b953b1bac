#pragma once

// Contrast read off a screenshot's pixels, as a reader meets it: the region's most common colour
// is what the text stands on, and its pixel farthest from that in luminance is the text at its
// darkest or lightest. The ratio is WCAG's, (L1 + 0.05) / (L2 + 0.05), from sRGB.

#import "tests/support/display/DisplayAppKit.h"

#include <array>
#include <cstdint>
#include <string>

namespace tonvik::mac::test {

using ScreenPixel = std::array<std::uint8_t, 3>;

struct TextContrast {
    double ratio = 0;
    ScreenPixel background{};
    ScreenPixel text{};
};

double relativeLuminance(const ScreenPixel& pixel);
double contrastRatio(const ScreenPixel& first, const ScreenPixel& second);

// The contrast inside the region (in the view's own coordinates) of the screenshot of that view
// written to the given PNG file (DisplayTest::screenshot). A region with one colour only has the
// ratio 1.
TextContrast screenshotTextContrast(const std::string& pngPath, NSView* view, NSRect region);

// "12.3:1 (text r,g,b on r,g,b)", for the failure messages and the log.
std::string describe(const TextContrast& contrast);

} // namespace tonvik::mac::test
