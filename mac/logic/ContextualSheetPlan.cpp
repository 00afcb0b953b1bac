/*
 * Builds the contextual sheet's text and buttons from a presentation and, once the sheet is
 * answered, decides between running a row's command, asking about automation first and declining.
 * Buttons are added in row order and the answer is looked up by that order, so both calls need the
 * same presentation. The panel is read only in replaceAutomationQuestions; the completion works
 * from the values gathered there.
 */
#include "mac/logic/ContextualSheetPlan.h"

#include "mac/logic/ReplaceAutomationConfirmation.h"
#include "panel/ReaperProbePanel.h"

#include <utility>

namespace tonvik::mac {

namespace {

ContextualSheetButton sheetButton(const ContextualActionRow& row,
                                  ContextualActionCommand defaultCommand) {
    ContextualSheetButton button;
    button.title = row.detail.empty() ? row.label : row.label + "\n" + row.detail;
    button.enabled = row.enabled;
    button.toolTip = row.disabledReason;
    // The default command is tested first, so when Back is itself the default it gets Return and
    // no button gets Esc.
    if (row.command == defaultCommand) {
        button.keyEquivalent = kReturnKeyEquivalent;
    } else if (row.command == ContextualActionCommand::back) {
        button.keyEquivalent = kEscapeKeyEquivalent;
    }
    return button;
}

// The Replace alert a command needs before it runs; none when it runs at once.
std::optional<ProductAlertContent> replaceQuestion(ContextualActionCommand command,
                                                   const ReplaceAutomationQuestions& questions) {
    // A required flag counts only for its own command: previewRequired does not hold up keeping
    // the winner, nor winnerRequired keeping the preview.
    if (command == ContextualActionCommand::keepPreviewAndFinish && questions.previewRequired) {
        return replaceAutomationAlert(questions.previewDetail);
    }
    if (command == ContextualActionCommand::keepWinnerAndFinish && questions.winnerRequired) {
        return replaceAutomationAlert(questions.winnerDetail);
    }
    return std::nullopt;
}

} // namespace

std::optional<ContextualSheetPlan>
contextualSheetPlan(const ContextualActionsPresentation& presentation) {
    // The situation alone decides this; rows are not looked at, so another situation with no rows
    // still gives a plan, with no buttons.
    if (presentation.situation == 0) {
        return std::nullopt;
    }
    ContextualSheetPlan plan{presentation.heading, presentation.detail, {}};
    plan.buttons.reserve(presentation.rows.size());
    for (const ContextualActionRow& row : presentation.rows) {
        plan.buttons.push_back(sheetButton(row, presentation.defaultCommand));
    }
    return plan;
}

ReplaceAutomationQuestions replaceAutomationQuestions(const ReaperProbePanel& panel) {
    return {panel.previewCandidateRequiresReplaceAutomationConfirmation(),
            panel.previewCandidateReplaceAutomationDetail(),
            panel.auditionWinnerRequiresReplaceAutomationConfirmation(),
            panel.auditionWinnerReplaceAutomationDetail()};
}

ContextualSheetCompletion
contextualSheetCompletion(const ContextualActionsPresentation& presentation, long answer,
                          const ReplaceAutomationQuestions& questions) {
    const std::optional<std::size_t> row = alertButtonIndex(presentation.rows.size(), answer);
    if (row) {
        const ContextualActionCommand command = presentation.rows[*row].command;
        // This compares enumerator values, so renumbering the commands changes which rows run and
        // which decline. Continue audition itself fails the test and falls through to the
        // dismissal below.
        if (command > ContextualActionCommand::continueAudition) {
            std::optional<ProductAlertContent> question = replaceQuestion(command, questions);
            const ContextualSheetStep step =
                question ? ContextualSheetStep::confirmReplace : ContextualSheetStep::dispatch;
            return {step, command, std::move(question), std::nullopt};
        }
    }
    // Reached both for an answer that matches no row and for a row whose command declines. Only
    // this result carries the automatic key; the other steps return none.
    return {ContextualSheetStep::dismiss, ContextualActionCommand::back, std::nullopt,
            presentation.automaticKey};
}

} // namespace tonvik::mac
