#pragma once

// How wide AppKit sets a text in the system font, for the fitting rules of mac/logic.

#import "mac/TonvikAppKit.h"
#import "mac/TonvikStrings.h"

#include "mac/logic/TextFit.h"

#include <string>

namespace tonvik::mac {

inline NSFont* systemFont(double pointSize, bool bold) {
    return bold ? [NSFont boldSystemFontOfSize:pointSize] : [NSFont systemFontOfSize:pointSize];
}

// The width of a text on one line in the system font of that size.
inline double systemTextWidth(const std::string& text, double pointSize, bool bold = false) {
    NSDictionary* attributes = [NSDictionary dictionaryWithObject:systemFont(pointSize, bold)
                                                           forKey:NSFontAttributeName];
    return static_cast<double>([ns(text) sizeWithAttributes:attributes].width);
}

inline TextWidthMeasurer systemFontMeasurer(bool bold = false) {
    return [bold](const std::string& text, double pointSize) {
        return systemTextWidth(text, pointSize, bold);
    };
}

} // namespace tonvik::mac
