#pragma once

// The About sheet with the product line and build stamp, and the larger notices sheet it turns
// into. Made per request and not kept by the caller: the sheet's completion holds it until the
// sheet ends.

#import "mac/TonvikAppKit.h"

@class TonvikSheetWindow;

@interface TonvikNoticeSheet : NSObject {
    NSWindow* _owner; // the panel window, which outlives the sheet
    TonvikSheetWindow* _sheet;
    NSString* _notices;
}

- (void)showAbout:(NSWindow*)owner detail:(NSString*)detail notices:(NSString*)notices;
- (void)showNotices:(id)sender;
- (void)close:(id)sender;
@end
