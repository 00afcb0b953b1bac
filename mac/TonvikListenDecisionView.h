#pragma once

// The strip of large buttons with which the user judges a blind audition: Play / Stop, Drop
// Both, Switch, the two Votes and Save Render, each with its key hint, and in visual mode a
// caption and an info button above each Vote. Everything it shows comes from the panel's
// decision snapshot and the shared layout; an accepted Switch or Vote pulses its button and
// flashes in the user's confirmation style. The view that holds it is its
// TonvikListenDecisionHost.

#import "mac/TonvikAppKit.h"

#include "mac/logic/DecisionAcknowledgement.h"
#include "rows/ListenDecisionLayout.h"

namespace tonvik {
class ReaperProbePanel;
}

@class TonvikDecisionFlash;
@class TonvikNativeButton;

@interface TonvikListenDecisionView : NSView {
    tonvik::ReaperProbePanel* _panel; // not owned; outlives the view
    TonvikNativeButton* _transportButton;
    TonvikNativeButton* _dropButton;
    TonvikNativeButton* _switchButton;
    TonvikNativeButton* _voteFirstButton;
    TonvikNativeButton* _voteSecondButton;
    TonvikNativeButton* _saveRenderButton;
    NSTextField* _transportHint;
    NSTextField* _dropHint;
    NSTextField* _switchHint;
    NSTextField* _voteFirstHint;
    NSTextField* _voteSecondHint;
    NSTextField* _saveRenderHint;
    tonvik::ListenDecisionSnapshot _snapshot; // the last refresh's, as amended here
    NSTimer* _pulseTimer;                     // held by the run loop; nil when idle
    tonvik::mac::DecisionAcknowledgement _acknowledgement;
    TonvikDecisionFlash* _decisionFlash;
    TonvikNativeButton* _candidateInfo[2]; // left, right
    NSTextField* _candidateState[2];       // the side captions, left, right
    BOOL _interactionSuspended;
}

@property(nonatomic) BOOL interactionSuspended;

- (instancetype)initWithPanel:(tonvik::ReaperProbePanel*)panel;
- (void)refreshLayout;
- (void)acknowledgeDecision:(tonvik::ListenDecisionControl)control;
- (void)cancelDecisionAcknowledgement;
// Votes for the audible candidate from that Vote button (VoteFirst or VoteSecond).
- (void)voteForControl:(tonvik::ListenDecisionControl)control;
- (void)switchPressed:(id)sender;
- (void)decisionPressed:(id)sender;
- (void)transportPressed:(id)sender;
- (void)pulseTick:(NSTimer*)timer;

// The button, the key hint and the side controls as refreshed; the flash and the pulse timer.
- (TonvikNativeButton*)buttonFor:(tonvik::ListenDecisionControl)control;
- (NSTextField*)hintFor:(tonvik::ListenDecisionControl)control;
- (TonvikNativeButton*)infoButtonOfSide:(int)side;
- (NSTextField*)captionOfSide:(int)side;
- (TonvikDecisionFlash*)decisionFlash;
- (NSTimer*)pulseTimer;
@end
