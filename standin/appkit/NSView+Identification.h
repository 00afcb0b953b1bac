#pragma once

#import <AppKit/AppKit.h>

// A view's identifier and its accessibility label, role and element flag, which GNUstep's
// views lack. The values are kept by the view's address: a view that sets any of them sets
// them all back to nil (and the element flag to NO) before it goes.
@interface NSView (Identification)
- (NSString*)identifier;
- (void)setIdentifier:(NSString*)identifier;
- (NSString*)accessibilityLabel;
- (void)setAccessibilityLabel:(NSString*)label;
- (NSString*)accessibilityRole;
- (void)setAccessibilityRole:(NSString*)role;
- (BOOL)isAccessibilityElement;
- (void)setAccessibilityElement:(BOOL)element;
@end
