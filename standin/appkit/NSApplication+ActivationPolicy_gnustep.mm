#import "standin/appkit/NSApplication+ActivationPolicy.h"

namespace {

NSApplicationActivationPolicy& currentPolicy() {
    static NSApplicationActivationPolicy policy = NSApplicationActivationPolicyRegular;
    return policy;
}

} // namespace

@implementation NSApplication (ActivationPolicy)

- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)policy {
    if (policy != NSApplicationActivationPolicyRegular &&
        policy != NSApplicationActivationPolicyAccessory &&
        policy != NSApplicationActivationPolicyProhibited) {
        return NO;
    }
    currentPolicy() = policy;
    return YES;
}

- (NSApplicationActivationPolicy)activationPolicy {
    return currentPolicy();
}

@end
