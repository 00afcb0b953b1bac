#pragma once

// The flat pull-down of the product and Options menus: its title on the panel's colours, no
// arrow or border, a raised strip while its menu is open.

#import "mac/TonvikAppKit.h"

#include "mac/logic/DrawList.h"

@interface TonvikPanelMenuButton : NSPopUpButton
- (instancetype)initWithFrame:(NSRect)frame;
- (tonvik::mac::DrawList)drawList;
@end
