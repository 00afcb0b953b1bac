#import "mac/TonvikDecisionFlash.h"
#import "mac/CommonModesTimer.h"

#import "mac/DrawListPainter.h"
#import "mac/TonvikFlashWindow.h"

using tonvik::DecisionConfirmationStyle;
using tonvik::mac::DecisionFlashOverlay;

@implementation TonvikDecisionFlash

- (void)dealloc {
    [self stop];
    [super dealloc];
}

- (NSWindow*)overlay {
    return _overlay;
}

- (NSTimer*)timer {
    return _timer;
}

- (void)start:(DecisionConfirmationStyle)style owner:(NSWindow*)owner {
    [self start:style owner:owner interactionOwner:owner];
}

- (void)start:(DecisionConfirmationStyle)style
               owner:(NSWindow*)owner
    interactionOwner:(NSWindow*)interactionOwner {
    [self stop];
    NSWindow* interaction = interactionOwner != nil ? interactionOwner : owner;
    const std::optional<DecisionFlashOverlay> plan = tonvik::mac::decisionFlashOverlay({
        .style = style,
        .hasOwner = owner != nil,
        .reduceMotion =
            [[NSWorkspace sharedWorkspace] accessibilityDisplayShouldReduceMotion] == YES,
        .ownerFrame = tonvik::mac::drawRect([owner frame]),
        .ownerScreenFrame = tonvik::mac::drawRect(
            [([owner screen] != nil ? [owner screen] : [NSScreen mainScreen]) frame]),
        .ownerLevel = [owner level],
        .interactionOwnerLevel = [interaction level],
    });
    if (!plan) {
        return;
    }
    _owner = owner;
    _style = style;
    _plan = plan;
    _overlay = [[TonvikFlashWindow alloc] initWithContentRect:tonvik::mac::nsRect(plan->frame)
                                                    styleMask:NSWindowStyleMaskNonactivatingPanel
                                                      backing:NSBackingStoreBuffered
                                                        defer:NO];
    [_overlay setReleasedWhenClosed:NO];
    [_overlay setOpaque:NO];
    [_overlay setHasShadow:NO];
    [_overlay setIgnoresMouseEvents:YES];
    [_overlay setHidesOnDeactivate:YES];
    [_overlay setLevel:static_cast<NSInteger>(plan->level)];
    [_overlay setBackgroundColor:tonvik::mac::nsColor(plan->colour)];
    [owner addChildWindow:_overlay ordered:NSWindowAbove];
    _started = std::chrono::steady_clock::now();
    [self tick:nil];
    if (_overlay == nil) { // the clock said the flash is already over
        return;
    }
    [_overlay orderFront:nil];

    observeLossOfAttention(self, @selector(ownerInactive:), interaction);
    [[NSNotificationCenter defaultCenter] addObserver:self
                                             selector:@selector(ownerInactive:)
                                                 name:NSWindowWillCloseNotification
                                               object:owner];
    _timer = scheduleCommonModesTimer(1.0 / 60, self, @selector(tick:));
}

- (void)tick:(NSTimer*)timer {
    (void)timer;
    if (_overlay == nil || !_plan) {
        [self stop];
        return;
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
    const std::optional<double> alpha = tonvik::mac::decisionFlashAlpha(*_plan, elapsed);
    if (!alpha) {
        [self stop];
        return;
    }
    [_overlay setAlphaValue:*alpha];
}

- (void)ownerInactive:(NSNotification*)notification {
    (void)notification;
    [self stop];
}

// The timer goes last: it holds the flash, which may go with it.
- (void)stop {
    [[NSNotificationCenter defaultCenter] removeObserver:self];
    if (_overlay != nil) {
        [_owner removeChildWindow:_overlay];
        [_overlay orderOut:nil];
        [_overlay release];
        _overlay = nil;
    }
    _plan.reset();
    _owner = nil;
    NSTimer* timer = _timer;
    _timer = nil;
    [timer invalidate];
}

@end
