#import "standin/appkit/NSStackView.h"

#include <algorithm>
#include <cmath>

namespace {

// A wrapping label is as wide as its stack less this.
constexpr CGFloat kWrappingLabelMargin = 56;

BOOL isWrappingLabel(NSView* view) {
    if (![view isKindOfClass:[NSTextField class]]) {
        return NO;
    }
    NSTextField* field = static_cast<NSTextField*>(view);
    return ![field isEditable] && [[field cell] wraps];
}

// The height the label's text needs at that width, one line at least (an empty label keeps its
// line, as AppKit's does). The cell draws inside a two-point inset on each side.
CGFloat wrappedHeight(NSTextField* label, CGFloat width) {
    NSFont* font = [label font] != nil ? [label font] : [NSFont systemFontOfSize:0];
    const CGFloat line = [font defaultLineHeightForFont];
    NSString* text = [label stringValue];
    if ([text length] == 0) {
        return std::ceil(line + 4);
    }
    NSDictionary* attributes = [NSDictionary dictionaryWithObject:font forKey:NSFontAttributeName];
    const NSRect needed =
        [text boundingRectWithSize:NSMakeSize(std::max<CGFloat>(1, width - 4), 1e7)
                           options:NSStringDrawingUsesLineFragmentOrigin
                        attributes:attributes];
    return std::ceil(std::max(line, needed.size.height) + 4);
}

// A view's size in a stack; labelWidth < 0 when wrapping labels take no width of the stack.
NSSize arrangedSize(NSView* view, CGFloat labelWidth) {
    if ([view isKindOfClass:[NSStackView class]]) {
        return [static_cast<NSStackView*>(view) fittingSize];
    }
    if (labelWidth >= 0 && isWrappingLabel(view)) {
        return NSMakeSize(labelWidth, wrappedHeight(static_cast<NSTextField*>(view), labelWidth));
    }
    if ([view isKindOfClass:[NSControl class]] && [static_cast<NSControl*>(view) cell] != nil) {
        const NSSize cell = [[static_cast<NSControl*>(view) cell] cellSize];
        // As on AppKit, an editable field's width comes from its frame, never from the text
        // typed into it: a long path scrolls inside the field.
        if ([view isKindOfClass:[NSTextField class]] &&
            [static_cast<NSTextField*>(view) isEditable]) {
            return NSMakeSize([view frame].size.width, std::ceil(cell.height));
        }
        return NSMakeSize(std::ceil(std::max([view frame].size.width, cell.width)),
                          std::ceil(cell.height));
    }
    return [view frame].size;
}

// Where a view of that extent starts across the stack: at the start, the end or the middle of
// the room, by the alignment.
CGFloat crossOffset(NSLayoutAttribute alignment, BOOL vertical, CGFloat room, CGFloat extent) {
    const BOOL atStart =
        vertical ? (alignment == NSLayoutAttributeLeading || alignment == NSLayoutAttributeLeft)
                 : alignment == NSLayoutAttributeTop;
    const BOOL atEnd =
        vertical ? (alignment == NSLayoutAttributeTrailing || alignment == NSLayoutAttributeRight)
                 : alignment == NSLayoutAttributeBottom;
    if (atStart) {
        return 0;
    }
    return atEnd ? room - extent : std::floor((room - extent) / 2);
}

} // namespace

@interface TonvikStackView ()
- (void)arrangedViewsChanged;
@end

@implementation TonvikStackView

+ (instancetype)stackViewWithViews:(NSArray*)views {
    NSStackView* stack = [[[self alloc] initWithFrame:NSZeroRect] autorelease];
    for (NSView* view in views) {
        [stack addArrangedSubview:view];
    }
    return stack;
}

- (id)initWithFrame:(NSRect)frame {
    if ((self = [super initWithFrame:frame])) {
        _arrangedSubviews = [[NSMutableArray alloc] init];
        _orientation = NSUserInterfaceLayoutOrientationHorizontal;
        _alignment = NSLayoutAttributeCenterY;
        _spacing = 8;
        _edgeInsets = NSEdgeInsetsZero;
    }
    return self;
}

- (void)dealloc {
    // The subviews go after the list: their removal finds no arranged view left to drop.
    NSMutableArray* arranged = _arrangedSubviews;
    _arrangedSubviews = nil;
    [arranged release];
    [super dealloc];
}

- (BOOL)isFlipped {
    return YES;
}

- (NSUserInterfaceLayoutOrientation)orientation {
    return _orientation;
}

- (void)setOrientation:(NSUserInterfaceLayoutOrientation)orientation {
    _orientation = orientation;
    [self arrangedViewsChanged];
}

- (NSLayoutAttribute)alignment {
    return _alignment;
}

- (void)setAlignment:(NSLayoutAttribute)alignment {
    _alignment = alignment;
    [self arrangedViewsChanged];
}

- (CGFloat)spacing {
    return _spacing;
}

- (void)setSpacing:(CGFloat)spacing {
    _spacing = spacing;
    [self arrangedViewsChanged];
}

- (NSEdgeInsets)edgeInsets {
    return _edgeInsets;
}

- (void)setEdgeInsets:(NSEdgeInsets)edgeInsets {
    _edgeInsets = edgeInsets;
    [self arrangedViewsChanged];
}

- (NSArray*)arrangedSubviews {
    return [[_arrangedSubviews copy] autorelease];
}

- (void)addArrangedSubview:(NSView*)view {
    [self insertArrangedSubview:view atIndex:static_cast<NSInteger>([_arrangedSubviews count])];
}

- (void)insertArrangedSubview:(NSView*)view atIndex:(NSInteger)index {
    if (view == nil) {
        return;
    }
    [view retain];
    [_arrangedSubviews removeObjectIdenticalTo:view];
    [_arrangedSubviews insertObject:view atIndex:static_cast<NSUInteger>(index)];
    if ([view superview] != self) {
        [self addSubview:view];
    }
    [view release];
    [self arrangedViewsChanged];
}

- (void)removeArrangedSubview:(NSView*)view {
    if (_arrangedSubviews == nil ||
        [_arrangedSubviews indexOfObjectIdenticalTo:view] == NSNotFound) {
        return;
    }
    [_arrangedSubviews removeObjectIdenticalTo:view];
    [self arrangedViewsChanged];
}

- (void)willRemoveSubview:(NSView*)subview {
    [super willRemoveSubview:subview];
    [self removeArrangedSubview:subview];
}

// GNUstep resizes a view by its autoresizing mask through setFrame:, not setFrameSize:.
- (void)setFrame:(NSRect)frame {
    [super setFrame:frame];
    [self layoutArrangedSubviews];
}

- (void)setFrameSize:(NSSize)size {
    [super setFrameSize:size];
    [self layoutArrangedSubviews];
}

// The width a wrapping label takes here, or -1 in a horizontal stack.
- (CGFloat)labelWidth {
    if (_orientation != NSUserInterfaceLayoutOrientationVertical) {
        return -1;
    }
    return std::max<CGFloat>(0, [self frame].size.width - kWrappingLabelMargin);
}

- (NSSize)fittingSize {
    const BOOL vertical = _orientation == NSUserInterfaceLayoutOrientationVertical;
    CGFloat along = 0;
    CGFloat across = 0;
    for (NSView* view in _arrangedSubviews) {
        const NSSize size = arrangedSize(view, [self labelWidth]);
        along += vertical ? size.height : size.width;
        across = std::max(across, vertical ? size.width : size.height);
    }
    if ([_arrangedSubviews count] > 1) {
        along += _spacing * static_cast<CGFloat>([_arrangedSubviews count] - 1);
    }
    const CGFloat horizontal = _edgeInsets.left + _edgeInsets.right;
    const CGFloat verticalInsets = _edgeInsets.top + _edgeInsets.bottom;
    return vertical ? NSMakeSize(across + horizontal, along + verticalInsets)
                    : NSMakeSize(along + horizontal, across + verticalInsets);
}

- (void)layoutArrangedSubviews {
    if (_layingOut) {
        return;
    }
    _layingOut = YES;
    const BOOL vertical = _orientation == NSUserInterfaceLayoutOrientationVertical;
    const NSSize bounds = [self bounds].size;
    const CGFloat room = vertical ? bounds.width - _edgeInsets.left - _edgeInsets.right
                                  : bounds.height - _edgeInsets.top - _edgeInsets.bottom;
    CGFloat along = vertical ? _edgeInsets.top : _edgeInsets.left;
    for (NSView* view in _arrangedSubviews) {
        const NSSize size = arrangedSize(view, [self labelWidth]);
        const CGFloat extent = vertical ? size.width : size.height;
        const CGFloat cross = crossOffset(_alignment, vertical, room, extent);
        const NSRect frame =
            vertical ? NSMakeRect(_edgeInsets.left + cross, along, size.width, size.height)
                     : NSMakeRect(along, _edgeInsets.top + cross, size.width, size.height);
        if (!NSEqualRects(frame, [view frame])) {
            [view setFrame:frame];
            [view setNeedsDisplay:YES];
        }
        along += (vertical ? size.height : size.width) + _spacing;
    }
    _layingOut = NO;
}

// Lays out here and, as this stack's fitting size may have changed, in the stack holding it.
- (void)arrangedViewsChanged {
    [self layoutArrangedSubviews];
    [self setNeedsDisplay:YES];
    if ([[self superview] isKindOfClass:[NSStackView class]]) {
        [static_cast<NSStackView*>([self superview]) arrangedViewsChanged];
    }
}

- (void)displayRectIgnoringOpacity:(NSRect)rect inContext:(NSGraphicsContext*)context {
    [self layoutArrangedSubviews];
    [super displayRectIgnoringOpacity:rect inContext:context];
}

@end
