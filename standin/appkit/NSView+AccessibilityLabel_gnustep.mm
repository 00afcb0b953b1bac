#import "standin/appkit/NSView+AccessibilityLabel.h"

#import "standin/appkit/AddressKey.h"

namespace {

NSMutableDictionary* labelsByView() {
    static NSMutableDictionary* labels = [[NSMutableDictionary alloc] init];
    return labels;
}

} // namespace

@implementation NSView (AccessibilityLabel)

- (void)setAccessibilityLabel:(NSString*)label {
    if (label == nil) {
        [labelsByView() removeObjectForKey:addressKey(self)];
    } else {
        [labelsByView() setObject:[[label copy] autorelease] forKey:addressKey(self)];
    }
}

- (NSString*)accessibilityLabel {
    return [labelsByView() objectForKey:addressKey(self)];
}

@end
