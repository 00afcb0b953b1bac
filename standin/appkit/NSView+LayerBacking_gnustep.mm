#import "standin/appkit/NSView+LayerBacking.h"

#import "standin/appkit/AddressKey.h"

namespace {

// Each layer-backed view's layer, by the view's address.
NSMutableDictionary* viewLayers() {
    static NSMutableDictionary* layers = [[NSMutableDictionary alloc] init];
    return layers;
}

} // namespace

@implementation NSView (LayerBacking)

- (void)setWantsLayer:(BOOL)wantsLayer {
    if (!wantsLayer) {
        [viewLayers() removeObjectForKey:addressKey(self)];
    } else if (![self wantsLayer]) {
        [viewLayers() setObject:[CALayer layer] forKey:addressKey(self)];
    }
}

- (BOOL)wantsLayer {
    return [viewLayers() objectForKey:addressKey(self)] != nil;
}

- (CALayer*)layer {
    return [viewLayers() objectForKey:addressKey(self)];
}

@end
