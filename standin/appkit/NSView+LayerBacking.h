#pragma once

#import <AppKit/AppKit.h>

#import "standin/appkit/QuartzCoreLayers.h"

// Whether a view asked to be layer-backed, and its layer. GNUstep draws every view the same
// way: the flag and the layer are kept by the view's address and change nothing on screen.
@interface NSView (LayerBacking)
- (void)setWantsLayer:(BOOL)wantsLayer;
- (BOOL)wantsLayer;
// Nil while the view wants no layer; the layer is dropped when the view stops wanting one.
- (CALayer*)layer;
@end
