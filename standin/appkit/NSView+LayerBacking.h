#pragma once

#import <AppKit/AppKit.h>

// Whether a view asked to be layer-backed. GNUstep draws every view the same way: the flag is
// kept by the view's address and changes nothing on screen.
@interface NSView (LayerBacking)
- (void)setWantsLayer:(BOOL)wantsLayer;
- (BOOL)wantsLayer;
@end
