#import "mac/TonvikListenDecisionView.h"
#import "mac/CommonModesTimer.h"

#import "mac/DrawListPainter.h"
#import "mac/ProductAlert.h"
#import "mac/SystemTextWidth.h"
#import "mac/TonvikDecisionFlash.h"
#import "mac/TonvikListenDecisionHost.h"
#import "mac/TonvikNativeButton.h"
#import "mac/TonvikStrings.h"

#include "mac/logic/ListenDecisionStripLook.h"
#include "mac/logic/ListenDecisionVote.h"
#include "mac/logic/PanelPalette.h"
#include "panel/ReaperProbePanel.h"

#include <initializer_list>
#include <string>

using tonvik::ListenDecisionControl;
using tonvik::mac::ListenDecisionStripLook;
using tonvik::mac::ns;

namespace {

const char* const kSwitchToolTip =
    "Press [ARROW LEFT/RIGHT] to switch between current left and right candidate. Be sure "
    "the switching actually happened: Note visual confirmation \"flash\" with your "
    "peripheral view.\n\nThe goal is to be able to tweak audio without looking directly at "
    "the screen. If the default \"flash\" is insufficient for your visual perception "
    "ability, see Options -> Switch / Vote confirmation... for more prominent visual "
    "confirmation styles.";
const char* const kVoteToolTip =
    "Voting keeps a candidate participating in the tournament. Press [ENTER] to Vote for the "
    "currently audible side render. If you find this candidate worse than the other, press "
    "[ARROW LEFT/RIGHT] first to Switch back to the better one and note visual Switch "
    "confirmation before pressing [ENTER] to Vote the better candidate. Votes are also "
    "confirmed visually.\n\nThe goal is to be able to tweak audio without looking directly "
    "at the screen. If the default \"flash\" is insufficient for your peripheral view, see "
    "Options -> Switch / Vote confirmation... for more prominent visual confirmation styles.";
const char* const kDropToolTip =
    "Press [ESC] when both candidates clearly are not worthy for further tournament "
    "participation. This essentially tells Tonvik \"both of these candidates are bad or far "
    "too 'tonvik'...\" unlike in a voting scenario, where the losing side is not necessarily "
    "bad, but merely deemed worse. This will save your time, when used reasonably!";
const char* const kSaveRenderToolTip =
    "If your project contains random modulation, such as free-running LFOs, the end result "
    "after applying a winner is practically non-deterministic. You can still capture these "
    "\"magical moments\" by clicking this button: Save the current candidate\u2019s audio "
    "and audition level on a new muted REAPER track. This does not cast a vote or apply the "
    "candidate\u2019s settings. Great for happy accident -farming.";

NSColor* stripBackground() {
    return [NSColor colorWithSRGBRed:39 / 255.0 green:44 / 255.0 blue:50 / 255.0 alpha:1];
}

NSColor* captionColour() {
    return [NSColor colorWithSRGBRed:156 / 255.0 green:205 / 255.0 blue:119 / 255.0 alpha:1];
}

} // namespace

// The vote's steps over this strip and the view that holds it.
class StripVoteSteps final : public tonvik::mac::ListenDecisionVoteSteps {
  public:
    StripVoteSteps(TonvikListenDecisionView* strip, id<TonvikListenDecisionHost> host,
                   NSPoint source)
        : strip_(strip), host_(host), source_(source) {}
    void stopVoteFlight() override { [host_ stopVoteFlight]; }
    void acknowledge(ListenDecisionControl control) override {
        [strip_ acknowledgeDecision:control];
    }
    void refreshFromPanel() override { [host_ refreshFromPanel]; }
    void showVoteFlight() override { [host_ showVoteFlightFrom:source_]; }

  private:
    TonvikListenDecisionView* strip_;
    id<TonvikListenDecisionHost> host_;
    NSPoint source_;
};

@implementation TonvikListenDecisionView

@synthesize interactionSuspended = _interactionSuspended;

- (TonvikNativeButton*)addButton:(SEL)action {
    TonvikNativeButton* button = [[TonvikNativeButton alloc] initWithFrame:NSZeroRect];
    [button setMouseOnly:YES];
    [button setCornerRadius:10];
    [button setBezelStyle:NSBezelStyleRegularSquare];
    [button setButtonType:NSButtonTypeMomentaryPushIn];
    [button setTarget:action != NULL ? self : nil];
    [button setAction:action];
    [self addSubview:button];
    return button;
}

- (NSTextField*)addLabel {
    NSTextField* label = [[NSTextField alloc] initWithFrame:NSZeroRect];
    [label setBezeled:NO];
    [label setDrawsBackground:NO];
    [label setEditable:NO];
    [label setSelectable:NO];
    [label setAlignment:NSTextAlignmentCenter];
    [label setFont:[NSFont systemFontOfSize:10]];
    // The panel's own dim text: the system's tertiary label colour is 1.5:1 on the strip here
    // and 2.2:1 on macOS's dark appearance, too faint to read the key hints by.
    [label setTextColor:tonvik::mac::nsColor(tonvik::mac::palette::dimText)];
    [self addSubview:label];
    return label;
}

- (instancetype)initWithPanel:(tonvik::ReaperProbePanel*)panel {
    self = [super initWithFrame:NSZeroRect];
    if (self == nil) {
        return nil;
    }
    _panel = panel;
    [self setWantsLayer:YES];
    _transportButton = [self addButton:@selector(transportPressed:)];
    _dropButton = [self addButton:@selector(decisionPressed:)];
    _switchButton = [self addButton:@selector(switchPressed:)];
    [_switchButton setWantsLayer:YES];
    _voteFirstButton = [self addButton:@selector(decisionPressed:)];
    _voteSecondButton = [self addButton:@selector(decisionPressed:)];
    _saveRenderButton = [self addButton:@selector(decisionPressed:)];
    _transportHint = [self addLabel];
    _dropHint = [self addLabel];
    _switchHint = [self addLabel];
    _voteFirstHint = [self addLabel];
    _voteSecondHint = [self addLabel];
    _saveRenderHint = [self addLabel];
    _decisionFlash = [[TonvikDecisionFlash alloc] init];
    for (int side = 0; side < 2; ++side) {
        _candidateInfo[side] = [self addButton:NULL];
        [_candidateInfo[side] setTitle:@"i"];
        _candidateState[side] = [self addLabel];
    }
    [_switchButton setToolTip:ns(kSwitchToolTip)];
    [_voteFirstButton setToolTip:ns(kVoteToolTip)];
    [_voteSecondButton setToolTip:ns(kVoteToolTip)];
    [_dropButton setToolTip:ns(kDropToolTip)];
    [_saveRenderButton setToolTip:ns(kSaveRenderToolTip)];
    [self refreshLayout];
    return self;
}

- (void)dealloc {
    [self cancelDecisionAcknowledgement];
    [_decisionFlash stop];
    [_decisionFlash release];
    for (int side = 0; side < 2; ++side) {
        [_candidateInfo[side] release];
        [_candidateState[side] release];
    }
    for (NSView* view : std::initializer_list<NSView*>{
             _transportButton, _dropButton, _switchButton, _voteFirstButton, _voteSecondButton,
             _saveRenderButton, _transportHint, _dropHint, _switchHint, _voteFirstHint,
             _voteSecondHint, _saveRenderHint}) {
        [view release];
    }
    [super dealloc];
}

- (BOOL)isFlipped {
    return YES;
}

- (TonvikNativeButton*)buttonFor:(ListenDecisionControl)control {
    TonvikNativeButton* buttons[] = {_transportButton, _dropButton,       _switchButton,
                                     _voteFirstButton, _voteSecondButton, _saveRenderButton};
    return buttons[static_cast<int>(control)];
}

- (NSTextField*)hintFor:(ListenDecisionControl)control {
    NSTextField* hints[] = {_transportHint, _dropHint,       _switchHint,
                            _voteFirstHint, _voteSecondHint, _saveRenderHint};
    return hints[static_cast<int>(control)];
}

- (TonvikNativeButton*)infoButtonOfSide:(int)side {
    return _candidateInfo[side];
}

- (NSTextField*)captionOfSide:(int)side {
    return _candidateState[side];
}

- (TonvikDecisionFlash*)decisionFlash {
    return _decisionFlash;
}

- (NSTimer*)pulseTimer {
    return _pulseTimer;
}

- (void)setFrameSize:(NSSize)size {
    [super setFrameSize:size];
    [self refreshLayout];
}

- (void)refreshLayout {
    if (_transportButton == nil) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    _snapshot = tonvik::mac::amendedListenDecisionSnapshot(
        _panel->listenDecisionSnapshot(), _interactionSuspended, _acknowledgement.control(),
        _acknowledgement.elapsedSeconds(now));
    const ListenDecisionStripLook look = tonvik::mac::listenDecisionStripLook(
        _snapshot, NSWidth([self bounds]), [NSFont systemFontSize],
        tonvik::mac::systemFontMeasurer());
    for (int index = 0; index < 6; ++index) {
        const tonvik::mac::ListenDecisionButtonLook& control = look.buttons[index];
        TonvikNativeButton* button = [self buttonFor:static_cast<ListenDecisionControl>(index)];
        [button setFrame:tonvik::mac::nsRect(control.frame)];
        [button setTitle:ns(control.title)];
        [button setFont:[NSFont systemFontOfSize:control.fontSize]];
        [button setEnabled:control.enabled];
        [button setConfirmationPressed:control.pressed];
        [button setConfirmationPulse:control.pulse];
        [button setAccessibilityHelp:control.accessibilityHelp.empty()
                                         ? nil
                                         : ns(control.accessibilityHelp)];
        [button setVisualActive:control.visualActive];
        [button setNeedsDisplay:YES];
        NSTextField* hint = [self hintFor:static_cast<ListenDecisionControl>(index)];
        [hint setFrame:tonvik::mac::nsRect(control.hintFrame)];
        [hint setStringValue:ns(control.keyHint)];
    }
    for (int side = 0; side < 2; ++side) {
        const tonvik::mac::ListenDecisionSideLook& sideLook = look.sides[side];
        [_candidateInfo[side] setHidden:!sideLook.shown];
        [_candidateState[side] setHidden:!sideLook.shown];
        if (!sideLook.shown) {
            continue;
        }
        [_candidateInfo[side] setFrame:tonvik::mac::nsRect(sideLook.infoFrame)];
        [_candidateInfo[side] setToolTip:ns(_panel->visualCandidateTargetValues(side))];
        [_candidateState[side] setFrame:tonvik::mac::nsRect(sideLook.captionFrame)];
        [_candidateState[side] setStringValue:ns(sideLook.caption)];
        [_candidateState[side] setTextColor:captionColour()];
    }
}

- (void)drawRect:(NSRect)dirtyRect {
    [stripBackground() setFill];
    NSRectFill(NSIntersectionRect(dirtyRect, [self bounds]));
    [super drawRect:dirtyRect];
}

- (void)acknowledgeDecision:(ListenDecisionControl)control {
    [_decisionFlash start:_panel->decisionConfirmationStyle() owner:[self window]];
    _acknowledgement.start(control, std::chrono::steady_clock::now());
    [_pulseTimer invalidate];
    _pulseTimer = scheduleCommonModesTimer(1.0 / 30, self, @selector(pulseTick:));
    [self refreshLayout];
}

- (void)pulseTick:(NSTimer*)timer {
    (void)timer;
    [[self retain] autorelease]; // the timer may hold the last reference
    if (!_acknowledgement.tick(std::chrono::steady_clock::now())) {
        [_pulseTimer invalidate];
        _pulseTimer = nil;
    }
    [self refreshLayout];
}

- (void)cancelDecisionAcknowledgement {
    [_pulseTimer invalidate];
    _pulseTimer = nil;
    _acknowledgement.cancel();
    [_decisionFlash stop];
}

- (void)viewWillMoveToWindow:(NSWindow*)window {
    if (window == nil) {
        [self cancelDecisionAcknowledgement];
    }
    [super viewWillMoveToWindow:window];
}

// The view that holds the strip, when it answers the host's calls.
- (id<TonvikListenDecisionHost>)host {
    NSView* superview = [self superview];
    for (SEL call : {
             @selector(stopVoteFlight), @selector(showVoteFlightFrom:), @selector(refreshFromPanel)
         }) {
        if (![superview respondsToSelector:call]) {
            return nil;
        }
    }
    return static_cast<id<TonvikListenDecisionHost>>(superview);
}

- (void)switchPressed:(id)sender {
    (void)sender;
    if (_panel->switchAuditionCandidate()) {
        [self acknowledgeDecision:ListenDecisionControl::Switch];
    }
}

- (void)voteForControl:(ListenDecisionControl)control {
    NSView* superview = [self superview];
    NSButton* vote =
        control == ListenDecisionControl::VoteSecond ? _voteSecondButton : _voteFirstButton;
    const NSRect bounds = [vote bounds];
    const NSPoint source = [vote convertPoint:NSMakePoint(NSMidX(bounds), NSMidY(bounds))
                                       toView:superview];
    StripVoteSteps steps(self, [self host], source);
    tonvik::mac::voteFromListenDecision(*_panel, control, steps);
}

- (void)decisionPressed:(id)sender {
    if (sender == _voteFirstButton || sender == _voteSecondButton) {
        [self voteForControl:sender == _voteFirstButton ? ListenDecisionControl::VoteFirst
                                                        : ListenDecisionControl::VoteSecond];
        return;
    }
    if (sender == _dropButton) {
        if (_panel->dropBoth() && _panel->tournamentDropConfirmationPending()) {
            NSAlert* alert = productAlert();
            [alert setMessageText:@"Drop both tournament candidates?"];
            [alert setInformativeText:ns(_panel->tournamentDropConfirmationDetail())];
            [alert addButtonWithTitle:@"Drop Both"];
            [alert addButtonWithTitle:@"Keep Listening"];
            if (runProductAlert(alert) == NSAlertFirstButtonReturn) {
                _panel->confirmTournamentDropBoth();
            } else {
                _panel->cancelTournamentDropBoth();
            }
        }
    } else if (sender == _saveRenderButton) {
        _panel->saveCurrentAuditionRender();
    }
    [self refreshLayout];
}

- (void)transportPressed:(id)sender {
    (void)sender;
    _panel->handleSpaceKeyForNativePanel();
    [self refreshLayout];
}

@end
