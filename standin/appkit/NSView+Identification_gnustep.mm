#import "standin/appkit/NSView+Identification.h"

#import "standin/appkit/AddressKey.h"

namespace {

NSString* const kIdentifier = @"identifier";
NSString* const kLabel = @"label";
NSString* const kRole = @"role";
NSString* const kElement = @"element";

NSMutableDictionary* valuesByView() {
    static NSMutableDictionary* values = [[NSMutableDictionary alloc] init];
    return values;
}

id valueOf(NSView* view, NSString* name) {
    return [[valuesByView() objectForKey:addressKey(view)] objectForKey:name];
}

// Setting nil removes the value; a view without values drops its entry.
void setValueOf(NSView* view, NSString* name, id value) {
    NSMutableDictionary* values = [valuesByView() objectForKey:addressKey(view)];
    if (values == nil && value == nil) {
        return;
    }
    if (values == nil) {
        values = [NSMutableDictionary dictionary];
        [valuesByView() setObject:values forKey:addressKey(view)];
    }
    if (value == nil) {
        [values removeObjectForKey:name];
    } else {
        [values setObject:value forKey:name];
    }
    if ([values count] == 0) {
        [valuesByView() removeObjectForKey:addressKey(view)];
    }
}

} // namespace

@implementation NSView (Identification)

- (NSString*)identifier {
    return valueOf(self, kIdentifier);
}

- (void)setIdentifier:(NSString*)identifier {
    setValueOf(self, kIdentifier, [[identifier copy] autorelease]);
}

- (NSString*)accessibilityLabel {
    return valueOf(self, kLabel);
}

- (void)setAccessibilityLabel:(NSString*)label {
    setValueOf(self, kLabel, [[label copy] autorelease]);
}

- (NSString*)accessibilityRole {
    return valueOf(self, kRole);
}

- (void)setAccessibilityRole:(NSString*)role {
    setValueOf(self, kRole, [[role copy] autorelease]);
}

- (BOOL)isAccessibilityElement {
    return [valueOf(self, kElement) boolValue];
}

- (void)setAccessibilityElement:(BOOL)element {
    setValueOf(self, kElement, element ? [NSNumber numberWithBool:YES] : nil);
}

@end
