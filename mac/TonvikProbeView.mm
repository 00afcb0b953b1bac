#import "mac/TonvikProbeView.h"

#import "mac/CommonModesTimer.h"
#import "mac/ProductTextMeasure.h"
#import "mac/TonvikAdjustTargetRowsView.h"
#import "mac/TonvikKeyViewLoop.h"
#import "mac/TonvikListenDecisionView.h"
#import "mac/TonvikNativeButton.h"
#import "mac/TonvikPanelMenuButton.h"
#import "mac/TonvikProbeView+TargetBrowser.h"
#import "mac/TonvikProbeViewParts.h"
#import "mac/TonvikProductModeButton.h"
#import "mac/TonvikRollingHeader.h"

#if !defined(GNUSTEP)
#import <QuartzCore/QuartzCore.h>
#endif

#include "mac/logic/ProbeViewKeyRouting.h"
#include "mac/logic/ProductRefreshThrottle.h"
#include "mac/logic/VoteFlightPath.h"
#include "panel/ReaperProbePanel.h"
#include "rows/TargetRowLayout.h"

#include <initializer_list>

using namespace tonvik::mac::probe;
using tonvik::mac::FirstResponderKind;
using tonvik::mac::ProbeViewKeyAction;

@implementation TonvikProbeView

- (TonvikNativeButton*)addPushButton:(NSString*)title action:(SEL)action {
    TonvikNativeButton* button = [[TonvikNativeButton alloc] initWithFrame:NSZeroRect];
    [button setTitle:title];
    [button setBezelStyle:NSBezelStyleRounded];
    [button setTarget:self];
    [button setAction:action];
    [self addSubview:button];
    return button;
}

- (NSScrollView*)addScrollView {
    NSScrollView* scroll = [[NSScrollView alloc] initWithFrame:NSZeroRect];
    [scroll setHasVerticalScroller:YES];
    [scroll setHasHorizontalScroller:NO];
    [scroll setHidden:YES];
    [self addSubview:scroll];
    return scroll;
}

- (void)createStatusText {
    _candidateStatusScroll = [self addScrollView];
    [_candidateStatusScroll setAutohidesScrollers:YES];
    [_candidateStatusScroll setBorderType:NSNoBorder];
    _candidateStatusText = [[NSTextView alloc] initWithFrame:NSZeroRect];
    [_candidateStatusText setEditable:NO];
    [_candidateStatusText setSelectable:YES];
    [_candidateStatusText setDrawsBackground:NO];
    [_candidateStatusText setFont:[NSFont boldSystemFontOfSize:12]];
    [_candidateStatusText setTextColor:[NSColor systemRedColor]];
    [_candidateStatusText setHorizontallyResizable:NO];
    [_candidateStatusText setVerticallyResizable:YES];
    [_candidateStatusText setMaxSize:NSMakeSize(FLT_MAX, FLT_MAX)];
    [[_candidateStatusText textContainer] setWidthTracksTextView:YES];
    [_candidateStatusScroll setDocumentView:_candidateStatusText];
}

- (void)createTargetRows {
    _adjustTargetRowsScroll = [self addScrollView];
    [_adjustTargetRowsScroll setBorderType:NSBezelBorder];
    [_adjustTargetRowsScroll setBackgroundColor:panelBackground()];
    [[_adjustTargetRowsScroll contentView] setBackgroundColor:panelBackground()];
    _adjustTargetRowsView = [[TonvikAdjustTargetRowsView alloc] initWithPanel:_panel owner:self];
    [_adjustTargetRowsScroll setDocumentView:_adjustTargetRowsView];
}

- (instancetype)initWithPanel:(tonvik::ReaperProbePanel*)panel {
    self = [super initWithFrame:NSMakeRect(0, 0, 620, 560)];
    if (self == nil) {
        return nil;
    }
    _panel = panel;
    _textExtents = new tonvik::mac::ProductTextExtentMemo(tonvik::mac::productTextExtent);
    _productModeButton = [[TonvikProductModeButton alloc] initWithFrame:NSZeroRect panel:panel];
    [_productModeButton setTarget:self];
    [_productModeButton setAction:@selector(productModeClicked:)];
    [self addSubview:_productModeButton];
    _addTargetsButton = [self addPushButton:@"Add targets" action:@selector(openTargetBrowser:)];
    _captureButton = [self addPushButton:@"Capture touched"
                                  action:@selector(toggleTouchedTargetCapture:)];
    [_captureButton setButtonType:NSButtonTypeSwitch];
    _varyingCountLabel = newLabel(false);
    [self addSubview:_varyingCountLabel];
    _clearTargetsButton = [self addPushButton:@"Clear targets" action:@selector(clearTargets:)];
    const tonvik::TargetRowsExpansionControlPresentation expansion =
        tonvik::targetRowsExpansionControlPresentation(false);
    _expandCollapseRowsButton = [self addPushButton:ns(expansion.glyph)
                                             action:@selector(toggleAllTargetRows:)];
    [_expandCollapseRowsButton setToolTip:ns(expansion.toolTip)];
    [_expandCollapseRowsButton setAccessibilityLabel:ns(expansion.title)];
    _targetBrowserRows = [[NSMutableArray alloc] init];
    _prepareButton = [self addPushButton:@"Prepare Candidates" action:NULL];
    _baselineMatchButton = [self addPushButton:ns(panel->comparisonActionTitle())
                                        action:@selector(startBaselineMatch:)];
    _cancelRunButton = [self addPushButton:@"Cancel Run" action:@selector(cancelRun:)];
    _contextualActionButton = [self addPushButton:@"" action:@selector(openContextualActions:)];
    for (NSView* hidden : {_baselineMatchButton, _cancelRunButton, _contextualActionButton}) {
        [hidden setHidden:YES];
    }
    [self createStatusText];
    [self createTargetRows];
    _listenDecisionView = [[TonvikListenDecisionView alloc] initWithPanel:panel];
    [_listenDecisionView setHidden:YES];
    [self addSubview:_listenDecisionView];
    [self createProductControls];
    _captureTimer = scheduleCommonModesTimer(1.0 / 30, self, @selector(captureTick:));
    return self;
}

- (void)dealloc {
    dropKeyViewLoop(&_keyViewLoop);
    dropKeyViewLoop(&_targetBrowserKeyViewLoop);
    [_captureTimer invalidate];
    [_listenDecisionView cancelDecisionAcknowledgement];
    if (_listenShortcutMonitor != nil) {
        [NSEvent removeMonitor:_listenShortcutMonitor];
        [_listenShortcutMonitor release];
    }
    [[NSNotificationCenter defaultCenter] removeObserver:self];
    [_targetBrowserPopover close];
    for (NSView* view : std::initializer_list<NSView*>{_productModeButton,
                                                       _addTargetsButton,
                                                       _captureButton,
                                                       _varyingCountLabel,
                                                       _clearTargetsButton,
                                                       _expandCollapseRowsButton,
                                                       _prepareButton,
                                                       _baselineMatchButton,
                                                       _cancelRunButton,
                                                       _contextualActionButton,
                                                       _candidateStatusScroll,
                                                       _candidateStatusText,
                                                       _adjustTargetRowsScroll,
                                                       _adjustTargetRowsView,
                                                       _listenDecisionView,
                                                       _outputStatus,
                                                       _actionCaption,
                                                       _rollingHeader,
                                                       _prepareRange,
                                                       _prepareCount,
                                                       _auditionLevelLabel,
                                                       _preparePoolDivider,
                                                       _prepareSmaller,
                                                       _prepareLarger,
                                                       _prepareStepper,
                                                       _visualMode,
                                                       _applyWinnerLevel,
                                                       _keepBefore,
                                                       _retryMuted,
                                                       _concludedSave,
                                                       _auditionLevel,
                                                       _productMenu,
                                                       _optionsMenu,
                                                       _targetBrowserHeading,
                                                       _targetBrowserSearch,
                                                       _targetBrowserScroll,
                                                       _targetBrowserDocument}) {
        [view release];
    }
    [_targetBrowserPopover release];
    [_targetBrowserRows release];
    [_targetBrowserFingerprint release];
    [_voteFlightLayer release];
    delete _textExtents;
    [super dealloc];
}

- (void)refreshFromPanel {
    [self refreshProductPanel];
}

- (void)targetRowControlsRebuilt {
    // The next Tab links the new controls; the old ones go now.
    dropKeyViewLoop(&_keyViewLoop);
}

- (void)refreshKeyViews {
    refreshKeyViewLoop(&_keyViewLoop, self);
    [self keepKeyboard];
}

// The control Tab moved to, scrolled into view where a scroll view holds it (GNUstep leaves it
// where it is).
- (void)showFocusedControl {
    NSResponder* focused = [[self window] firstResponder];
    if ([focused isKindOfClass:[NSView class]] &&
        [static_cast<NSView*>(focused) isDescendantOf:self]) {
        NSView* control = static_cast<NSView*>(focused);
        [control scrollRectToVisible:[control bounds]];
    }
}

- (void)keepKeyboard {
    // A control that held the keyboard was hidden and left it to the window: the view takes it
    // back, so that the keys reach it and Tab goes on from here.
    NSWindow* window = [self window];
    if ([window firstResponder] == window) {
        [window makeFirstResponder:self];
    }
}

- (BOOL)acceptsFirstResponder {
    return YES;
}

- (void)setFrameSize:(NSSize)size {
    [super setFrameSize:size];
    if (_productMenu != nil) {
        [self refreshFromPanel];
    }
}

- (void)viewWillMoveToWindow:(NSWindow*)window {
    if (window != nil && _listenShortcutMonitor == nil) {
        NSNotificationCenter* centre = [NSNotificationCenter defaultCenter];
        [centre addObserver:self
                   selector:@selector(nativeMenuBegan:)
                       name:NSMenuDidBeginTrackingNotification
                     object:nil];
        [centre addObserver:self
                   selector:@selector(nativeMenuEnded:)
                       name:NSMenuDidEndTrackingNotification
                     object:nil];
        // Not retained by the block: the view removes the monitor before it goes.
        __block TonvikProbeView* view = self;
        _listenShortcutMonitor = [[NSEvent
            addLocalMonitorForEventsMatchingMask:NSEventMaskKeyDown
                                         handler:^NSEvent*(NSEvent* event) {
                                           return [view monitorKeyDown:event] ? nil : event;
                                         }] retain];
    } else if (window == nil) {
        [self shutdown];
    }
    [super viewWillMoveToWindow:window];
}

- (void)nativeMenuBegan:(NSNotification*)notification {
    (void)notification;
    _nativeMenuTrackingDepth.began();
}

- (void)nativeMenuEnded:(NSNotification*)notification {
    (void)notification;
    _nativeMenuTrackingDepth.ended();
}

- (FirstResponderKind)firstResponderKind {
    NSResponder* responder = [[self window] firstResponder];
    if (responder == nil) {
        return FirstResponderKind::none;
    }
    if (responder == self) {
        return FirstResponderKind::view;
    }
    if (responder == _prepareButton) {
        return FirstResponderKind::prepareButton;
    }
    if (responder == _prepareSmaller || responder == _prepareLarger) {
        return FirstResponderKind::prepareStepButton;
    }
    if (responder == _visualMode) {
        return FirstResponderKind::visualModeButton;
    }
    if ([responder isKindOfClass:[NSText class]]) {
        return [static_cast<NSText*>(responder) isEditable] ? FirstResponderKind::editableText
                                                            : FirstResponderKind::nonEditableText;
    }
    if ([responder isKindOfClass:[NSTextField class]]) {
        return [static_cast<NSTextField*>(responder) isEditable]
                   ? FirstResponderKind::editableText
                   : FirstResponderKind::nonEditableText;
    }
    if ([responder isKindOfClass:[NSPopUpButton class]]) {
        return FirstResponderKind::popUp;
    }
    if ([responder isKindOfClass:[NSSlider class]]) {
        return FirstResponderKind::slider;
    }
    return FirstResponderKind::other;
}

- (tonvik::mac::ProbeViewKeyEvent)keyFacts:(NSEvent*)event path:(tonvik::mac::KeyEventPath)path {
    const tonvik::mac::ButtonKey key = tonvik::mac::buttonKeyOf(event);
    NSString* mode = [[NSRunLoop currentRunLoop] currentMode];
    return {.path = path,
            .keyCode = key.keyCode,
            .charactersIgnoringModifiers = key.charactersIgnoringModifiers,
            .modifiers = key.modifiers,
            .isRepeat = [event isARepeat] != NO,
            .forPanelWindow = [event window] == [self window],
            .firstResponder = [self firstResponderKind],
            .rendering = _rendering != NO,
            .sheetAttached = [[self window] attachedSheet] != nil,
            .menuTrackingDepth = _nativeMenuTrackingDepth.depth(),
            .eventTrackingRunLoopMode = [mode isEqualToString:NSEventTrackingRunLoopMode] != NO,
            .decisionStripHidden = [_listenDecisionView isHidden] != NO,
            .decisionStripInteractionSuspended = [_listenDecisionView interactionSuspended] != NO,
            .rowGestureActive = _panel->adjustTargetRowGestureActive()};
}

// Carries out a routed key; answers whether the event was used up.
- (BOOL)performKeyAction:(ProbeViewKeyAction)action {
    switch (action) {
    case ProbeViewKeyAction::passOn:
    case ProbeViewKeyAction::passToView:
        return NO;
    case ProbeViewKeyAction::swallow:
        return YES;
    case ProbeViewKeyAction::cancelRowGesture:
        [_adjustTargetRowsView cancelActiveGesture];
        return YES;
    case ProbeViewKeyAction::transportSpace:
        [self transportSpace:self];
        return YES;
    case ProbeViewKeyAction::redisplay:
        [self setNeedsDisplay:YES];
        return YES;
    case ProbeViewKeyAction::switchCandidate:
        if (_panel->switchAuditionCandidate()) {
            [_listenDecisionView acknowledgeDecision:tonvik::ListenDecisionControl::Switch];
            [self refreshFromPanel];
        }
        return YES;
    case ProbeViewKeyAction::voteArmedSide:
        [_listenDecisionView voteForControl:tonvik::mac::voteControlForArmedPosition(
                                                _panel->listenDecisionSnapshot().armedPosition)];
        return YES;
    case ProbeViewKeyAction::dropBoth:
        // The strip's Drop Both asks the question when the panel wants it answered.
        [_listenDecisionView
            decisionPressed:[_listenDecisionView
                                buttonFor:tonvik::ListenDecisionControl::DropBoth]];
        [self refreshFromPanel];
        return YES;
    }
    return NO;
}

- (BOOL)monitorKeyDown:(NSEvent*)event {
    // Tab and Shift-Tab follow the controls shown now; the loop is worked out when they are
    // pressed, not at every refresh. The view moves the focus itself, so that the control it
    // reaches is brought into view at once.
    if ([event keyCode] == tonvik::mac::kTabKeyCode && [event window] == [self window]) {
        [self refreshKeyViews];
        NSWindow* window = [self window];
        if (([event modifierFlags] & NSEventModifierFlagShift) != 0) {
            [window selectPreviousKeyView:self];
        } else {
            [window selectNextKeyView:self];
        }
        [self showFocusedControl];
        return YES;
    }
    const auto facts = [self keyFacts:event path:tonvik::mac::KeyEventPath::monitor];
    return [self performKeyAction:tonvik::mac::routeProbeViewKey(facts)];
}

- (BOOL)handleListenShortcut:(NSEvent*)event {
    const auto shortcut =
        tonvik::mac::listenShortcutAction([self keyFacts:event
                                                    path:tonvik::mac::KeyEventPath::monitor]);
    return shortcut.has_value() && [self performKeyAction:*shortcut];
}

- (void)keyDown:(NSEvent*)event {
    const auto facts = [self keyFacts:event path:tonvik::mac::KeyEventPath::keyDown];
    const ProbeViewKeyAction action = tonvik::mac::routeProbeViewKey(facts);
    if (action == ProbeViewKeyAction::transportSpace) {
        [self transportSpace:self];
        [self setNeedsDisplay:YES];
    } else if (![self performKeyAction:action]) {
        [super keyDown:event];
    }
}

- (void)captureTick:(NSTimer*)timer {
    (void)timer;
    if (_rendering || _panel->hostAdapter().operationDepth != 0) {
        return;
    }
    const bool faded = _panel->tickMatchTransitionForNativePanel(std::chrono::steady_clock::now());
    const bool captured = _panel->tickTargetCaptureForAdjust();
    const auto now = std::chrono::steady_clock::now();
    if (_refreshThrottle.refreshDue(faded || captured, now)) {
        [self refreshFromPanel];
    }
}

- (void)shutdown {
    [self stopVoteFlight];
    NSNotificationCenter* centre = [NSNotificationCenter defaultCenter];
    [centre removeObserver:self name:NSMenuDidBeginTrackingNotification object:nil];
    [centre removeObserver:self name:NSMenuDidEndTrackingNotification object:nil];
    _nativeMenuTrackingDepth.reset();
    [_captureTimer invalidate];
    _captureTimer = nil;
    [_rollingHeader stop];
    [_listenDecisionView cancelDecisionAcknowledgement];
    if (_listenShortcutMonitor != nil) {
        [NSEvent removeMonitor:_listenShortcutMonitor];
        [_listenShortcutMonitor release];
        _listenShortcutMonitor = nil;
    }
    [_targetBrowserPopover close];
    // A sheet still up ends with the panel: its completion lets its controller go.
    NSWindow* window = [self window];
    if (NSWindow* sheet = [window attachedSheet]) {
        [window endSheet:sheet];
    }
}

// The vote flight: a plus mark from the pressed Vote button into the pool count.

- (CAShapeLayer*)voteFlightLayer {
    if (_voteFlightLayer != nil) {
        return _voteFlightLayer;
    }
    [self setWantsLayer:YES];
    _voteFlightLayer = [[CAShapeLayer alloc] init];
    [_voteFlightLayer setName:@"Tonvik vote flight"];
    [_voteFlightLayer setBounds:CGRectMake(0, 0, 17, 17)];
    [_voteFlightLayer setPosition:CGPointMake(-100, -100)];
    [_voteFlightLayer setZPosition:1000];
    CGMutablePathRef plus = CGPathCreateMutable();
    CGPathAddRect(plus, NULL, CGRectMake(0, 6, 17, 5));
    CGPathAddRect(plus, NULL, CGRectMake(6, 0, 5, 17));
    [_voteFlightLayer setPath:plus];
    CGPathRelease(plus);
    [_voteFlightLayer setFillColor:[srgb(233, 255, 173) CGColor]];
    [[self layer] addSublayer:_voteFlightLayer];
    return _voteFlightLayer;
}

- (void)showVoteFlightFrom:(NSPoint)point {
    const std::string text = utf8Text([_prepareRange stringValue]);
    const tonvik::mac::VoteFlightConditions conditions{
        .prepareRangeHidden = [_prepareRange isHidden] != NO,
        .viewHiddenOrHasHiddenAncestor = [self isHiddenOrHasHiddenAncestor] != NO,
        .windowVisible = [[self window] isVisible] != NO,
        .reduceMotion =
            [[NSWorkspace sharedWorkspace] accessibilityDisplayShouldReduceMotion] != NO,
        .prepareText = text};
    const auto before = tonvik::mac::textBeforePoolMarker(text);
    if (tonvik::mac::voteFlightSkipped(conditions) || !before) {
        return;
    }
    NSDictionary* attributes = [NSDictionary dictionaryWithObject:[_prepareRange font]
                                                           forKey:NSFontAttributeName];
    const double width = [ns(*before) sizeWithAttributes:attributes].width;
    const NSRect bounds = [_prepareRange bounds];
    const NSPoint target = [_prepareRange
        convertPoint:NSMakePoint(tonvik::mac::voteFlightTargetX(width), NSMidY(bounds))
              toView:self];
    const auto points = tonvik::mac::voteFlightPoints({point.x, point.y}, {target.x, target.y},
                                                      [self isFlipped] != NO);
    NSMutableArray* values = [NSMutableArray arrayWithCapacity:points.size()];
    for (const tonvik::mac::FlightPoint& each : points) {
        [values addObject:[NSValue valueWithPoint:NSMakePoint(each.x, each.y)]];
    }
    CAKeyframeAnimation* flight = [CAKeyframeAnimation animationWithKeyPath:@"position"];
    [flight setValues:values];
    [flight setDuration:tonvik::mac::kVoteFlightSeconds];
    [[self voteFlightLayer] addAnimation:flight forKey:@"vote"];
}

- (void)stopVoteFlight {
    [_voteFlightLayer removeAnimationForKey:@"vote"];
}

- (NSUInteger)layoutWrites {
    return _layoutWrites;
}

- (BOOL)isRendering {
    return _rendering;
}

@end
