#import "mac/TonvikFlashWindow.h"

@implementation TonvikFlashWindow

- (BOOL)canBecomeKeyWindow {
    return NO;
}

- (BOOL)canBecomeMainWindow {
    return NO;
}

@end
