#pragma once

// The self-drawn button used everywhere in the panel.

#import "mac/TonvikAppKit.h"

#include "mac/logic/DrawList.h"
#include "mac/logic/NativeButtonKeys.h"
#include "mac/logic/NativeButtonLook.h"

@interface TonvikNativeButton : NSButton {
    BOOL _mouseOnly;
    CGFloat _cornerRadius;
    CGFloat _confirmationPulse;
    BOOL _confirmationPressed;
    BOOL _visualActive;
    BOOL _flatPreparationStyle;
    NSInteger _disclosureState;
    NSColor* _productTextColor;
    NSButtonType _rememberedButtonType; // the type last given to setButtonType:
}

@property(nonatomic) BOOL mouseOnly;
@property(nonatomic) CGFloat cornerRadius;
@property(nonatomic) CGFloat confirmationPulse;
@property(nonatomic) BOOL confirmationPressed;
@property(nonatomic) BOOL visualActive;
@property(nonatomic) BOOL flatPreparationStyle;
@property(nonatomic) NSInteger disclosureState;
@property(nonatomic, retain) NSColor* productTextColor;

// What drawRect: draws now.
- (tonvik::mac::DrawList)drawList;
@end

namespace tonvik::mac {

// The key as the buttons tell keys apart.
ButtonKey buttonKeyOf(NSEvent* event);

} // namespace tonvik::mac
