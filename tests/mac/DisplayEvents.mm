#import "tests/mac/DisplayEvents.h"

@implementation TransportSpaceRecorder

- (BOOL)acceptsFirstResponder {
    return YES;
}

- (int)received {
    return _received;
}

- (void)transportSpace:(id)sender {
    (void)sender;
    ++_received;
}

@end
