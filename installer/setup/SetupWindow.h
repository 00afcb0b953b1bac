#pragma once

// The setup application's window: Escape presses the current screen's cancel button, when the
// screen has one, as Return presses its default one (the button whose key equivalent is Return).

#import "installer/setup/SetupAppKit.h"

@interface SetupWindow : NSWindow {
    NSButton* _cancelButton; // not retained: a control of the screen shown now
}
// The button Escape presses, or nil on a screen without one.
@property(nonatomic, assign) NSButton* cancelButton;
@end
