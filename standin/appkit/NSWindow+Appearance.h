#pragma once

#import <AppKit/AppKit.h>

// A window's appearance. GNUstep draws one look whatever the name, so the window only keeps
// the appearance it was given, for the views and the tests to read back.
@interface NSWindow (Appearance)
- (NSAppearance*)appearance;
- (void)setAppearance:(NSAppearance*)appearance;
@end
