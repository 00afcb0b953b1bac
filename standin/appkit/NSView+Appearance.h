#pragma once

#import <AppKit/AppKit.h>

// A view's appearance, kept as a window's is (NSWindow+Appearance.h).
@interface NSView (Appearance)
- (NSAppearance*)appearance;
- (void)setAppearance:(NSAppearance*)appearance;
@end
