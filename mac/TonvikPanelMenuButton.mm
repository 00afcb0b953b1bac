#import "mac/TonvikPanelMenuButton.h"

#import "mac/DrawListPainter.h"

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
}

- (void)mouseDown:(NSEvent*)event {
    [super mouseDown:event];
}

@end
