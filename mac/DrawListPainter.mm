#import "mac/DrawListPainter.h"

#include "mac/logic/ProductAssets.h"

#include <variant>

namespace tonvik::mac {

namespace {

NSBezierPath* pathOf(const DrawShape& shape) {
    switch (shape.kind) {
    case DrawShapeKind::rectangle:
        return [NSBezierPath bezierPathWithRect:nsRect(shape.rect)];
    case DrawShapeKind::roundedRectangle:
        return [NSBezierPath bezierPathWithRoundedRect:nsRect(shape.rect)
                                               xRadius:shape.radius
                                               yRadius:shape.radius];
    case DrawShapeKind::oval:
        return [NSBezierPath bezierPathWithOvalInRect:nsRect(shape.rect)];
    case DrawShapeKind::polyline:
        break;
    }
    NSBezierPath* path = [NSBezierPath bezierPath];
    for (std::size_t index = 0; index < shape.points.size(); ++index) {
        const NSPoint point = NSMakePoint(shape.points[index].x, shape.points[index].y);
        if (index == 0) {
            [path moveToPoint:point];
        } else {
            [path lineToPoint:point];
        }
    }
    return path;
}

NSTextAlignment nsAlignment(DrawTextAlignment alignment) {
    switch (alignment) {
    case DrawTextAlignment::left:
        return NSTextAlignmentLeft;
    case DrawTextAlignment::center:
        return NSTextAlignmentCenter;
    case DrawTextAlignment::right:
        return NSTextAlignmentRight;
    case DrawTextAlignment::natural:
        break;
    }
    return NSTextAlignmentNatural;
}

// The text cut at its tail, with an ellipsis, until it fits the width. Done here rather than
// by the line break mode, which GNUstep does not truncate with.
NSString* fittedText(NSString* text, NSDictionary* attributes, CGFloat width) {
    if ([text sizeWithAttributes:attributes].width <= width) {
        return text;
    }
    NSString* ellipsis = ns("\u2026");
    NSString* kept = text;
    while ([kept length] > 0) {
        const NSRange last = [kept rangeOfComposedCharacterSequenceAtIndex:[kept length] - 1];
        kept = [kept substringToIndex:last.location];
        NSString* candidate = [kept stringByAppendingString:ellipsis];
        if ([candidate sizeWithAttributes:attributes].width <= width) {
            return candidate;
        }
    }
    return ellipsis;
}

void paint(const DrawFill& fill) {
    [nsColor(fill.color) set];
    [pathOf(fill.shape) fill];
}

void paint(const DrawStroke& stroke) {
    NSBezierPath* path = pathOf(stroke.shape);
    [path setLineWidth:stroke.width];
    if (!stroke.dash.empty()) {
        std::vector<CGFloat> pattern(stroke.dash.begin(), stroke.dash.end());
        [path setLineDash:pattern.data() count:static_cast<NSInteger>(pattern.size()) phase:0];
    }
    [nsColor(stroke.color) set];
    [path stroke];
}

void paint(const DrawClip& clip) {
    [pathOf(clip.shape) addClip];
}

void paint(const DrawText& text) {
    NSFont* font = nsFont(text.font);
    NSMutableParagraphStyle* paragraph = [[[NSMutableParagraphStyle alloc] init] autorelease];
    [paragraph setAlignment:nsAlignment(text.alignment)];
    [paragraph
        setLineBreakMode:text.truncateTail ? NSLineBreakByTruncatingTail : NSLineBreakByClipping];
    NSMutableDictionary* attributes = [NSMutableDictionary dictionary];
    [attributes setObject:font forKey:NSFontAttributeName];
    [attributes setObject:nsColor(text.color) forKey:NSForegroundColorAttributeName];
    [attributes setObject:paragraph forKey:NSParagraphStyleAttributeName];
    if (text.kerning != 0) {
        [attributes setObject:[NSNumber numberWithDouble:text.kerning] forKey:NSKernAttributeName];
    }
    NSRect rect = nsRect(text.rect);
    if (text.centerVertically) {
        const CGFloat lineHeight = [font defaultLineHeightForFont];
        rect.origin.y += (rect.size.height - lineHeight) / 2;
        rect.size.height = lineHeight;
    }
    NSString* shown = ns(text.text);
    if (text.truncateTail) {
        shown = fittedText(shown, attributes, rect.size.width);
    }
    [shown drawInRect:rect withAttributes:attributes];
}

void paint(const DrawImage& image) {
    [productLogoImage() drawInRect:nsRect(image.rect)
                          fromRect:NSZeroRect
                         operation:NSCompositingOperationSourceOver
                          fraction:image.opacity
                    respectFlipped:YES
                             hints:nil];
}

} // namespace

void paintDrawList(const DrawList& list) {
    [NSGraphicsContext saveGraphicsState];
    for (const DrawCommand& command : list.commands()) {
        std::visit([](const auto& drawn) { paint(drawn); }, command);
    }
    [NSGraphicsContext restoreGraphicsState];
}

NSColor* nsColor(const DrawColor& color) {
    return [NSColor colorWithSRGBRed:color.red green:color.green blue:color.blue alpha:color.alpha];
}

NSFont* nsFont(const DrawFont& font) {
    NSFont* chosen = nil;
    if (!font.name.empty()) {
        chosen = [NSFont fontWithName:ns(font.name) size:font.size];
    }
    if (chosen == nil) {
        const NSFontWeight weight = font.weight == DrawFontWeight::heavy  ? NSFontWeightHeavy
                                    : font.weight == DrawFontWeight::bold ? NSFontWeightBold
                                                                          : NSFontWeightRegular;
        chosen = [NSFont systemFontOfSize:font.size weight:weight];
    }
    if (font.italic) {
        chosen = [[NSFontManager sharedFontManager] convertFont:chosen
                                                    toHaveTrait:NSItalicFontMask];
    }
    return chosen;
}

NSRect nsRect(const DrawRect& rect) {
    return NSMakeRect(rect.x, rect.y, rect.width, rect.height);
}

DrawRect drawRect(NSRect rect) {
    return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

DrawColor drawColor(NSColor* color) {
#if defined(GNUSTEP)
    // GNUstep keeps one RGB space: its sRGB colours are calibrated ones.
    NSColor* rgb = [color colorUsingColorSpaceName:NSCalibratedRGBColorSpace];
#else
    NSColor* rgb = [color colorUsingColorSpace:[NSColorSpace sRGBColorSpace]];
#endif
    return {[rgb redComponent], [rgb greenComponent], [rgb blueComponent], [rgb alphaComponent]};
}

DrawFont drawFont(NSFont* font) {
    return {.name = utf8Text([font fontName]), .size = [font pointSize]};
}

DrawTextAlignment drawAlignment(NSTextAlignment alignment) {
    switch (alignment) {
    case NSTextAlignmentLeft:
        return DrawTextAlignment::left;
    case NSTextAlignmentCenter:
        return DrawTextAlignment::center;
    case NSTextAlignmentRight:
        return DrawTextAlignment::right;
    default:
        return DrawTextAlignment::natural;
    }
}

NSImage* productLogoImage() {
    static NSImage* logo = [] {
        const std::span<const unsigned char> png = productLogoPng();
        NSData* data = [NSData dataWithBytes:png.data() length:png.size()];
        return [[NSImage alloc] initWithData:data];
    }();
    return logo;
}

} // namespace tonvik::mac
