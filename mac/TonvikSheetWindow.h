#pragma once

// A sheet whose Escape presses one of its buttons, for a sheet whose only way out is a button
// that already answers Return (the About sheet's "Done"), so that Escape closes it as it closes
// any sheet.

#import "mac/TonvikAppKit.h"

namespace tonvik::mac {

// A sheet hangs inside its window, its frame with it: the content size asked where the window's
// content holds it with a margin at either side and below, else as large as it holds.
NSSize sheetContentSizeInside(NSWindow* owner, NSSize asked);

} // namespace tonvik::mac

@interface TonvikSheetWindow : NSWindow {
    NSButton* _cancelButton; // not retained: a control of the sheet's own content
}
// The button Escape presses, or nil for none.
@property(nonatomic, assign) NSButton* cancelButton;
@end
