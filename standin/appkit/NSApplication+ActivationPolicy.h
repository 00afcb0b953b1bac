#pragma once

#import <AppKit/AppKit.h>

// The application's activation policy (NSApplicationActivationPolicyRegular: Dock icon and menu
// bar). GNUstep's applications always show their menu; the policy is kept and answered back.
@interface NSApplication (ActivationPolicy)
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)policy;
- (NSApplicationActivationPolicy)activationPolicy;
@end
