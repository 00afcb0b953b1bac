#pragma once

#import <AppKit/AppKit.h>

// The help text assistive software reads for a view, kept by the view's address like its label.
@interface NSView (AccessibilityHelp)
- (void)setAccessibilityHelp:(NSString*)help;
- (NSString*)accessibilityHelp;
@end
