#pragma once

#import <AppKit/AppKit.h>

// GNUstep draws every bitmap in device RGB: the sRGB colour space is that one, and retagging
// a bitmap with it gives an autoreleased copy of the same samples.
@interface NSColorSpace (SRGB)
+ (NSColorSpace*)sRGBColorSpace;
@end

@interface NSBitmapImageRep (Retagging)
- (NSBitmapImageRep*)bitmapImageRepByRetaggingWithColorSpace:(NSColorSpace*)colorSpace;
@end
