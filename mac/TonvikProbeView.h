#pragma once

// The panel window's content view: the product surface the user sees through a whole Listen
// Run. It builds its controls once, drives the panel from a 1/30 s timer, routes the keyboard
// (Space to REAPER's play/stop, the blind decision keys) and re-reads everything from the
// panel in one refresh after every command. It keeps a plain pointer to the panel, which
// outlives it.

#import "mac/TonvikAppKit.h"

#import "mac/TonvikAdjustTargetRowsView.h"
#import "mac/TonvikListenDecisionHost.h"

#include "mac/logic/MenuTrackingDepth.h"
#include "mac/logic/ProductRefreshThrottle.h"
#include "mac/logic/ProductTextExtentMemo.h"

#include <cstdint>

namespace tonvik {
class ReaperProbePanel;
}

@class CAShapeLayer;
@class TonvikAdjustTargetRowsView;
@class TonvikKeyViewLoop;
@class TonvikListenDecisionView;
@class TonvikNativeButton;
@class TonvikPanelMenuButton;
@class TonvikProductModeButton;
@class TonvikRollingHeader;

@interface TonvikProbeView : NSView <TonvikTargetRowsOwner, TonvikListenDecisionHost> {
    tonvik::ReaperProbePanel* _panel; // not owned; outlives the view

    // The main view's own controls.
    TonvikProductModeButton* _productModeButton;
    TonvikNativeButton* _addTargetsButton;
    TonvikNativeButton* _captureButton;
    NSTextField* _varyingCountLabel;
    TonvikNativeButton* _clearTargetsButton;
    TonvikNativeButton* _expandCollapseRowsButton;
    TonvikNativeButton* _prepareButton;
    TonvikNativeButton* _baselineMatchButton;
    TonvikNativeButton* _cancelRunButton;
    TonvikNativeButton* _contextualActionButton;
    NSScrollView* _candidateStatusScroll;
    NSTextView* _candidateStatusText;
    NSScrollView* _adjustTargetRowsScroll;
    TonvikAdjustTargetRowsView* _adjustTargetRowsView;
    TonvikListenDecisionView* _listenDecisionView;

    // The project target browser popover, made on first use.
    NSPopover* _targetBrowserPopover;
    NSTextField* _targetBrowserHeading;
    NSSearchField* _targetBrowserSearch;
    NSScrollView* _targetBrowserScroll;
    NSView* _targetBrowserDocument;
    NSMutableArray* _targetBrowserRows;
    NSString* _targetBrowserFingerprint;

    // The product surface's controls.
    NSTextField* _outputStatus;
    NSTextField* _actionCaption;
    TonvikRollingHeader* _rollingHeader;
    NSTextField* _prepareRange;
    NSTextField* _prepareCount;
    NSTextField* _auditionLevelLabel;
    NSBox* _preparePoolDivider;
    TonvikNativeButton* _prepareSmaller;
    TonvikNativeButton* _prepareLarger;
    NSBox* _prepareStepper;
    TonvikNativeButton* _visualMode;
    TonvikNativeButton* _applyWinnerLevel;
    TonvikNativeButton* _keepBefore;
    TonvikNativeButton* _retryMuted;
    TonvikNativeButton* _concludedSave;
    NSSlider* _auditionLevel;
    TonvikPanelMenuButton* _productMenu;
    TonvikPanelMenuButton* _optionsMenu;
    CAShapeLayer* _voteFlightLayer; // made on the first flight, then kept

    // What runs on its own.
    NSTimer* _captureTimer;    // held by the run loop; nil once stopped
    id _listenShortcutMonitor; // the local key-down monitor, or nil
    tonvik::mac::MenuTrackingDepth _nativeMenuTrackingDepth; // menus tracking now
    BOOL _completionSheetOpen;
    BOOL _rendering;
    tonvik::mac::ProductRefreshThrottle _refreshThrottle; // the time of the last timed refresh

    // Frames, texts and titles the refresh actually set, for the "nothing changed" check.
    NSUInteger _layoutWrites;
    tonvik::mac::ProductTextExtentMemo* _textExtents; // what the placement measured so far

    TonvikKeyViewLoop* _keyViewLoop;              // Tab's way through the shown controls
    TonvikKeyViewLoop* _targetBrowserKeyViewLoop; // and through the target browser's
}

- (instancetype)initWithPanel:(tonvik::ReaperProbePanel*)panel;

// Construction, timer and keyboard.
- (void)refreshFromPanel;
// Tab's way through the controls shown now; the view takes the keyboard when no control has it.
- (void)refreshKeyViews;
- (void)keepKeyboard;
- (void)nativeMenuBegan:(NSNotification*)notification;
- (void)nativeMenuEnded:(NSNotification*)notification;
- (BOOL)handleListenShortcut:(NSEvent*)event;
- (void)captureTick:(NSTimer*)timer;
- (void)shutdown;
// The vote flight (the decision strip's host calls).
- (void)showVoteFlightFrom:(NSPoint)point;
- (void)stopVoteFlight;

// Test hooks: the frames and texts the refreshes have set so far; whether a render runs.
- (NSUInteger)layoutWrites;
- (BOOL)isRendering;
@end

// The product surface's controls and actions.
@interface TonvikProbeView (ProductControls)
- (void)createProductControls;
- (void)transportSpace:(id)sender;
- (void)toggleVisualMode:(id)sender;
- (void)stepPreparationCount:(id)sender;
- (void)keepBefore:(id)sender;
- (void)retryMuted:(id)sender;
- (void)saveWinnerRender:(id)sender;
- (void)auditionLevelChanged:(id)sender;
- (void)applyWinnerWithLevel:(id)sender;
- (void)applyProductWinner:(BOOL)withAuditionLevel;
- (void)renderProductCandidates;
- (void)productMenuSelected:(id)sender;
- (void)optionsMenuSelected:(id)sender;
@end

// The product surface's refresh: shows, hides, enables, labels and places every control.
@interface TonvikProbeView (Refresh)
- (void)refreshProductPanel;
@end

// The commands behind the main view's buttons.
@interface TonvikProbeView (Commands)
- (void)productModeClicked:(id)sender;
- (void)toggleTouchedTargetCapture:(id)sender;
- (void)clearTargets:(id)sender;
- (void)toggleAllTargetRows:(id)sender;
- (void)editListenRenderCap:(id)sender;
- (void)openFxTargetPresets:(id)sender;
- (void)cancelRun:(id)sender;
- (void)startBaselineMatch:(id)sender;
@end
