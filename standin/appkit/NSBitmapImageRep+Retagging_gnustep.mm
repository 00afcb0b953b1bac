#import "standin/appkit/NSBitmapImageRep+Retagging.h"

@implementation NSColorSpace (SRGB)

+ (NSColorSpace*)sRGBColorSpace {
    return [NSColorSpace deviceRGBColorSpace];
}

@end

@implementation NSBitmapImageRep (Retagging)

- (NSBitmapImageRep*)bitmapImageRepByRetaggingWithColorSpace:(NSColorSpace*)colorSpace {
    NSString* own = [self colorSpaceName];
    const BOOL rgb = [own isEqualToString:NSDeviceRGBColorSpace] ||
                     [own isEqualToString:NSCalibratedRGBColorSpace];
    if ([colorSpace colorSpaceModel] != NSRGBColorSpaceModel || !rgb) {
        return nil;
    }
    return [[self copy] autorelease];
}

@end
