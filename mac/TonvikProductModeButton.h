#pragma once

// The product logo as the panel's primary button; a plain Space on it is the panel's play/stop.

#import "mac/TonvikNativeButton.h"

namespace tonvik {
class ReaperProbePanel;
}

@interface TonvikProductModeButton : TonvikNativeButton {
    tonvik::ReaperProbePanel* _panel;
    NSTrackingArea* _trackingArea;
    BOOL _hovered;
}

- (instancetype)initWithFrame:(NSRect)frame panel:(tonvik::ReaperProbePanel*)panel;
- (BOOL)isHovered;
@end
