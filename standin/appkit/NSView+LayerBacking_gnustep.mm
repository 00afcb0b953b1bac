#import "standin/appkit/NSView+LayerBacking.h"

#import "standin/appkit/AddressKey.h"

namespace {

NSMutableSet* layerBackedViews() {
    static NSMutableSet* views = [[NSMutableSet alloc] init];
    return views;
}

} // namespace

@implementation NSView (LayerBacking)

- (void)setWantsLayer:(BOOL)wantsLayer {
    if (wantsLayer) {
        [layerBackedViews() addObject:addressKey(self)];
    } else {
        [layerBackedViews() removeObject:addressKey(self)];
    }
}

- (BOOL)wantsLayer {
    return [layerBackedViews() containsObject:addressKey(self)];
}

@end
