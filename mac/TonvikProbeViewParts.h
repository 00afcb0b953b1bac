#pragma once

// What the content view's own files share: colours in AppKit's terms, and the writes
// the refresh makes only when they change what is shown.

#import "mac/TonvikProbeView.h"
#import "mac/TonvikStrings.h"

@class TonvikNativeButton;

// How the view's files add a control.
@interface TonvikProbeView (Building)
// A rounded push button targeting the view, added as a subview; owned by the caller.
- (TonvikNativeButton*)addPushButton:(NSString*)title action:(SEL)action;
@end

namespace tonvik::mac::probe {

using tonvik::mac::ns;
using tonvik::mac::utf8Text;

// A label: no bezel, no background, neither editable nor selectable; owned by the caller.
inline NSTextField* newLabel(bool wrapping) {
    NSTextField* label = [[NSTextField alloc] initWithFrame:NSZeroRect];
    [label setBezeled:NO];
    [label setDrawsBackground:NO];
    [label setEditable:NO];
    [label setSelectable:NO];
    if (wrapping) {
        [[label cell] setWraps:YES];
        [[label cell] setScrollable:NO];
    }
    return label;
}

inline NSColor* srgb(int red, int green, int blue) {
    return [NSColor colorWithSRGBRed:red / 255.0 green:green / 255.0 blue:blue / 255.0 alpha:1];
}

inline NSColor* panelBackground() {
    return srgb(39, 44, 50);
}
inline NSColor* topStrip() {
    return srgb(47, 53, 60);
}

// Each answers whether it wrote.
inline bool setFrameIfChanged(NSView* view, NSRect frame) {
    if (NSEqualRects([view frame], frame)) {
        return false;
    }
    [view setFrame:frame];
    return true;
}

inline bool setStringIfChanged(NSTextField* field, NSString* text) {
    if ([[field stringValue] isEqualToString:text]) {
        return false;
    }
    [field setStringValue:text];
    return true;
}

inline bool setTitleIfChanged(NSButton* button, NSString* title) {
    if ([[button title] isEqualToString:title]) {
        return false;
    }
    [button setTitle:title];
    return true;
}

} // namespace tonvik::mac::probe
