// The commands behind the main view's buttons and two menu items: each one panel command and a
// refresh; the decisions are the panel's.

#import "mac/TonvikProbeView.h"

#import "mac/TargetHideConfirmation.h"
#import "mac/TonvikNativeButton.h"

#include "mac/FxTargetPresetManager.h"
#include "mac/logic/PrimaryAction.h"
#include "panel/ReaperProbePanel.h"

@implementation TonvikProbeView (Commands)

- (void)productModeClicked:(id)sender {
    (void)sender;
    using tonvik::mac::PrimaryAction;
    const PrimaryAction action = tonvik::mac::primaryAction(
        {.rendering = _rendering != NO,
         .selectedModeSegment = _panel->selectedModeSegment(),
         .blindPreparationReviewVisible = _panel->blindPreparationReviewVisible(),
         .applyWinnerAvailable = _panel->comparisonPresentation().applyWinnerAvailable});
    switch (action) {
    case PrimaryAction::ignore:
        return;
    case PrimaryAction::switchToBlind:
        _panel->setSelectedModeSegment(1);
        break;
    case PrimaryAction::renderCandidates:
        [self renderProductCandidates];
        break;
    case PrimaryAction::applyWinnerWithoutLevel:
        [self applyProductWinner:NO];
        break;
    case PrimaryAction::endRun:
        _panel->endListenRun();
        break;
    }
    [self refreshFromPanel];
}

- (void)toggleTouchedTargetCapture:(id)sender {
    _panel->setTouchedTargetCaptureEnabled([static_cast<NSButton*>(sender) state] ==
                                           NSControlStateValueOn);
    [self refreshFromPanel];
}

- (void)clearTargets:(id)sender {
    (void)sender;
    if (!_panel->clearAdjustTargets(false)) {
        confirmPendingTargetHide(*_panel);
    }
    _panel->refreshProjectTargetBrowser();
    [self refreshFromPanel];
}

- (void)toggleAllTargetRows:(id)sender {
    (void)sender;
    _panel->toggleAllAdjustTargetRows();
    [_adjustTargetRowsView refreshFromPanel];
}

- (void)editListenRenderCap:(id)sender {
    (void)sender;
    if (const auto seconds = _panel->promptListenRenderCapSeconds()) {
        _panel->setListenRenderCapSeconds(*seconds);
    }
    [self refreshFromPanel];
}

- (void)openFxTargetPresets:(id)sender {
    (void)sender;
    tonvik::showNativeFxTargetPresetManager(*_panel, [self window]);
    [self refreshFromPanel];
}

- (void)cancelRun:(id)sender {
    (void)sender;
    if (_rendering) {
        return;
    }
    const bool done = _panel->blindPreparationReviewVisible()
                          ? _panel->cancelBlindPreparationReview()
                          : _panel->endListenRun();
    if (done) {
        [self refreshFromPanel];
    }
}

- (void)startBaselineMatch:(id)sender {
    (void)sender;
    // Titled "Continue Match" once the Baseline Match has selected: it goes back to that match,
    // which a fresh start would refuse.
    const bool done = _panel->comparisonActionContinues()
                          ? _panel->continueBaselineMatch()
                          : _panel->startBaselineMatchAgainstBefore();
    if (done) {
        [self refreshFromPanel];
    }
}

@end
