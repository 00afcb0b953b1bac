#import "standin/appkit/NSWindow+Appearance.h"

#import "standin/appkit/AddressKey.h"

namespace {

// Appearances by window address. A window keeps its entry until it is given nil; one made
// later at the address of a window gone would read its appearance, which draws nothing
// different here.
NSMutableDictionary* appearances() {
    static NSMutableDictionary* byWindow = [[NSMutableDictionary alloc] init];
    return byWindow;
}

} // namespace

@implementation NSWindow (Appearance)

- (NSAppearance*)appearance {
    return [appearances() objectForKey:addressKey(self)];
}

- (void)setAppearance:(NSAppearance*)appearance {
    if (appearance == nil) {
        [appearances() removeObjectForKey:addressKey(self)];
    } else {
        [appearances() setObject:appearance forKey:addressKey(self)];
    }
}

@end
