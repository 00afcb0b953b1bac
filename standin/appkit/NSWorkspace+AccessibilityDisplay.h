#pragma once

#import <AppKit/AppKit.h>

// The system's display options. GNUstep has none: both answer NO until a test sets them.
@interface NSWorkspace (AccessibilityDisplay)
- (BOOL)accessibilityDisplayShouldReduceMotion;
- (BOOL)accessibilityDisplayShouldIncreaseContrast;
+ (void)setStandinReduceMotion:(BOOL)reduceMotion;
+ (void)setStandinIncreaseContrast:(BOOL)increaseContrast;
@end
