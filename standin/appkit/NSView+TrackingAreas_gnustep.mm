#import "standin/appkit/NSView+TrackingAreas.h"

#import "standin/appkit/AddressKey.h"

namespace {

// Per view, its areas and the tag of each area's tracking rectangle, keyed by address: a view
// removes its areas before it goes.
NSMutableDictionary* areasByView() {
    static NSMutableDictionary* areas = [[NSMutableDictionary alloc] init];
    return areas;
}

NSMutableDictionary* areasOf(NSView* view, BOOL create) {
    NSMutableDictionary* areas = [areasByView() objectForKey:addressKey(view)];
    if (areas == nil && create) {
        areas = [NSMutableDictionary dictionary];
        [areasByView() setObject:areas forKey:addressKey(view)];
    }
    return areas;
}

} // namespace

@implementation NSView (TrackingAreas)

- (void)addTrackingArea:(NSTrackingArea*)area {
    const NSTrackingRectTag tag = [self addTrackingRect:[area rect]
                                                  owner:[area owner]
                                               userData:[area userInfo]
                                           assumeInside:NO];
    [areasOf(self, YES)
        setObject:[NSArray arrayWithObjects:area, [NSNumber numberWithInteger:tag], nil]
           forKey:addressKey(area)];
}

- (void)removeTrackingArea:(NSTrackingArea*)area {
    NSMutableDictionary* areas = areasOf(self, NO);
    NSArray* entry = [areas objectForKey:addressKey(area)];
    if (entry == nil) {
        return;
    }
    [self removeTrackingRect:[[entry objectAtIndex:1] integerValue]];
    [areas removeObjectForKey:addressKey(area)];
    if ([areas count] == 0) {
        [areasByView() removeObjectForKey:addressKey(self)];
    }
}

- (NSArray*)trackingAreas {
    NSMutableArray* areas = [NSMutableArray array];
    for (NSArray* entry in [areasOf(self, NO) allValues]) {
        [areas addObject:[entry objectAtIndex:0]];
    }
    return areas;
}

- (void)updateTrackingAreas {
}

@end
