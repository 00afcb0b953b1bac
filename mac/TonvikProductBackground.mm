#import "mac/TonvikProductBackground.h"

#import "mac/DrawListPainter.h"

#include "mac/logic/ProductControlsLook.h"

@implementation TonvikProductBackground

- (BOOL)isOpaque {
    return YES;
}

- (void)drawRect:(NSRect)dirtyRect {
    tonvik::mac::paintDrawList(
        tonvik::mac::productBackgroundDrawList(tonvik::mac::drawRect(dirtyRect)));
}

@end
