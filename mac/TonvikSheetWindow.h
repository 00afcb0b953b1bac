#pragma once

// A sheet whose Escape presses one of its buttons, for a sheet whose only way out is a button
// that already answers Return (the About sheet's "Done"), so that Escape closes it as it closes
// any sheet.

#import "mac/TonvikAppKit.h"

@interface TonvikSheetWindow : NSWindow {
    NSButton* _cancelButton; // not retained: a control of the sheet's own content
}
// The button Escape presses, or nil for none.
@property(nonatomic, assign) NSButton* cancelButton;
@end
