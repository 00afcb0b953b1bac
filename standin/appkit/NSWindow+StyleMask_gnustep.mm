#import "standin/appkit/NSWindow+StyleMask.h"

#import <GNUstepGUI/GSDisplayServer.h>

@implementation NSWindow (StyleMask)

- (void)setStyleMask:(NSUInteger)styleMask {
    _styleMask = styleMask;
    if ([self windowNumber] > 0) {
        [GSServerForWindow(self)
            stylewindow:static_cast<unsigned int>(styleMask):static_cast<int>([self windowNumber])];
    }
}

@end
