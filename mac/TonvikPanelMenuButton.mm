#import "mac/TonvikPanelMenuButton.h"

#import "mac/DrawListPainter.h"
#import "mac/TonvikKeyViewLoop.h"

#include "mac/logic/ProductControlsLook.h"

using namespace tonvik::mac;

@implementation TonvikPanelMenuButton

- (instancetype)initWithFrame:(NSRect)frame {
    return [super initWithFrame:frame pullsDown:YES];
}

- (DrawList)drawList {
    NSString* title = [self numberOfItems] > 0 ? [self itemTitleAtIndex:0] : nil;
    return panelMenuButtonDrawList(drawRect([self bounds]), [[self cell] isHighlighted] == YES,
                                   utf8Text(title));
}

- (void)drawRect:(NSRect)dirtyRect {
    (void)dirtyRect;
    paintDrawList([self drawList]);
#if defined(GNUSTEP)
    // macOS rings the focused control around whatever it draws; GNUstep rings only what its own
    // cells draw.
    if ([[self window] firstResponder] == self) {
        [[NSColor keyboardFocusIndicatorColor] setStroke];
        NSBezierPath* ring = [NSBezierPath bezierPathWithRect:NSInsetRect([self bounds], 1, 1)];
        [ring setLineWidth:2];
        [ring stroke];
    }
#endif
}

- (BOOL)becomeFirstResponder {
    return redisplayedForFocus(self, [super becomeFirstResponder]);
}

- (BOOL)resignFirstResponder {
    return redisplayedForFocus(self, [super resignFirstResponder]);
}

- (void)mouseDown:(NSEvent*)event {
    [super mouseDown:event];
}

@end
