/*
 * Turns the state of a listen run into the sheet of actions offered for it: a heading, rows that
 * pair a command with a label, and keys that identify the context. buildSheet picks at most one
 * situation by a fixed priority and hands the sheet to the matching build function, which sets the
 * situation number and adds its rows. contextualActionsPresentation then adds the closing Back row
 * and the keys, or answers with an empty presentation when the situation is still 0. Everything is
 * computed from the arguments, and nothing is remembered between calls.
 */
#include "panel/ContextualActions.h"

#include <charconv>
#include <utility>

namespace tonvik {

namespace {

using Command = ContextualActionCommand;

constexpr const char* kDiscardCandidates = "Discard candidates & hear my project";
constexpr const char* kMakeMoreCandidates = "Make more candidates…";

// Given several bits joined together, this asks whether at least one of them is available, not
// all; the rows for further candidates rely on that.
bool hasAction(const ListenRunSnapshot& snapshot, std::uint64_t action) {
    return (snapshot.availableActions & action) != 0;
}

// Rows start out enabled. Only buildPreview turns one off afterwards, and it gives the reason with
// it.
ContextualActionRow row(Command command, std::string label) {
    return ContextualActionRow{command, std::move(label), {}, true, {}};
}

std::string numberText(std::int64_t value) {
    // The longest 64-bit value takes 20 characters, sign included, so the buffer always suffices
    // and the error needs no check.
    char text[24];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

std::string unsignedText(std::uint64_t value) {
    char text[24];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

// An absent value becomes an empty text, which no number produces, so the key tells "none" from 0.
std::string optionalText(const std::optional<std::uint64_t>& value) {
    return value ? unsignedText(*value) : std::string();
}

// Used by the restore and preview sheets. With a live preview applied, discarding also brings back
// live output, and the label says so; the other sheets use the plain text directly.
std::string discardLabel(const ListenRunSnapshot& snapshot, std::int32_t situation) {
    return snapshot.preview.liveApplyActive || situation == 2 ? "Discard run & enable live output"
                                                              : kDiscardCandidates;
}

std::string numbered(const char* prefix, const std::optional<std::int32_t>& number,
                     const char* without) {
    // With the prefix "winner #" and number 3 this gives "winner #3"; without a number the
    // fallback stands alone, prefix left out.
    return number ? prefix + numberText(*number) : std::string(without);
}

std::string previewLabel(const ListenRunSnapshot& snapshot, bool winner) {
    const std::optional<std::int32_t>& number = snapshot.decisionCandidateNumber;
    const std::string target = winner ? numbered("winner #", number, "this winner")
                                      : numbered("#", number, "this candidate");
    return "Try " + target + " in my mix (temporary apply)";
}

// Any one of these signs is enough. The phase may be the only one set, in which case buildRestore
// ends in its last branch.
bool restoreNeeded(const ListenRunSnapshot& snapshot) {
    return snapshot.phase == ListenRunPhase::recoveryPending ||
           snapshot.recoverySafety != ListenRunSafety::none ||
           snapshot.recoveryKind != ListenRunRecoveryKind::none || snapshot.staleAuditionRecovery ||
           snapshot.preparedSetStale;
}

// Exactly one branch applies, so their order is the priority: the kinds that name a definite way
// back come first, then the routing and safety signs, then a changed prepared set. The heading set
// at the top stays unless a branch replaces it, while the detail is the recovery text in every
// case.
void buildRestore(ContextualActionsPresentation& sheet, const ListenRunSnapshot& snapshot,
                  const ContextualActionEnvironment& environment) {
    using Kind = ListenRunRecoveryKind;
    sheet.situation = 1;
    sheet.heading = "Restore before continuing";
    sheet.detail = snapshot.recoveryText;
    const Kind kind = snapshot.recoveryKind;
    if (kind == Kind::winnerRollbackPending) {
        sheet.heading = "Restore settings before continuing";
        sheet.rows.push_back(
            row(Command::restoreSettingsFromBeforeApply, "Restore settings from before apply"));
    } else if (kind == Kind::projectChangePending) {
        sheet.heading = "Go back to the original project";
        sheet.rows.push_back(row(Command::returnToOwningProject,
                                 "Go back to " + (environment.owningProjectName.empty()
                                                      ? std::string("source project")
                                                      : environment.owningProjectName)));
    } else if (kind == Kind::restoration && snapshot.preview.liveApplyActive) {
        // A restoration is split by the preview: with live apply active the baseline is retried
        // here. Without it, stale routing is looked at first, and only then the general retry.
        sheet.heading = "Finish restoring the preview";
        sheet.rows.push_back(row(Command::retryRestoreBaseline, "Retry restore baseline"));
    } else if (kind == Kind::staleRouting ||
               snapshot.recoverySafety == ListenRunSafety::staleRouting ||
               snapshot.staleAuditionRecovery) {
        sheet.heading = "Restore my project sound";
        sheet.rows.push_back(row(Command::restoreProjectSound, "Restore my project sound"));
    } else if (kind == Kind::restoration || snapshot.recoverySafety != ListenRunSafety::none) {
        sheet.rows.push_back(row(Command::retryRestore, "Try restoring again"));
    } else if (snapshot.preparedSetStale) {
        // Reached only with no recovery safety sign and no stale audition recovery, so the sheet
        // offers to end the comparison rather than to retry a restore.
        sheet.heading = "End changed comparison";
        sheet.rows.push_back(row(Command::discardComparison, "End comparison"));
    } else {
        // The fallback, for instance when the phase alone says that recovery is pending. It is the
        // only branch with two rows.
        sheet.rows.push_back(row(Command::retryRestore, "Try restoring again"));
        sheet.rows.push_back(row(Command::discardComparison, discardLabel(snapshot, 1)));
    }
}

void buildPreview(ContextualActionsPresentation& sheet, const ListenRunSnapshot& snapshot,
                  const ContextualActionEnvironment& environment) {
    const ListenRunPreviewSnapshot& preview = snapshot.preview;
    sheet.situation = 2;
    // Before is tested ahead of the number, so a candidate number in the snapshot cannot turn up
    // in its heading.
    if (preview.kind == PreviewKind::before) {
        sheet.heading = "Trying Before in project context";
    } else if (preview.candidateNumber) {
        sheet.heading = "Trying #" + numberText(*preview.candidateNumber) + " in project context";
    } else {
        sheet.heading = "Trying this candidate in project context";
    }
    sheet.rows.push_back(row(Command::restoreBaseline, "Restore baseline"));
    sheet.rows.push_back(row(Command::keepPreviewAndFinish, "Keep preview changes & finish"));
    ContextualActionRow resume = row(Command::resumeAudition, "Resume blind audition");
    // The resume row stays on the sheet when it cannot be used, with the environment's reason or a
    // general one. buildContinue leaves the same command out instead.
    if (!hasAction(snapshot, kListenActionResumeAudition)) {
        resume.enabled = false;
        resume.disabledReason = environment.resumeUnavailableReason.empty()
                                    ? "The exact originating audition is unavailable."
                                    : environment.resumeUnavailableReason;
    }
    sheet.rows.push_back(std::move(resume));
    // Any one of the three actions brings the row. buildContinue asks for two of them only;
    // extending an iteration does not count there.
    if (hasAction(snapshot, kListenActionFurtherRefinement | kListenActionTournament |
                                kListenActionExtendIteration)) {
        sheet.rows.push_back(row(Command::prepareFurtherCandidates, "Prepare further candidates"));
    }
    sheet.rows.push_back(row(Command::discardComparison, discardLabel(snapshot, 2)));
}

// The only sheet that names a default command. The plain discard label fits here because
// buildSheet has already sent every run with a live preview to buildPreview.
void buildOutputHeld(ContextualActionsPresentation& sheet) {
    sheet.situation = 3;
    sheet.heading = "Continue audition or stop?";
    sheet.rows.push_back(row(Command::stopAuditionKeepCandidates,
                             "Listen to original project output (keep candidates)"));
    sheet.rows.push_back(row(Command::continueAudition, "Continue audition"));
    sheet.rows.push_back(row(Command::discardComparison, kDiscardCandidates));
    sheet.defaultCommand = Command::continueAudition;
}

// A sole selection and a tournament winner share the same five rows; only the heading and the
// label of the try row differ. Number 4 reads "Your winner is #4" for a winner and "Candidate #4
// is ready" for a sole selection.
void buildResultReady(ContextualActionsPresentation& sheet, const ListenRunSnapshot& snapshot) {
    const bool winner = snapshot.decisionKind == ListenRunDecisionKind::tournamentWinner;
    const std::optional<std::int32_t>& number = snapshot.decisionCandidateNumber;
    sheet.situation = 5;
    if (number) {
        sheet.heading = winner ? "Your winner is #" + numberText(*number)
                               : "Candidate #" + numberText(*number) + " is ready";
    } else {
        sheet.heading = winner ? "Your winner is ready" : "Your candidate is ready";
    }
    sheet.rows.push_back(row(Command::keepWinnerAndFinish, "Keep winner & finish"));
    sheet.rows.push_back(row(Command::hearWinnerAgainstBefore, "Hear winner against Before"));
    sheet.rows.push_back(row(Command::tryWinner, previewLabel(snapshot, winner)));
    sheet.rows.push_back(row(Command::prepareFurtherCandidates, kMakeMoreCandidates));
    sheet.rows.push_back(row(Command::discardComparison, kDiscardCandidates));
}

void buildBaselineChoice(ContextualActionsPresentation& sheet, const ListenRunSnapshot& snapshot) {
    sheet.situation = 4;
    // buildSheet calls this for the two baseline decisions only, so anything but a selected
    // candidate means that Before was chosen.
    if (snapshot.decisionKind == ListenRunDecisionKind::baselineCandidateSelected) {
        sheet.heading = "You chose " +
                        numbered("candidate #", snapshot.decisionCandidateNumber, "this candidate");
        sheet.rows.push_back(row(Command::keepWinnerAndFinish, "Keep winner & finish"));
    } else {
        sheet.heading = "You chose Before";
        sheet.rows.push_back(row(Command::keepBeforeAndFinish, "Keep Before & finish"));
    }
    sheet.rows.push_back(row(Command::keepComparing, "Keep comparing"));
    sheet.rows.push_back(row(Command::discardComparison, kDiscardCandidates));
}

// The rows above the last depend on the available actions, but discarding is always offered, so
// the sheet has a way out even when nothing else can be done.
void buildContinue(ContextualActionsPresentation& sheet, const ListenRunSnapshot& snapshot) {
    sheet.situation = 6;
    sheet.heading = "Continue comparing?";
    if (hasAction(snapshot, kListenActionResumeAudition)) {
        sheet.rows.push_back(row(Command::resumeAudition, "Continue comparing"));
    }
    if (hasAction(snapshot, kListenActionPreviewDecisionCandidate)) {
        sheet.rows.push_back(row(Command::tryCurrentCandidate, previewLabel(snapshot, false)));
    }
    if (hasAction(snapshot, kListenActionFurtherRefinement | kListenActionTournament)) {
        sheet.rows.push_back(row(Command::prepareFurtherCandidates, kMakeMoreCandidates));
    }
    sheet.rows.push_back(row(Command::discardComparison, kDiscardCandidates));
}

// Fills the sheet for the situation the run is in; leaves situation 0 when there is none.
void buildSheet(ContextualActionsPresentation& sheet, const ListenRunSnapshot& snapshot,
                const ContextualActionEnvironment& environment) {
    using Kind = ListenRunDecisionKind;
    const Kind kind = snapshot.decisionKind;
    // An active FX preset recovery keeps the sheet empty, except for a pending project change.
    // That kind also makes restoreNeeded true, so the exception always ends in buildRestore.
    if (environment.fxPresetRecoveryActive &&
        snapshot.recoveryKind != ListenRunRecoveryKind::projectChangePending) {
        return;
    }
    // The order decides when several conditions hold. Recovery goes before all else, even an open
    // preparation review, which hides every other situation. A live preview goes before a
    // decision: a tournament winner being tried in the mix gets situation 2, and situation 5 only
    // once the preview and the output are no longer active.
    if (restoreNeeded(snapshot)) {
        buildRestore(sheet, snapshot, environment);
    } else if (environment.blindPreparationReviewVisible) {
        return;
    } else if (snapshot.preview.liveApplyActive) {
        buildPreview(sheet, snapshot, environment);
    } else if (snapshot.outputActive) {
        buildOutputHeld(sheet);
    } else if (kind == Kind::soleSelection || kind == Kind::tournamentWinner) {
        buildResultReady(sheet, snapshot);
    } else if (kind == Kind::baselineCandidateSelected || kind == Kind::baselineBeforeSelected) {
        buildBaselineChoice(sheet, snapshot);
    } else if (snapshot.phase == ListenRunPhase::prepared &&
               hasAction(snapshot, kListenActionCancelRun)) {
        buildContinue(sheet, snapshot);
    }
}

// The colon ends the field, so a value that may hold a colon itself needs its length written
// before it, as contextKey does for names and reasons.
void appendField(std::string& key, const std::string& value) {
    key += value;
    key += ':';
}

void appendNumber(std::string& key, std::int64_t value) {
    appendField(key, numberText(value));
}

// Fields are told apart by position alone, so each one is written every time, even when empty or
// 0. Some, such as the heard side and the match numbers, do not show on the sheet: the key also
// moves when the run goes on behind a sheet that looks the same.
std::string contextKey(const ContextualActionsPresentation& sheet,
                       const ListenRunSnapshot& snapshot,
                       const ContextualActionEnvironment& environment) {
    std::string key;
    appendNumber(key, sheet.situation);
    appendNumber(key, static_cast<std::int32_t>(snapshot.phase));
    appendNumber(key, static_cast<std::int32_t>(snapshot.recoverySafety));
    appendNumber(key, static_cast<std::int32_t>(snapshot.recoveryKind));
    appendNumber(key, static_cast<std::int32_t>(snapshot.decisionKind));
    appendField(key, unsignedText(snapshot.availableActions));
    appendNumber(key, snapshot.outputActive ? 1 : 0);
    appendNumber(key, snapshot.preparedSetStale ? 1 : 0);
    // A missing revision is written as -1 to keep it apart from revision 0.
    appendNumber(key, snapshot.targetBrowserRevision
                          ? static_cast<std::int64_t>(*snapshot.targetBrowserRevision)
                          : -1);
    appendNumber(key, snapshot.preview.liveApplyActive ? 1 : 0);
    appendNumber(key, static_cast<std::int32_t>(snapshot.preview.sourceMode));
    appendNumber(key, snapshot.heardSide);
    appendNumber(key, snapshot.completedIterationCount);
    appendNumber(key, snapshot.currentMatchNumber);
    appendNumber(key, snapshot.tournamentRoundNumber);
    appendNumber(key, snapshot.tournamentMatchNumber);
    appendField(key, optionalText(snapshot.decisionCandidateId));
    appendField(key, optionalText(snapshot.preview.candidateId));
    // Texts carry their length, so no name can pass for another field's end.
    key += ':';
    appendNumber(key, environment.owningProjectIdentity);
    // The length counts bytes: a project named "Mix" gives "3:Mix:". The reason below is the last
    // field and needs no closing colon.
    appendNumber(key, static_cast<std::int64_t>(environment.owningProjectName.size()));
    appendField(key, environment.owningProjectName);
    appendNumber(key, static_cast<std::int64_t>(environment.resumeUnavailableReason.size()));
    key += environment.resumeUnavailableReason;
    return key;
}

} // namespace

ContextualActionsPresentation
contextualActionsPresentation(const ListenRunSnapshot& snapshot,
                              const ContextualActionEnvironment& environment) {
    ContextualActionsPresentation sheet;
    buildSheet(sheet, snapshot, environment);
    // Checked before Back is added, so that a run without a situation gives no rows at all rather
    // than a sheet with Back alone.
    if (sheet.situation == 0) {
        return {};
    }
    sheet.rows.push_back(row(Command::back, "Back"));
    sheet.contextKey = contextKey(sheet, snapshot, environment);
    // Only the two situations in which a decision has been made get an automatic key; elsewhere it
    // keeps its initial value. The prefix keeps it distinct from the context key, which begins
    // with the situation number.
    if (sheet.situation == 4 || sheet.situation == 5) {
        sheet.automaticKey = "automatic:" + sheet.contextKey;
    }
    return sheet;
}

// The answer is a copy and stays valid after the presentation is gone. A disabled row is returned
// too, so the caller has to look at its enabled flag; no value means that the sheet does not offer
// the command.
std::optional<ContextualActionRow>
contextualActionRow(const ContextualActionsPresentation& presentation,
                    ContextualActionCommand command) {
    for (const ContextualActionRow& candidate : presentation.rows) {
        if (candidate.command == command) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace tonvik
