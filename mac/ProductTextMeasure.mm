#import "mac/ProductTextMeasure.h"

#import "mac/TonvikStrings.h"

#include <algorithm>
#include <cmath>

namespace tonvik::mac {

NSFont* productNSFont(const ProductFont& font) {
    switch (font.style) {
    case ProductFontStyle::bold:
        return [NSFont boldSystemFontOfSize:font.size];
    case ProductFontStyle::semibold:
    case ProductFontStyle::monospacedDigitSemibold:
        return [NSFont systemFontOfSize:font.size weight:NSFontWeightSemibold];
    case ProductFontStyle::system:
        break;
    }
    return [NSFont systemFontOfSize:font.size];
}

ProductTextExtent productTextExtent(std::string_view text, const ProductFont& font,
                                    double wrapWidth) {
    NSDictionary* attributes = [NSDictionary dictionaryWithObject:productNSFont(font)
                                                           forKey:NSFontAttributeName];
    NSString* string = ns(text);
    if (wrapWidth <= 0) {
        const NSSize size = [string sizeWithAttributes:attributes];
        return {size.width, size.height};
    }
    const NSRect bounds = [string boundingRectWithSize:NSMakeSize(wrapWidth, CGFLOAT_MAX)
                                               options:NSStringDrawingUsesLineFragmentOrigin
                                            attributes:attributes];
    // A word wider than the wrap width is broken inside: the width says so.
    double widest = NSWidth(bounds);
    for (NSString* word in
         [string componentsSeparatedByCharactersInSet:[NSCharacterSet
                                                          whitespaceAndNewlineCharacterSet]]) {
        widest = std::max(widest, static_cast<double>([word sizeWithAttributes:attributes].width));
    }
    return {std::ceil(widest), std::ceil(NSHeight(bounds))};
}

} // namespace tonvik::mac
