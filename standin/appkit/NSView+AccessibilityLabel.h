#pragma once

#import <AppKit/AppKit.h>

// The label assistive software reads for a view. Kept by the view's address: a view that
// takes the address of a gone one sets its own label before anything reads it.
@interface NSView (AccessibilityLabel)
- (void)setAccessibilityLabel:(NSString*)label;
- (NSString*)accessibilityLabel;
@end
