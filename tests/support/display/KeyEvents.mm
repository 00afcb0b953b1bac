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

std::string describeView(NSView* view) {
    if (view == nil) {
        return "(nothing)";
    }
    const auto text = [](NSString* string) {
        return string != nil ? std::string([string UTF8String]) : std::string();
    };
    std::string name = text(NSStringFromClass([view class]));
    if ([view isKindOfClass:[NSButton class]]) {
        name += " \"" + text([static_cast<NSButton*>(view) title]) + "\"";
    } else if ([view isKindOfClass:[NSTextField class]]) {
        name += " \"" + text([static_cast<NSTextField*>(view) stringValue]).substr(0, 24) + "\"";
    }
    if ([[view identifier] length] > 0) {
        name += " #" + text([view identifier]);
    }
    const NSRect frame = [view convertRect:[view bounds] toView:nil];
    name += " @" + std::to_string(int(NSMinX(frame))) + "," + std::to_string(int(NSMaxY(frame)));
    return name;
}

} // namespace tonvik::mac::test
