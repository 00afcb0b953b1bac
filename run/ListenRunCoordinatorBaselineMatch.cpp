#include "run/ListenRunAuditionMessages.h"
#include "run/ListenRunCoordinator.h"

namespace tonvik {

ListenRunCommandResult ListenRunCoordinator::startBaselineMatch() {
    const Operation operation(adapter_);
    if (auto blocked = decisionBlocked(nullptr)) {
        return *blocked;
    }
    constexpr const char* kUnavailable = "Baseline Match is unavailable.";
    PreparedListenRun& run = committed_.run;
    if (!run.baselineMatchAvailable() || run.baselineMatchResult() != BaselineMatchResult::none) {
        return rejected(kUnavailable);
    }
    if (auto blocked = previewRestoredForDecision(
            "Baseline Match blocked by incomplete Candidate Preview restoration.")) {
        return *blocked;
    }
    if (auto blocked = outputGivenBackForBaselinePair(operation)) {
        return *blocked;
    }
    if (!run.startBaselineMatch()) {
        return rejected(kUnavailable);
    }
    if (!loadBaselinePair()) {
        return discardInterruptedComparison(kAuditionMediaFailed, &operation);
    }
    return beginBaselineAudition("Baseline Match active.", operation);
}

ListenRunCommandResult ListenRunCoordinator::continueBaselineMatch() {
    const Operation operation(adapter_);
    if (auto blocked = decisionBlocked(nullptr)) {
        return *blocked;
    }
    constexpr const char* kUnavailable = "Baseline Match continuation is unavailable.";
    PreparedListenRun& run = committed_.run;
    if (!run.baselineMatchActive() ||
        run.baselineMatchPendingSelection() == BaselineMatchSelection::none) {
        return rejected(kUnavailable);
    }
    // A resume may have handed the output over again while the selection was pending; the
    // selection stays until the output is given back.
    if (auto blocked = outputGivenBackForBaselinePair(operation)) {
        return *blocked;
    }
    if (!run.continueBaselineMatch()) {
        return rejected(kUnavailable);
    }
    if (!loadBaselinePair()) {
        return discardInterruptedComparison(kAuditionMediaFailed, &operation);
    }
    return beginBaselineAudition("Baseline Match continued.", operation);
}

// The Baseline pair is handed over afresh: an output still handed over is given back first.
std::optional<ListenRunCommandResult>
ListenRunCoordinator::outputGivenBackForBaselinePair(const Operation& operation) {
    // The pair is loaded and the output handed over only in the project the command began in:
    // the audition session's own guards would take a tab switched to meanwhile for the run's.
    const bool outputActive = probe_.outputActive();
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (!outputActive) {
        return std::nullopt;
    }
    return failedStep(stopAuditionInternal(true), operation,
                      "Baseline Match blocked by incomplete output restoration.");
}

ListenRunCommandResult ListenRunCoordinator::beginBaselineAudition(const std::string& message,
                                                                   const Operation& operation) {
    probe_.setState(ListenProbeState::pairLoaded);
    if (!beginAudition()) {
        return discardInterruptedComparison(kAuditionOutputFailed, &operation);
    }
    return applied(message);
}

ListenRunCommandResult ListenRunCoordinator::dismissBaselineMatchConclusion() {
    const Operation operation(adapter_);
    if (!committed_.run.dismissBaselineMatchConclusionPrompt()) {
        return rejected("No Baseline Match conclusion is pending.");
    }
    return applied("Baseline Match conclusion dismissed.");
}

} // namespace tonvik
