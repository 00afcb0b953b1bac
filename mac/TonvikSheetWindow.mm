#import "mac/TonvikSheetWindow.h"

#include "mac/logic/ProbeViewKeyRouting.h"

@implementation TonvikSheetWindow

@synthesize cancelButton = _cancelButton;

// Escape is the sheet's before its focused control sees it, as a key equivalent is.
- (BOOL)performKeyEquivalent:(NSEvent*)event {
    const NSEventModifierFlags held = NSEventModifierFlagShift | NSEventModifierFlagControl |
                                      NSEventModifierFlagOption | NSEventModifierFlagCommand;
    if ([event type] == NSEventTypeKeyDown && [event keyCode] == tonvik::mac::kEscapeKeyCode &&
        ([event modifierFlags] & held) == 0 && _cancelButton != nil && [_cancelButton isEnabled] &&
        ![_cancelButton isHidden]) {
        [_cancelButton performClick:self];
        return YES;
    }
    return [super performKeyEquivalent:event];
}

@end
