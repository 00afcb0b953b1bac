#pragma once

// The presets sheet's controls as its display tests find and press them.

#import "mac/TonvikNativeButton.h"
#import "tests/support/display/DisplayAppKit.h"

namespace tonvik::mac::test {

// The operation button with that tag, or nil.
inline TonvikNativeButton* presetOperation(NSWindow* sheet, NSInteger tag) {
    for (NSView* view in [[sheet contentView] subviews]) {
        if ([view isKindOfClass:[TonvikNativeButton class]] &&
            sel_isEqual([static_cast<NSButton*>(view) action], @selector(performOperation:)) &&
            [static_cast<NSButton*>(view) tag] == tag) {
            return static_cast<TonvikNativeButton*>(view);
        }
    }
    return nil;
}

// The control of that class with that accessibility label, or nil.
template <typename View> View* presetSheetControl(NSWindow* sheet, NSString* accessibility) {
    for (NSView* view in [[sheet contentView] subviews]) {
        if ([view isKindOfClass:[View class]] &&
            [[view accessibilityLabel] isEqualToString:accessibility]) {
            return static_cast<View*>(view);
        }
    }
    return nil;
}

// Selects the item as a user does: the pop-up then sends its action.
inline void choosePresetSheetItem(NSPopUpButton* button, NSInteger index) {
    [button selectItemAtIndex:index];
    [[button target] performSelector:[button action] withObject:button];
}

} // namespace tonvik::mac::test
