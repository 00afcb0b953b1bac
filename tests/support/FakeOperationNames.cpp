#include "tests/support/FakeOperationNames.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace tonvik::fake {

namespace {

// Every operation the fake logs in `calls`, sorted. An operation the fake learns to log joins
// this table; enter() refuses one that has not.
constexpr std::array kLoggedOperations = {
    "activateProject",
    "appendNormGainStageToMaster",
    "applyAuditionRoutingHandoff",
    "applyFxProcessorState",
    "applyWinnerValue",
    "auditionDiscardWarningVisible",
    "auditionMuteAwaitingConfirmation",
    "auditionRoutingHandoffActive",
    "auditionRoutingInvariantHolds",
    "auditionTracksDisconnected",
    "automationWriteCapability",
    "automationWriteUnsupportedReason",
    "baselineAuditionAvailable",
    "beginCandidateMediaTransaction",
    "beginNativeMixerTargetWatch",
    "beginUndoBlock",
    "beginWinnerApplyUndo",
    "candidateAuditionAvailable",
    "captureAuditionTransport",
    "captureCandidateValueRollback",
    "captureChangedNativeMixerTarget",
    "captureFxProcessorState",
    "captureLastTouchedTarget",
    "captureWinnerValueRollback",
    "clearAuditionRenderMedia",
    "clearCurrentTouchedTarget",
    "currentProjectIdentity",
    "currentTouchedTargetStableId",
    "currentTrackName",
    "decisionConfirmationStyle",
    "discardCandidateValueRollback",
    "discardWinnerValueRollback",
    "discoverNormGainStage",
    "dispatchTransportPlayStop",
    "endUndoBlock",
    "endWinnerApplyUndo",
    "enumerateEligibleFxInstances",
    "enumerateProjectTargetBrowser",
    "findFxSlotByGuid",
    "finishCandidateMediaTransaction",
    "fxParameterFromIdent",
    "fxParameterIdent",
    "fxSlotExists",
    "getTargetValue",
    "listenRenderCapSeconds",
    "listenWindowCandidates",
    "loadAdjustTargets",
    "loadAuditionBaselineCandidateHandle",
    "loadAuditionBaselineCandidatePair",
    "loadAuditionCandidateHandles",
    "loadAuditionCandidateHandlesSilenced",
    "loadAuditionCandidatePair",
    "loadOptimizerLevelTarget",
    "loadVoteHistograms",
    "lowerQualityCandidateRendering",
    "matchFadeDurationSeconds",
    "preparationCount",
    "prepareAuditionTransportStart",
    "projectChangeKey",
    "projectDisplayName",
    "projectTargetBrowserRevision",
    "readNormGainStageState",
    "recordNormGainStageBypass",
    "reliableDiscreteTargetValues",
    "removeInsertedNormGainStage",
    "renderPreparedCandidateBatch",
    "renderProbeCandidates",
    "renderRelevantProjectContext",
    "renderRelevantProjectStateFingerprint",
    "resolveNormGainStage",
    "resolveSendSlot",
    "resolveTargetSearchDistanceCoordinate",
    "resolveTargetSearchValue",
    "restoreAuditionRoutingHandoff",
    "restoreAuditionTransport",
    "restoreNormGainStageEnabledAfterTemporaryBypass",
    "restoreNormGainStageGainAfterTemporaryPreview",
    "restorePendingProjectEdits",
    "restoreWinnerValue",
    "retainOnlyCandidateAuditions",
    "retainedRenderedBaselineAuditionGain",
    "retainedRenderedCandidateAppliedGain",
    "retainedRenderedCandidateAppliedGainHandle",
    "revalidateFxInstance",
    "saveAdjustTargets",
    "saveAuditionDiscardWarningVisible",
    "saveCandidateAuditionRender",
    "saveDecisionConfirmationStyle",
    "saveListenRenderCapSeconds",
    "saveLowerQualityCandidateRendering",
    "saveMatchFadeDurationSeconds",
    "saveOptimizerLevelTarget",
    "savePreparationCount",
    "saveVisualModeEnabled",
    "saveVoteHistograms",
    "selectAuditionCandidate",
    "setAuditionCandidateGainScale",
    "setNormGainStageEnabled",
    "setNormGainStageGainDb",
    "setRetainedAuditionLevel",
    "setTargetValue",
    "staleAuditionRecoveryRequired",
    "stopAuditionPlayback",
    "storedAdjustTargetsText",
    "storedVoteHistogramsText",
    "targetHasAutomation",
    "targetSearchCapabilities",
    "targetValueLabel",
    "trackExists",
    "userResourcePath",
    "visualModeEnabled",
};

// Sorted.
constexpr std::array kUnguardedOperations = {
    "activateProject",
    "auditionDiscardWarningVisible",
    "currentProjectIdentity",
    "decisionConfirmationStyle",
    "dispatchTransportPlayStop",
    "endUndoBlock",
    "endWinnerApplyUndo",
    "listenRenderCapSeconds",
    "lowerQualityCandidateRendering",
    "matchFadeDurationSeconds",
    "preparationCount",
    "projectDisplayName",
    "saveAuditionDiscardWarningVisible",
    "saveDecisionConfirmationStyle",
    "saveListenRenderCapSeconds",
    "saveLowerQualityCandidateRendering",
    "saveMatchFadeDurationSeconds",
    "savePreparationCount",
    "saveVisualModeEnabled",
    "userResourcePath",
    "visualModeEnabled",
};

bool sortedContains(const auto& table, std::string_view name) {
    return std::binary_search(table.begin(), table.end(), name,
                              [](std::string_view a, std::string_view b) { return a < b; });
}

} // namespace

bool isUnguardedOperation(std::string_view name) {
    return sortedContains(kUnguardedOperations, name);
}

bool isLoggedOperation(std::string_view name) {
    return sortedContains(kLoggedOperations, name);
}

void requireLoggedOperation(std::string_view name) {
    if (!isLoggedOperation(name)) {
        throw std::invalid_argument("the fake host logs no operation named \"" + std::string(name) +
                                    "\"");
    }
}

void FakeOperationNames::insert(std::string name) {
    requireLoggedOperation(name);
    names_.insert(std::move(name));
}

void FakeOperationNames::erase(std::string_view name) {
    requireLoggedOperation(name);
    names_.erase(std::string(name));
}

} // namespace tonvik::fake
