#import "standin/appkit/NSView+AccessibilityHelp.h"

#import "standin/appkit/AddressKey.h"

namespace {

NSMutableDictionary* helpByView() {
    static NSMutableDictionary* help = [[NSMutableDictionary alloc] init];
    return help;
}

} // namespace

@implementation NSView (AccessibilityHelp)

- (void)setAccessibilityHelp:(NSString*)help {
    if (help == nil) {
        [helpByView() removeObjectForKey:addressKey(self)];
    } else {
        [helpByView() setObject:[[help copy] autorelease] forKey:addressKey(self)];
    }
}

- (NSString*)accessibilityHelp {
    return [helpByView() objectForKey:addressKey(self)];
}

@end
