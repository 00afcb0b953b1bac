#pragma once

#import <AppKit/AppKit.h>

// A window's style mask changed after it was made. GNUstep reads the mask (styleMask) but has
// no setter: this one keeps the new mask and hands it to the window server, which passes the
// resize ability on to the window manager.
@interface NSWindow (StyleMask)
- (void)setStyleMask:(NSUInteger)styleMask;
@end
