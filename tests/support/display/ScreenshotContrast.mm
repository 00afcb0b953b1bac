#import "tests/support/display/ScreenshotContrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace tonvik::mac::test {
namespace {

double linear(std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The region in the image's pixels, rows counted from the top, clipped to the image.
struct PixelBox {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};

PixelBox pixelBox(NSBitmapImageRep* image, NSView* view, NSRect region) {
    const NSRect bounds = [view bounds];
    const double scale = [image pixelsWide] / bounds.size.width;
    const double fromTop =
        [view isFlipped] ? NSMinY(region) - NSMinY(bounds) : NSMaxY(bounds) - NSMaxY(region);
    PixelBox box;
    box.left = std::max(0L, std::lround((NSMinX(region) - NSMinX(bounds)) * scale));
    box.top = std::max(0L, std::lround(fromTop * scale));
    box.right = std::min<long>([image pixelsWide], box.left + std::lround(NSWidth(region) * scale));
    box.bottom =
        std::min<long>([image pixelsHigh], box.top + std::lround(NSHeight(region) * scale));
    return box;
}

} // namespace

double relativeLuminance(const ScreenPixel& pixel) {
    return 0.2126 * linear(pixel[0]) + 0.7152 * linear(pixel[1]) + 0.0722 * linear(pixel[2]);
}

double contrastRatio(const ScreenPixel& first, const ScreenPixel& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TextContrast screenshotTextContrast(const std::string& pngPath, NSView* view, NSRect region) {
    NSData* file = [NSData dataWithContentsOfFile:[NSString stringWithUTF8String:pngPath.c_str()]];
    NSBitmapImageRep* image = file != nil ? [NSBitmapImageRep imageRepWithData:file] : nil;
    EXPECT_NE(image, nil) << pngPath;
    if (image == nil || [image bitsPerSample] != 8 || [image samplesPerPixel] < 3) {
        ADD_FAILURE() << pngPath << " is not an 8-bit RGB image";
        return {};
    }
    const PixelBox box = pixelBox(image, view, region);
    std::map<ScreenPixel, int> counts;
    for (long y = box.top; y < box.bottom; ++y) {
        for (long x = box.left; x < box.right; ++x) {
            NSUInteger samples[5] = {};
            [image getPixel:samples atX:x y:y];
            ++counts[{static_cast<std::uint8_t>(samples[0]), static_cast<std::uint8_t>(samples[1]),
                      static_cast<std::uint8_t>(samples[2])}];
        }
    }
    EXPECT_FALSE(counts.empty()) << "an empty region of " << pngPath;
    if (counts.empty()) {
        return {};
    }
    TextContrast contrast;
    contrast.background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    contrast.text = contrast.background;
    contrast.ratio = 1;
    for (const auto& [pixel, count] : counts) {
        const double ratio = contrastRatio(pixel, contrast.background);
        if (ratio > contrast.ratio) {
            contrast.ratio = ratio;
            contrast.text = pixel;
        }
    }
    return contrast;
}

std::string describe(const TextContrast& contrast) {
    char text[96];
    std::snprintf(text, sizeof text, "%.2f:1 (text %d,%d,%d on %d,%d,%d)", contrast.ratio,
                  contrast.text[0], contrast.text[1], contrast.text[2], contrast.background[0],
                  contrast.background[1], contrast.background[2]);
    return text;
}

} // namespace tonvik::mac::test
