#pragma once

// The overlay that confirms an accepted Switch or Vote: a coloured, mouse-transparent child
// window over the owner (Prominent) or the owner's screen (Flashbang) whose alpha fades out.
// At most one overlay runs per flash; a new start replaces it.

#import "mac/TonvikAppKit.h"

#include "mac/logic/DecisionFlashLook.h"
#include "model/DecisionConfirmationStyle.h"

#include <chrono>
#include <optional>

@class TonvikFlashWindow;

@interface TonvikDecisionFlash : NSObject {
    NSWindow* _owner;            // not retained; nil when idle
    TonvikFlashWindow* _overlay; // owned; nil when idle
    NSTimer* _timer;             // held by the run loop; nil when idle
    tonvik::DecisionConfirmationStyle _style;
    std::chrono::steady_clock::time_point _started;
    std::optional<tonvik::mac::DecisionFlashOverlay> _plan;
}

- (void)start:(tonvik::DecisionConfirmationStyle)style owner:(NSWindow*)owner;
// The interaction owner's loss of key status ends the flash; its level counts for the overlay's.
- (void)start:(tonvik::DecisionConfirmationStyle)style
               owner:(NSWindow*)owner
    interactionOwner:(NSWindow*)interactionOwner;
- (void)stop;
- (void)tick:(NSTimer*)timer;
- (void)ownerInactive:(NSNotification*)notification;

// The running overlay and its fade timer, nil when idle.
- (NSWindow*)overlay;
- (NSTimer*)timer;
@end
