#import "standin/appkit/NSAppearance+AutoreleasedNamed.h"

#include <objc/runtime.h>

@implementation NSAppearance (AutoreleasedNamed)

+ (void)load {
    Method original = class_getClassMethod(self, @selector(appearanceNamed:));
    Method autoreleased = class_getClassMethod(self, @selector(standinAutoreleasedNamed:));
    method_exchangeImplementations(original, autoreleased);
}

// After the exchange this name calls GNUstep's own appearanceNamed:.
+ (NSAppearance*)standinAutoreleasedNamed:(NSString*)name {
    return [[self standinAutoreleasedNamed:name] autorelease];
}

@end
