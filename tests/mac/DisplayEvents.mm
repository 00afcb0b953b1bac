#import "tests/mac/DisplayEvents.h"

namespace tonvik::mac::test {

NSEvent* keyDown(NSWindow* window, std::uint16_t keyCode, NSString* characters,
                 NSEventModifierFlags flags) {
    return [NSEvent keyEventWithType:NSEventTypeKeyDown
                            location:NSZeroPoint
                       modifierFlags:flags
                           timestamp:0
                        windowNumber:[window windowNumber]
                             context:nil
                          characters:characters
         charactersIgnoringModifiers:characters
                           isARepeat:NO
                             keyCode:keyCode];
}

} // namespace tonvik::mac::test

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
