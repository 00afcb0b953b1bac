// The product surface's own controls and the actions behind them: the two menus, the contender
// stepper, the winner buttons, the loudness slider, the synchronous render of the contenders and
// the vote flight.

#import "mac/TonvikProbeView.h"

#import "mac/ProductAlert.h"
#import "mac/TonvikAuditionLevelCell.h"
#import "mac/TonvikConfirmationOptions.h"
#import "mac/TonvikNativeButton.h"
#import "mac/TonvikNoticeSheet.h"
#import "mac/TonvikPanelMenuButton.h"
#import "mac/TonvikProbeViewParts.h"
#import "mac/TonvikProductModeButton.h"
#import "mac/TonvikRollingHeader.h"

#include "mac/FxTargetPresetManager.h"
#include "mac/logic/CandidateRenderSequence.h"
#include "mac/logic/NoticeTexts.h"
#include "mac/logic/PreparationCountStep.h"
#include "mac/logic/ProductAssets.h"
#include "mac/logic/ProductMenusModel.h"
#include "panel/ReaperProbePanel.h"

#include <string>

using namespace tonvik::mac::probe;

namespace {

const char* const kVisualModeToolTip =
    "ENABLED: Helps understand what is happening \"under the hood\" by showing candidate data "
    "during tournament but using it actively undermines your ability to make unbiased "
    "judgements (in many surprising ways). Disable this mode when you are ready to proceed "
    "blindly.\n\nDISABLED: The Switch and Vote buttons flash to confirm that an action has "
    "been taken, letting you know that the system has responded. Otherwise, we aim to make "
    "you focus on the sound as much as possible.";
const char* const kSaveWinnerToolTip =
    "If your project contains random modulation, such as free-running LFOs, the end result "
    "after applying a winner is practically non-deterministic. You can still capture these "
    "\"magical moments\" by clicking this button: Save the current candidate\u2019s audio "
    "and audition level on a new muted REAPER track. This does not cast a vote or apply the "
    "candidate\u2019s settings. Great for happy accident -farming.";

NSBox* newCustomBox() {
    NSBox* box = [[NSBox alloc] initWithFrame:NSZeroRect];
    [box setBoxType:NSBoxCustom];
    [box setTitlePosition:NSNoTitle];
    return box;
}

TonvikPanelMenuButton* newMenu(NSString* title, std::initializer_list<NSString*> items, id target,
                               SEL action) {
    TonvikPanelMenuButton* menu = [[TonvikPanelMenuButton alloc] initWithFrame:NSZeroRect];
    [menu addItemWithTitle:title];
    for (NSString* item : items) {
        if (item == nil) {
            [[menu menu] addItem:[NSMenuItem separatorItem]];
        } else {
            [menu addItemWithTitle:item];
        }
    }
    [[menu menu] setAutoenablesItems:NO];
    [menu setTarget:target];
    [menu setAction:action];
    return menu;
}

} // namespace

// The render's steps over this view.
class ViewRenderSteps final : public tonvik::mac::CandidateRenderSteps {
  public:
    ViewRenderSteps(TonvikProbeView* view, tonvik::ReaperProbePanel& panel, BOOL& rendering,
                    NSTextView* status)
        : view_(view), panel_(panel), rendering_(rendering), status_(status) {}
    bool rendering() const override { return rendering_; }
    void setRendering(bool rendering) override { rendering_ = rendering; }
    bool blindPreparationReviewVisible() const override {
        return panel_.blindPreparationReviewVisible();
    }
    bool canPrepareCandidates() const override { return panel_.canPrepareCandidates(); }
    bool canEditCandidateCount() const override { return panel_.canEditCandidateCount(); }
    void refreshProductPanel() override { [view_ refreshProductPanel]; }
    void setRenderProgressCallback(tonvik::mac::RenderProgressCallback callback) override {
        panel_.setRenderProgressCallback(std::move(callback));
    }
    void showProgress(const std::string& text) override {
        [status_ setString:ns(text)];
        [view_ display];
        [[view_ window] display];
    }
    void renderSelectedPreparation() override { panel_.renderSelectedPreparation(); }
    void refreshFromPanel() override { [view_ refreshFromPanel]; }
    bool sheetAttached() const override { return [[view_ window] attachedSheet] != nil; }
    void makeViewFirstResponder() override { [[view_ window] makeFirstResponder:view_]; }

  private:
    TonvikProbeView* view_;
    tonvik::ReaperProbePanel& panel_;
    BOOL& rendering_;
    NSTextView* status_;
};

@implementation TonvikProbeView (ProductControls)

- (TonvikNativeButton*)stepButton:(NSString*)title label:(NSString*)label {
    TonvikNativeButton* button = [[TonvikNativeButton alloc] initWithFrame:NSZeroRect];
    [button setTitle:title];
    [button setBordered:NO];
    [button setFlatPreparationStyle:YES];
    [button setCornerRadius:3];
    [button setTarget:self];
    [button setAction:@selector(stepPreparationCount:)];
    [button setAccessibilityLabel:label];
    [[_prepareStepper contentView] addSubview:button];
    return button;
}

- (void)createPrepareRegion {
    _prepareRange = newLabel(true);
    [self addSubview:_prepareRange];
    _preparePoolDivider = newCustomBox();
    [_preparePoolDivider setBorderWidth:0];
    [_preparePoolDivider setFillColor:srgb(87, 101, 92)];
    [self addSubview:_preparePoolDivider];
    _prepareStepper = newCustomBox();
    [_prepareStepper setContentViewMargins:NSZeroSize];
    [_prepareStepper setBorderWidth:1];
    [_prepareStepper setCornerRadius:5];
    [_prepareStepper setFillColor:srgb(28, 36, 35)];
    [_prepareStepper setBorderColor:srgb(96, 114, 104)];
    [_prepareStepper setAccessibilityLabel:@"Candidates to prepare"];
    [self addSubview:_prepareStepper];
    _prepareSmaller = [self stepButton:@"\u2212" label:@"Prepare fewer contenders"];
    _prepareCount = newLabel(false);
    [_prepareCount setAlignment:NSTextAlignmentRight];
    [[_prepareStepper contentView] addSubview:_prepareCount];
    _prepareLarger = [self stepButton:@"+" label:@"Increase batch size"];
    [_prepareButton setTarget:self];
    [_prepareButton setAction:@selector(renderProductCandidates)];
    [_prepareButton setFlatPreparationStyle:YES];
    [_prepareButton setCornerRadius:5];
}

- (void)createProductControls {
    _outputStatus = newLabel(false);
    _actionCaption = newLabel(true);
    [self addSubview:_outputStatus];
    [self addSubview:_actionCaption];
    _rollingHeader = [[TonvikRollingHeader alloc] initWithFrame:NSZeroRect];
    [self addSubview:_rollingHeader positioned:NSWindowBelow relativeTo:nil];
    [self createPrepareRegion];
    _auditionLevelLabel = newLabel(false);
    [self addSubview:_auditionLevelLabel];
    _visualMode = [self addPushButton:@"Visual mode" action:@selector(toggleVisualMode:)];
    [_visualMode setButtonType:NSButtonTypeSwitch];
    [_visualMode setToolTip:ns(kVisualModeToolTip)];
    _applyWinnerLevel = [self addPushButton:@"Apply winner with audition level"
                                     action:@selector(applyWinnerWithLevel:)];
    _keepBefore = [self addPushButton:@"Keep Before" action:@selector(keepBefore:)];
    _retryMuted = [self addPushButton:@"Retry muted audition" action:@selector(retryMuted:)];
    _concludedSave = [self addPushButton:@"Save Winner Render" action:@selector(saveWinnerRender:)];
    [_concludedSave setToolTip:ns(kSaveWinnerToolTip)];
    _auditionLevel = [[NSSlider alloc] initWithFrame:NSZeroRect];
    [_auditionLevel setCell:[[[TonvikAuditionLevelCell alloc] init] autorelease]];
    [_auditionLevel setMinValue:-35];
    [_auditionLevel setMaxValue:-3];
    [_auditionLevel setContinuous:YES];
    [_auditionLevel setTarget:self];
    [_auditionLevel setAction:@selector(auditionLevelChanged:)];
    [_auditionLevel setAccessibilityLabel:@"Audition loudness"];
    [self addSubview:_auditionLevel];
    _productMenu = newMenu(@"Tonvik", {@"FX Target Presets\u2026", nil, @"About Tonvik\u2026"},
                           self, @selector(productMenuSelected:));
    _optionsMenu = newMenu(@"Options",
                           {@"Range follows center", @"Safety cap\u2026", @"Match fade\u2026",
                            @"Visual mode", @"Lower quality (faster) candidate rendering",
                            @"Hide audition discard warning", @"Switch / Vote confirmation\u2026"},
                           self, @selector(optionsMenuSelected:));
    [self addSubview:_productMenu];
    [self addSubview:_optionsMenu];
    [_productModeButton setMouseOnly:YES];
}

- (void)drawRect:(NSRect)dirtyRect {
    [panelBackground() setFill];
    NSRectFill(dirtyRect);
    const NSRect bounds = [self bounds];
    [topStrip() setFill];
    NSRectFill(NSMakeRect(NSMinX(bounds), NSMaxY(bounds) - 26, NSWidth(bounds), 26));
}

- (void)transportSpace:(id)sender {
    (void)sender;
    if (_rendering || _nativeMenuTrackingDepth.tracking() || [[self window] attachedSheet] != nil) {
        return;
    }
    _panel->handleSpaceKeyForNativePanel();
}

- (void)toggleVisualMode:(id)sender {
    (void)sender;
    _panel->setVisualModeEnabled(!_panel->visualMode());
    [self refreshFromPanel];
}

- (void)stepPreparationCount:(id)sender {
    const auto step = tonvik::mac::preparationCountStep(
        _panel->candidateCountChoices(), _panel->selectedCandidateCount(),
        sender == _prepareSmaller ? tonvik::mac::PreparationStepDirection::fewer
                                  : tonvik::mac::PreparationStepDirection::more);
    if (!step.refresh) {
        return;
    }
    if (step.newCount) {
        _panel->setSelectedCandidateCount(*step.newCount);
    }
    [self refreshFromPanel];
}

- (void)keepBefore:(id)sender {
    (void)sender;
    _panel->keepBaselineAndEndRun();
    [self refreshFromPanel];
}

- (void)retryMuted:(id)sender {
    (void)sender;
    _panel->retryMutedAudition();
    [self refreshFromPanel];
}

- (void)saveWinnerRender:(id)sender {
    (void)sender;
    _panel->saveCurrentAuditionRender();
    [self refreshFromPanel];
}

- (void)auditionLevelChanged:(id)sender {
    (void)sender;
    const bool dragging = [[NSApp currentEvent] type] == NSEventTypeLeftMouseDragged;
    _panel->setAuditionLevel([_auditionLevel doubleValue], !dragging);
    [_auditionLevelLabel setStringValue:ns(_panel->auditionLevelText())];
}

- (void)applyWinnerWithLevel:(id)sender {
    (void)sender;
    [self applyProductWinner:YES];
}

- (void)applyProductWinner:(BOOL)withAuditionLevel {
    if (!_panel->auditionWinnerRequiresReplaceAutomationConfirmation()) {
        _panel->applyAuditionWinner(false, withAuditionLevel);
        [self refreshFromPanel];
        return;
    }
    NSAlert* alert = productAlert();
    [alert setMessageText:@"Replace target automation?"];
    [alert setInformativeText:ns(_panel->auditionWinnerReplaceAutomationDetail())];
    [alert addButtonWithTitle:@"Replace"];
    [alert addButtonWithTitle:@"Cancel"];
    TonvikProbeView* view = [self retain]; // until the sheet ends
    tonvik::ReaperProbePanel* panel = _panel;
    beginProductAlertSheet(alert, [self window], ^(NSModalResponse response) {
      if (response == NSAlertFirstButtonReturn) {
          panel->applyAuditionWinner(true, withAuditionLevel);
      }
      [view refreshFromPanel];
      [view release];
    });
}

- (void)renderProductCandidates {
    ViewRenderSteps steps(self, *_panel, _rendering, _candidateStatusText);
    tonvik::mac::renderProductCandidates(steps);
}

- (void)showAbout {
    NSWindow* window = [self window];
    if (window == nil || [window attachedSheet] != nil) {
        return;
    }
    const std::string notices = tonvik::mac::noticesText(tonvik::mac::licenseAgreementText(),
                                                         tonvik::mac::privacyNoticeText(),
                                                         tonvik::mac::thirdPartyNoticesText());
    const std::string detail = tonvik::mac::aboutDetailText(tonvik::ReaperProbePanel::buildStamp());
    [[[TonvikNoticeSheet alloc] init] showAbout:window detail:ns(detail) notices:ns(notices)];
}

- (void)productMenuSelected:(id)sender {
    const auto choice = tonvik::mac::productMenuChoiceAt(
        static_cast<int>([static_cast<NSPopUpButton*>(sender) indexOfSelectedItem]) - 1);
    if (choice == tonvik::mac::ProductMenuChoice::fxTargetPresets) {
        [self openFxTargetPresets:sender];
    } else if (choice == tonvik::mac::ProductMenuChoice::about) {
        [self showAbout];
    }
}

- (void)optionsMenuSelected:(id)sender {
    using tonvik::mac::OptionsMenuChoice;
    const auto choice = tonvik::mac::optionsMenuChoiceAt(
        static_cast<int>([static_cast<NSPopUpButton*>(sender) indexOfSelectedItem]) - 1);
    if (!choice) {
        return;
    }
    tonvik::HostAdapter& host = _panel->hostAdapter();
    switch (*choice) {
    case OptionsMenuChoice::toggleRangeFollowsCenter:
        _panel->setAdjustRangeFollowsCenter(!_panel->adjustTargets().rangeFollowsCenter);
        break;
    case OptionsMenuChoice::editSafetyCap:
        [self editListenRenderCap:sender];
        return; // the prompt refreshes itself
    case OptionsMenuChoice::editMatchFade:
        if (const auto seconds = _panel->promptMatchFadeDurationSeconds()) {
            _panel->setMatchFadeDurationSeconds(*seconds);
        }
        break;
    case OptionsMenuChoice::toggleVisualMode:
        _panel->setVisualModeEnabled(!_panel->visualMode());
        break;
    case OptionsMenuChoice::toggleLowerQualityCandidateRendering:
        _panel->setLowerQualityCandidateRendering(!host.lowerQualityCandidateRendering());
        break;
    case OptionsMenuChoice::toggleAuditionDiscardWarning:
        host.saveAuditionDiscardWarningVisible(!host.auditionDiscardWarningVisible());
        break;
    case OptionsMenuChoice::showConfirmationOptions:
        // Owned by its sheet from here on.
        [[[TonvikConfirmationOptions alloc] initWithPanel:_panel owner:[self window]] show];
        break;
    }
    [self refreshFromPanel];
}

@end
