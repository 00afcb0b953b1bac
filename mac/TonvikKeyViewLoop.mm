#import "mac/TonvikKeyViewLoop.h"

#import "mac/TonvikNativeButton.h"

#include "mac/logic/KeyViewOrder.h"

#include <vector>

namespace {

// A control Tab stops at while it is shown and enabled.
bool takesKeyboard(NSView* view) {
    if ([view isKindOfClass:[TonvikNativeButton class]]) {
        return ![static_cast<TonvikNativeButton*>(view) mouseOnly];
    }
    if ([view isKindOfClass:[NSTextField class]]) {
        NSTextField* field = static_cast<NSTextField*>(view);
        return [field isEditable] || [field isSelectable];
    }
    return [view isKindOfClass:[NSButton class]] || [view isKindOfClass:[NSSlider class]];
}

// Texts and scroll bars are read with the mouse or by the controls around them.
bool holdsNoControls(NSView* view) {
    return [view isKindOfClass:[NSText class]] || [view isKindOfClass:[NSScroller class]];
}

// A view that leads into the loop at the control of that index.
NSArray* entry(NSView* view, NSUInteger next) {
    return [NSArray arrayWithObjects:view, [NSNumber numberWithUnsignedInteger:next], nil];
}

tonvik::mac::KeyViewFrame frameFromTop(NSView* view, NSView* container) {
    const NSRect frame = [view frame];
    const double top =
        [container isFlipped] ? NSMinY(frame) : NSHeight([container bounds]) - NSMaxY(frame);
    return {NSMinX(frame), top, NSWidth(frame), NSHeight(frame)};
}

// The shown controls under the container in reading order; views that take the keyboard
// themselves around them go to entries with the index of the first control after them.
void collect(NSView* container, NSMutableArray* views, NSMutableArray* entries) {
    NSMutableArray* shown = [NSMutableArray array];
    std::vector<tonvik::mac::KeyViewFrame> frames;
    for (NSView* subview in [container subviews]) {
        if (![subview isHidden] && !holdsNoControls(subview)) {
            [shown addObject:subview];
            frames.push_back(frameFromTop(subview, container));
        }
    }
    for (const std::size_t index : tonvik::mac::keyViewReadingOrder(frames)) {
        NSView* view = [shown objectAtIndex:index];
        if (takesKeyboard(view)) {
            [views addObject:view];
            continue;
        }
        // A clip view answers for its document, which is an entry of its own.
        if ([view acceptsFirstResponder] && ![view isKindOfClass:[NSClipView class]]) {
            [entries addObject:entry(view, [views count])];
        }
        collect(view, views, entries);
    }
}

} // namespace

@implementation TonvikKeyViewLoop

- (instancetype)initWithRoot:(NSView*)root {
    if ((self = [super init])) {
        NSMutableArray* views = [NSMutableArray array];
        NSMutableArray* entries = [NSMutableArray arrayWithObject:entry(root, 0)];
        collect(root, views, entries);
        _views = [views copy];
        _entries = [entries copy];
        [self link];
    }
    return self;
}

- (void)dealloc {
    [_views release];
    [_entries release];
    [super dealloc];
}

- (NSArray*)views {
    return _views;
}

// The control an entry leads to.
- (NSView*)targetOf:(NSArray*)entry {
    const NSUInteger next = [[entry objectAtIndex:1] unsignedIntegerValue];
    return [_views objectAtIndex:next % [_views count]];
}

- (NSView*)followerOf:(NSUInteger)index {
    return [_views objectAtIndex:(index + 1) % [_views count]];
}

- (void)link {
    if ([_views count] == 0) {
        return;
    }
    // The entries first, so that each control's previous key view is its neighbour in the loop,
    // and Shift-Tab from the first control leads to the last.
    for (NSArray* entry in _entries) {
        [[entry objectAtIndex:0] setNextKeyView:[self targetOf:entry]];
    }
    for (NSUInteger index = 0; index < [_views count]; ++index) {
        [[_views objectAtIndex:index] setNextKeyView:[self followerOf:index]];
    }
}

- (BOOL)linksHold {
    if ([_views count] == 0) {
        return YES;
    }
    for (NSArray* entry in _entries) {
        if ([[entry objectAtIndex:0] nextKeyView] != [self targetOf:entry]) {
            return NO;
        }
    }
    for (NSUInteger index = 0; index < [_views count]; ++index) {
        if ([[_views objectAtIndex:index] nextKeyView] != [self followerOf:index]) {
            return NO;
        }
    }
    return YES;
}

- (BOOL)isCurrentForRoot:(NSView*)root {
    NSMutableArray* views = [NSMutableArray array];
    NSMutableArray* entries = [NSMutableArray arrayWithObject:entry(root, 0)];
    collect(root, views, entries);
    return [views isEqualToArray:_views] && [entries isEqualToArray:_entries] && [self linksHold];
}

- (void)unwire {
    for (NSArray* entry in _entries) {
        [[entry objectAtIndex:0] setNextKeyView:nil];
    }
    for (NSView* view in _views) {
        [view setNextKeyView:nil];
    }
}

@end

void refreshKeyViewLoop(TonvikKeyViewLoop** loop, NSView* root) {
    if (*loop != nil && [*loop isCurrentForRoot:root]) {
        return;
    }
    dropKeyViewLoop(loop);
    *loop = [[TonvikKeyViewLoop alloc] initWithRoot:root];
}

void dropKeyViewLoop(TonvikKeyViewLoop** loop) {
    [*loop unwire];
    [*loop release];
    *loop = nil;
}
