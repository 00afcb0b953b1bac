#import "standin/appkit/TonvikTransientPopover.h"

#import "standin/appkit/NSView+Appearance.h"

#include <algorithm>

// A borderless panel that can hold the keyboard, as a popover's window does, and closes its
// popover on Escape, as AppKit's does.
@interface TonvikPopoverPanel : NSPanel {
    NSPopover* _popover; // not retained: the popover closes its panel before it ends
}
- (void)setPopover:(NSPopover*)popover;
@end

@implementation TonvikPopoverPanel

- (BOOL)canBecomeKeyWindow {
    return YES;
}

- (void)setPopover:(NSPopover*)popover {
    _popover = popover;
}

- (BOOL)performKeyEquivalent:(NSEvent*)event {
    const NSEventModifierFlags held =
        NSShiftKeyMask | NSControlKeyMask | NSAlternateKeyMask | NSCommandKeyMask;
    if ([event type] == NSKeyDown && [event keyCode] == 53 && ([event modifierFlags] & held) == 0 &&
        _popover != nil) {
        [_popover performClose:self];
        return YES;
    }
    return [super performKeyEquivalent:event];
}

@end

namespace {

// Where a popover of that extent starts along one axis beside the anchor's span: past its high
// end when preferred, else before its low end; on the other side when the screen has no room
// on the preferred one and has it there.
double besideAnchor(double low, double high, double extent, bool preferHigh, double screenLow,
                    double screenHigh) {
    const double after = high;
    const double before = low - extent;
    const bool roomAfter = after + extent <= screenHigh;
    const bool roomBefore = before >= screenLow;
    if (preferHigh) {
        return roomAfter || !roomBefore ? after : before;
    }
    return roomBefore || !roomAfter ? before : after;
}

double within(double origin, double extent, double screenLow, double screenHigh) {
    return std::clamp(origin, screenLow, std::max(screenLow, screenHigh - extent));
}

// The frame of a popover of that size beside the rectangle (screen coordinates), centred on it
// along the edge.
NSRect popoverFrame(NSRect anchor, NSSize size, NSRectEdge edge, NSRect screen) {
    NSRect frame;
    frame.size = size;
    if (edge == NSMinYEdge || edge == NSMaxYEdge) {
        frame.origin.x = NSMidX(anchor) - size.width / 2;
        frame.origin.y = besideAnchor(NSMinY(anchor), NSMaxY(anchor), size.height,
                                      edge == NSMaxYEdge, NSMinY(screen), NSMaxY(screen));
    } else {
        frame.origin.y = NSMidY(anchor) - size.height / 2;
        frame.origin.x = besideAnchor(NSMinX(anchor), NSMaxX(anchor), size.width,
                                      edge == NSMaxXEdge, NSMinX(screen), NSMaxX(screen));
    }
    frame.origin.x = within(frame.origin.x, size.width, NSMinX(screen), NSMaxX(screen));
    frame.origin.y = within(frame.origin.y, size.height, NSMinY(screen), NSMaxY(screen));
    return frame;
}

// The edge of the rectangle in the view's own terms, given as a point of the screen: a flipped
// view's maximum y is its bottom on the screen.
NSRectEdge screenEdge(NSView* view, NSRectEdge edge) {
    if ([view isFlipped] && (edge == NSMinYEdge || edge == NSMaxYEdge)) {
        return edge == NSMinYEdge ? NSMaxYEdge : NSMinYEdge;
    }
    return edge;
}

} // namespace

@implementation TonvikTransientPopover

- (void)dealloc {
    [self close];
    // GNUstep's popover keeps its view controller past its own end.
    [self setContentViewController:nil];
    [super dealloc];
}

// GNUstep's setter (gui 0.32) loads the controller's view from a nib named after it, and raises
// for a controller that has its view already and no nib, as ours: the controller is kept here.
- (void)setContentViewController:(NSViewController*)controller {
    [controller retain];
    [_contentViewController release];
    _contentViewController = controller;
}

- (BOOL)isShown {
    return _panel != nil;
}

- (NSWindow*)shownWindow {
    return _panel;
}

- (void)showRelativeToRect:(NSRect)positioningRect
                    ofView:(NSView*)positioningView
             preferredEdge:(NSRectEdge)preferredEdge {
    NSView* content = [[self contentViewController] view];
    NSWindow* owner = [positioningView window];
    if (content == nil || owner == nil) {
        return;
    }
    [self setPositioningRect:positioningRect];
    NSSize size = [self contentSize];
    if (size.width <= 0 || size.height <= 0) {
        size = [content frame].size;
    }
    const NSRect inWindow = [positioningView convertRect:positioningRect toView:nil];
    const NSRect anchor = [owner convertRectToScreen:inWindow];
    NSScreen* screen = [owner screen] != nil ? [owner screen] : [NSScreen mainScreen];
    const NSRect frame = popoverFrame(anchor, size, screenEdge(positioningView, preferredEdge),
                                      [screen visibleFrame]);
    if (_panel == nil) {
        _panel = [[TonvikPopoverPanel alloc] initWithContentRect:frame
                                                       styleMask:NSBorderlessWindowMask
                                                         backing:NSBackingStoreBuffered
                                                           defer:NO];
        [_panel setReleasedWhenClosed:NO];
        [static_cast<TonvikPopoverPanel*>(_panel) setPopover:self];
        [_panel setLevel:std::max<NSInteger>([owner level], NSFloatingWindowLevel)];
        [[NSNotificationCenter defaultCenter] addObserver:self
                                                 selector:@selector(panelDidResignKey:)
                                                     name:NSWindowDidResignKeyNotification
                                                   object:_panel];
    } else {
        [_panel setFrame:frame display:NO];
    }
    [content setFrame:NSMakeRect(0, 0, size.width, size.height)];
    [_panel setContentView:content];
    // The dark popover's background, as AppKit draws it behind the content of a dark view.
    const BOOL dark = [[[content appearance] name] isEqualToString:NSAppearanceNameDarkAqua];
    [_panel setBackgroundColor:dark ? [NSColor colorWithCalibratedRed:0.18431
                                                                green:0.20784
                                                                 blue:0.23529
                                                                alpha:1]
                                    : [NSColor windowBackgroundColor]];
    [_panel makeKeyAndOrderFront:nil];
}

- (void)panelDidResignKey:(NSNotification*)notification {
    (void)notification;
    // The window that takes key status is known on the next turn of the run loop.
    [NSObject cancelPreviousPerformRequestsWithTarget:self
                                             selector:@selector(closeIfLeft)
                                               object:nil];
    [self performSelector:@selector(closeIfLeft) withObject:nil afterDelay:0];
}

- (void)closeIfLeft {
    if (_panel == nil || [self behavior] != NSPopoverBehaviorTransient) {
        return;
    }
    if ([_panel isKeyWindow] || [NSApp modalWindow] != nil) {
        return;
    }
    [self close];
}

- (void)close {
    if (_panel == nil) {
        return;
    }
    [NSObject cancelPreviousPerformRequestsWithTarget:self
                                             selector:@selector(closeIfLeft)
                                               object:nil];
    [[NSNotificationCenter defaultCenter] removeObserver:self
                                                    name:NSWindowDidResignKeyNotification
                                                  object:_panel];
    NSPanel* panel = _panel;
    _panel = nil;
    [static_cast<TonvikPopoverPanel*>(panel) setPopover:nil];
    [panel orderOut:nil];
    // The content view stays with its view controller for the next show.
    NSView* content = [[self contentViewController] view];
    [content retain];
    [content removeFromSuperview];
    [content autorelease];
    [panel release];
}

- (void)performClose:(id)sender {
    (void)sender;
    [self close];
}

@end
