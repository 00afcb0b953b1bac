#pragma once

// The Switch / Vote confirmation sheet: the style pop-up, a Preview that plays the button pulse
// and the style's flash, and Apply, which saves the style through the panel. The object is owned
// by its open sheet and freed when the sheet ends.

#import "mac/TonvikAppKit.h"

#include <chrono>

namespace tonvik {
class ReaperProbePanel;
}

@class TonvikDecisionFlash;
@class TonvikNativeButton;

@interface TonvikConfirmationOptions : NSObject {
    tonvik::ReaperProbePanel* _panel; // not owned
    NSWindow* _owner;                 // the panel window that shows the sheet
    NSPanel* _sheet;
    NSPopUpButton* _selector;
    TonvikNativeButton* _preview;
    NSTextField* _detail;
    TonvikDecisionFlash* _flash;
    NSTimer* _previewTimer; // held by the run loop; nil when idle
    std::chrono::steady_clock::time_point _previewStarted;
}

- (instancetype)initWithPanel:(tonvik::ReaperProbePanel*)panel owner:(NSWindow*)owner;
- (void)show;
- (void)selectionChanged:(id)sender;
- (void)preview:(id)sender;
- (void)close:(id)sender;
- (void)tickPreview:(NSTimer*)timer;
- (void)previewInactive:(NSNotification*)notification;
- (void)clearPreview;

- (NSPanel*)sheet;
- (TonvikDecisionFlash*)flash;
@end
