#import "mac/TonvikSheetWindow.h"

#include "mac/logic/ProbeViewKeyRouting.h"

#include <algorithm>

namespace tonvik::mac {

NSSize sheetContentSizeInside(NSWindow* owner, NSSize asked) {
    constexpr CGFloat kMargin = 12;
    const NSSize room = [[owner contentView] frame].size;
    const NSSize most = [NSWindow contentRectForFrameRect:NSMakeRect(0, 0, room.width - 2 * kMargin,
                                                                     room.height - kMargin)
                                                styleMask:NSWindowStyleMaskTitled]
                            .size;
    return NSMakeSize(std::min(asked.width, most.width), std::min(asked.height, most.height));
}

} // namespace tonvik::mac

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
