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
    "applyWinnerValue",
    "auditionDiscardWarningVisible",
    "auditionRoutingHandoffActive",
    "automationWriteCapability",
    "automationWriteUnsupportedReason",
    "beginCandidateMediaTransaction",
    "beginNativeMixerTargetWatch",
    "beginUndoBlock",
    "captureCandidateValueRollback",
    "captureChangedNativeMixerTarget",
    "captureLastTouchedTarget",
    "clearAuditionRenderMedia",
    "clearCurrentTouchedTarget",
    "currentProjectIdentity",
    "currentTouchedTargetStableId",
    "currentTrackName",
    "decisionConfirmationStyle",
    "discardCandidateValueRollback",
    "discoverNormGainStage",
    "dispatchTransportPlayStop",
    "endUndoBlock",
    "findFxSlotByGuid",
    "finishCandidateMediaTransaction",
    "fxSlotExists",
    "getTargetValue",
    "listenRenderCapSeconds",
    "loadAdjustTargets",
    "loadAuditionCandidatePair",
    "loadOptimizerLevelTarget",
    "loadVoteHistograms",
    "lowerQualityCandidateRendering",
    "matchFadeDurationSeconds",
    "preparationCount",
    "projectDisplayName",
    "readNormGainStageState",
    "reliableDiscreteTargetValues",
    "removeInsertedNormGainStage",
    "renderPreparedCandidateBatch",
    "renderProbeCandidates",
    "resolveNormGainStage",
    "resolveSendSlot",
    "resolveTargetSearchDistanceCoordinate",
    "resolveTargetSearchValue",
    "restoreAuditionRoutingHandoff",
    "restoreNormGainStageEnabledAfterTemporaryBypass",
    "restoreNormGainStageGainAfterTemporaryPreview",
    "restorePendingProjectEdits",
    "retainOnlyCandidateAuditions",
    "retainedRenderedCandidateAppliedGain",
    "saveAdjustTargets",
    "saveAuditionDiscardWarningVisible",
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
    "setTargetValue",
    "targetHasAutomation",
    "targetSearchCapabilities",
    "targetValueLabel",
    "trackExists",
    "visualModeEnabled",
};

} // namespace

bool isLoggedOperation(std::string_view name) {
    return std::binary_search(kLoggedOperations.begin(), kLoggedOperations.end(), name,
                              [](std::string_view a, std::string_view b) { return a < b; });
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
