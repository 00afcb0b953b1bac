#import "standin/appkit/NSBox+ReleasedColors.h"

#include <objc/runtime.h>

@implementation NSBox (ReleasedColors)

+ (void)load {
    Method original = class_getInstanceMethod(self, @selector(dealloc));
    Method releasing = class_getInstanceMethod(self, @selector(standinReleaseColorsAndDealloc));
    method_exchangeImplementations(original, releasing);
}

// After the exchange this name calls GNUstep's own dealloc.
- (void)standinReleaseColorsAndDealloc {
    [self setFillColor:nil];
    [self setBorderColor:nil];
    [self standinReleaseColorsAndDealloc];
}

@end
