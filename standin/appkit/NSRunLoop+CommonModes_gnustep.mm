#import "standin/appkit/NSRunLoop+CommonModes.h"

#include <objc/runtime.h>

@implementation NSRunLoop (CommonModes)

+ (void)load {
    Method original = class_getInstanceMethod(self, @selector(addTimer:forMode:));
    Method common = class_getInstanceMethod(self, @selector(standinAddTimer:forMode:));
    method_exchangeImplementations(original, common);
}

// After the exchange this name calls GNUstep's own implementation.
- (void)standinAddTimer:(NSTimer*)timer forMode:(NSString*)mode {
    if (![mode isEqualToString:NSRunLoopCommonModes]) {
        [self standinAddTimer:timer forMode:mode];
        return;
    }
    for (NSString *each in [NSArray arrayWithObjects:NSDefaultRunLoopMode, NSModalPanelRunLoopMode,
                                                     NSEventTrackingRunLoopMode, nil]) {
        [self standinAddTimer:timer forMode:each];
    }
}

@end
