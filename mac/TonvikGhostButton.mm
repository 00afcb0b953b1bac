#import "mac/TonvikGhostButton.h"

#import "mac/DrawListPainter.h"

#include "mac/logic/TargetRowDrawing.h"

using namespace tonvik::mac;

@implementation TonvikGhostButton

@synthesize ghostId = _ghostId;
@synthesize rowId = _rowId;

- (void)dealloc {
    [_ghostId release];
    [_rowId release];
    [self setIdentifier:nil];
    [self setAccessibilityLabel:nil];
    [super dealloc];
}

- (BOOL)hasGhost {
    return [_ghostId length] > 0;
}

- (NSView*)hitTest:(NSPoint)point {
    return [self hasGhost] ? nil : [super hitTest:point];
}

- (void)keyDown:(NSEvent*)event {
    if ([event keyCode] == 53) {
        [[self superview] keyDown:event];
        return;
    }
    [super keyDown:event];
}

- (DrawList)ghostDrawList {
    const GhostButtonLook look{drawRect([self bounds]), [self hasGhost] == YES,
                               static_cast<std::int32_t>([self tag]), [self visualActive] == YES,
                               [[self window] firstResponder] == self};
    return ghostButtonDrawList(look);
}

- (void)drawRect:(NSRect)dirty {
    (void)dirty;
    paintDrawList([self ghostDrawList]);
}

@end
