#import "mac/TonvikProbeView+ContextualActions.h"

#import "mac/ProductAlert.h"
#import "mac/ProductAlertContentMac.h"
#import "mac/TonvikStrings.h"

#include "mac/logic/ContextualSheetPlan.h"
#include "mac/logic/ReplaceAutomationConfirmation.h"
#include "panel/ReaperProbePanel.h"

#include <optional>
#include <string>

using namespace tonvik;
using namespace tonvik::mac;

namespace {

NSAlert* contextualSheetAlert(const ContextualSheetPlan& plan) {
    NSAlert* alert = productAlert();
    [alert setMessageText:tonvik::mac::ns(plan.messageText)];
    [alert setInformativeText:tonvik::mac::ns(plan.informativeText)];
    for (const ContextualSheetButton& row : plan.buttons) {
        NSButton* button = [alert addButtonWithTitle:tonvik::mac::ns(row.title)];
        [button setEnabled:row.enabled ? YES : NO];
        if (!row.toolTip.empty()) {
            [button setToolTip:tonvik::mac::ns(row.toolTip)];
        }
        [button setKeyEquivalent:tonvik::mac::ns(row.keyEquivalent)];
    }
    return alert;
}

} // namespace

// The sheet's answer, for the presentation it was built from.
@interface TonvikProbeView (ContextualActionsCompletion)
- (void)completeContextualSheet:(const ContextualActionsPresentation&)presentation
                         answer:(long)answer;
- (void)confirmReplaceFor:(const ContextualActionsPresentation&)presentation
               completion:(const ContextualSheetCompletion&)completion;
@end

@implementation TonvikProbeView (ContextualActionsCompletion)

- (void)completeContextualSheet:(const ContextualActionsPresentation&)presentation
                         answer:(long)answer {
    const ContextualSheetCompletion completion =
        contextualSheetCompletion(presentation, answer, replaceAutomationQuestions(*_panel));
    switch (completion.step) {
    case ContextualSheetStep::dispatch:
        _panel->dispatchContextualAction(completion.command, presentation.contextKey, false);
        [self finishCompletionSheet];
        return;
    case ContextualSheetStep::confirmReplace:
        [self confirmReplaceFor:presentation completion:completion];
        return;
    case ContextualSheetStep::dismiss:
        if (completion.automaticKey) {
            _panel->dismissAutomaticContextualAction(*completion.automaticKey);
        }
        [self finishCompletionSheet];
        return;
    }
}

- (void)confirmReplaceFor:(const ContextualActionsPresentation&)presentation
               completion:(const ContextualSheetCompletion&)completion {
    const ContextualActionCommand command = completion.command;
    const std::string contextKey = presentation.contextKey;
    NSAlert* alert = productAlertWithContent(*completion.replaceAlert);
    // The sheet keeps the view until it has answered; the open flag stays set meanwhile.
    [self retain];
    beginProductAlertSheet(alert, [self window], ^(NSModalResponse response) {
      if (replaceAutomationConfirmed(response)) {
          _panel->dispatchContextualAction(command, contextKey, true);
          [self finishCompletionSheet];
      } else {
          // Back to the choice, built afresh from the panel.
          _completionSheetOpen = NO;
          [self showContextualActionsSheet];
      }
      [self release];
    });
}

@end

@implementation TonvikProbeView (ContextualActions)

- (void)openContextualActions:(id)sender {
    (void)sender;
    [self showContextualActionsSheet];
}

- (void)showContextualActionsSheet {
    if (_completionSheetOpen) {
        return;
    }
    const ContextualActionsPresentation presentation = _panel->contextualActionsPresentation();
    const std::optional<ContextualSheetPlan> plan = contextualSheetPlan(presentation);
    if (!plan) {
        return;
    }
    _completionSheetOpen = YES;
    NSAlert* alert = contextualSheetAlert(*plan);
    // The completion answers for the presentation the sheet shows, whatever the panel says
    // by then; the view stays until it has run.
    [self retain];
    beginProductAlertSheet(alert, [self window], ^(NSModalResponse response) {
      [self completeContextualSheet:presentation answer:response];
      [self release];
    });
}

- (void)finishCompletionSheet {
    _completionSheetOpen = NO;
    [[self window] makeFirstResponder:self];
    [self refreshFromPanel];
}

@end
