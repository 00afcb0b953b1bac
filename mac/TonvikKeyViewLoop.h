#pragma once

// The key-view loop of a window's content: Tab moves the keyboard focus through every shown
// control under a root view that can take the keyboard, in reading order, and from the last
// back to the first; Shift-Tab goes the other way. A view holding such controls (a scroll
// view, the rows view) is read in place as one block. Hidden and disabled controls are skipped
// as AppKit skips them. The loop is worked out again when what is shown may have changed: the
// panel at each Tab, a sheet when it shows other controls.

#import "mac/TonvikAppKit.h"

@interface TonvikKeyViewLoop : NSObject {
    NSArray* _views;   // retained, so that no link outlives the control it leads to
    NSArray* _entries; // retained: the root and the views that take the keyboard themselves
}

// Links the controls under the root; the root and every view around them that takes the
// keyboard itself lead into the loop at their place.
- (instancetype)initWithRoot:(NSView*)root;
// The linked controls in order.
- (NSArray*)views;
// Whether the root's shown controls are still these, in this order, and linked as the loop
// linked them (the window may have linked them its own way since).
- (BOOL)isCurrentForRoot:(NSView*)root;
// Clears every link the loop made; its owner calls it before it drops the loop.
- (void)unwire;
@end

// For a self-drawn control's becomeFirstResponder and resignFirstResponder: marks it for display
// (its focus ring) when the focus moved; answers whether it moved.
inline BOOL redisplayedForFocus(NSView* control, BOOL moved) {
    if (moved) {
        [control setNeedsDisplay:YES];
    }
    return moved;
}

// Replaces *loop (retained, or nil) by a loop for the root, unless the root's controls are still
// those of *loop.
void refreshKeyViewLoop(TonvikKeyViewLoop** loop, NSView* root);
// Unlinks and releases *loop, if any, and leaves nil.
void dropKeyViewLoop(TonvikKeyViewLoop** loop);
