#import "tests/mac/ListenDecisionScene.h"

@implementation RecordingDecisionHost

- (instancetype)initWithFrame:(NSRect)frame {
    self = [super initWithFrame:frame];
    if (self != nil) {
        _calls = [[NSMutableArray alloc] init];
    }
    return self;
}

- (void)dealloc {
    [_calls release];
    [super dealloc];
}

- (NSArray*)calls {
    return [[_calls copy] autorelease];
}

- (void)forgetCalls {
    [_calls removeAllObjects];
}

- (NSPoint)flightSource {
    return _flightSource;
}

- (void)stopVoteFlight {
    [_calls addObject:@"stop flight"];
}

- (void)showVoteFlightFrom:(NSPoint)point {
    _flightSource = point;
    [_calls addObject:@"fly"];
}

- (void)refreshFromPanel {
    [_calls addObject:@"refresh"];
}

@end

namespace tonvik::mac::test {

bool pumpUntil(double boundSeconds, bool (^condition)()) {
    NSDate* until = [NSDate dateWithTimeIntervalSinceNow:boundSeconds];
    while (!condition()) {
        if ([until timeIntervalSinceNow] <= 0) {
            return false;
        }
        NSEvent* event = [NSApp nextEventMatchingMask:NSEventMaskAny
                                            untilDate:[NSDate dateWithTimeIntervalSinceNow:0.005]
                                               inMode:NSDefaultRunLoopMode
                                              dequeue:YES];
        if (event != nil) {
            [NSApp sendEvent:event];
        }
    }
    return true;
}

} // namespace tonvik::mac::test
