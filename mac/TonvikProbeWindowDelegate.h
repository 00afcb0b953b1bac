#pragma once

// The panel window's delegate: it tears the panel's views down when the window closes, asks what
// becomes of a live preview before it closes, and warns when the user leaves the panel for
// another window of REAPER while an audition or a preview keeps the project changed. It holds a
// plain pointer to the panel; once detached it does nothing.

#import "mac/TonvikAppKit.h"

namespace tonvik {
class ReaperProbePanel;
}

@interface TonvikProbeWindowDelegate : NSObject <NSWindowDelegate> {
    tonvik::ReaperProbePanel* _panel; // not owned; null once detached
}
- (instancetype)initWithPanel:(tonvik::ReaperProbePanel*)panel;
- (void)windowWillClose:(NSNotification*)notification;
- (void)windowDidBecomeKey:(NSNotification*)notification;
- (void)windowDidResignKey:(NSNotification*)notification;
- (BOOL)windowShouldClose:(id)sender;
- (void)detach;
// The focus warning, for the panel window once it has lost key status.
- (void)checkFocus:(NSWindow*)window;
@end
