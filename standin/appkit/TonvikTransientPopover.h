#pragma once

#import <AppKit/AppKit.h>

// The popover of the views here. GNUstep's shows its content but never reports itself shown and
// never closes by itself: this one shows the content view of its view controller, at its
// content size, in a borderless panel of its own beside the rectangle, on the preferred edge
// where the screen has room for it (else on the opposite one). It is shown until close,
// performClose: or an Escape in its panel; with the transient behaviour it also closes once its
// panel has lost key status to another window and no modal window is up (an alert the popover
// asked for keeps it open).
@interface TonvikTransientPopover : NSPopover {
    NSPanel* _panel;
}
// The panel the content is shown in while shown, else nil.
- (NSWindow*)shownWindow;
@end
