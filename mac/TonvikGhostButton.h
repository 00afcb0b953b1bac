#pragma once

// A pill-suggestion button of a target row. With a ghost id it stands for one suggested pill:
// the rows view takes its mouse events and it draws only its focus frame. Without one it is
// the row's suggestion action, its tag the row's suggestion state.

#import "mac/TonvikNativeButton.h"

@interface TonvikGhostButton : TonvikNativeButton {
    NSString* _ghostId;
    NSString* _rowId;
}

@property(nonatomic, copy) NSString* ghostId;
@property(nonatomic, copy) NSString* rowId;

- (tonvik::mac::DrawList)ghostDrawList;
@end
