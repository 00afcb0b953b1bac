#import "installer/setup/SetupWindow.h"

namespace {

constexpr unsigned short kEscapeKeyCode = 53;

bool isPlainEscape(NSEvent* event) {
    const NSEventModifierFlags held = NSEventModifierFlagShift | NSEventModifierFlagControl |
                                      NSEventModifierFlagOption | NSEventModifierFlagCommand;
    return [event type] == NSEventTypeKeyDown && [event keyCode] == kEscapeKeyCode &&
           ([event modifierFlags] & held) == 0;
}

} // namespace

@implementation SetupWindow

@synthesize cancelButton = _cancelButton;

// Before the focused control sees the key, as a key equivalent; a sheet on the window, being a
// window of its own, takes its own keys.
- (BOOL)performKeyEquivalent:(NSEvent*)event {
    if (isPlainEscape(event) && [self attachedSheet] == nil && [_cancelButton isEnabled] &&
        [_cancelButton window] == self) {
        [_cancelButton performClick:self];
        return YES;
    }
    return [super performKeyEquivalent:event];
}

@end
