#import "tests/support/display/KeyEvents.h"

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

NSView* focusedView(NSWindow* window) {
    NSResponder* responder = [window firstResponder];
    if ([responder isKindOfClass:[NSText class]] &&
        [static_cast<NSText*>(responder) isFieldEditor]) {
        return static_cast<NSView*>([static_cast<NSText*>(responder) delegate]);
    }
    return [responder isKindOfClass:[NSView class]] ? static_cast<NSView*>(responder) : nil;
}

} // namespace tonvik::mac::test
