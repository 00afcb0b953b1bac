/*
 * Decides which operation names the fake host knows, and which of them count as unguarded. Two
 * constant tables hold the names; each is turned into a hash set on its first lookup, and the
 * query functions only read those sets. requireLoggedOperation turns a failed lookup into an
 * exception, and FakeOperationNames runs it before touching its own set, so that set can hold only
 * names from the logged table.
 */
#include "tests/support/FakeOperationNames.h"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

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

// Every host call looks its name up here: a hash of a few of its bytes tells the table's
// names apart well enough, and equal names still decide.
struct NameHash {
    // Mixes the length with the bytes at the start, middle, end and one third. For "trackExists"
    // (11 characters) these are indexes 0, 5, 10 and 3, that is 't', 'E', 's' and 'c'. The cost
    // stays constant however long the name is. Names that agree in all of these collide, which
    // only costs an extra comparison.
    std::size_t operator()(std::string_view name) const {
        // Without this return, byte(0) and byte(size - 1) would read outside an empty view. From
        // length 1 up, all four indexes are in range.
        if (name.empty()) {
            return 0;
        }
        // The cast keeps a byte above 127 from becoming negative where char is signed, which would
        // spread sign bits over the rest of the hash.
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(name[k]); };
        return (name.size() * 0x9e3779b1u) ^ (byte(0) << 24) ^ (byte(name.size() / 2) << 16) ^
               (byte(name.size() - 1) << 8) ^ byte(name.size() / 3);
    }
};
using NameSet = std::unordered_set<std::string_view, NameHash>;

// The set stores views, not copies of the text. That holds because the tables point at string
// literals, which live as long as the program; a table of temporary strings would leave the views
// dangling. N is deduced, so tables of different lengths share this function.
template <std::size_t N> NameSet setOf(const std::array<const char*, N>& table) {
    return {table.begin(), table.end()};
}

} // namespace

// The sets are never destroyed: a host kept in a static (a bench's scenes) still calls
// through them while the program exits.
bool isUnguardedOperation(std::string_view name) {
    // Built once, on the first call, and safely so even if two threads arrive together. Later
    // calls only search.
    static const NameSet& names = *new NameSet(setOf(kUnguardedOperations));
    return names.contains(name);
}

bool isLoggedOperation(std::string_view name) {
    // A set of its own, independent of the unguarded one: a name added to that table alone would
    // still be refused as not logged.
    static const NameSet& names = *new NameSet(setOf(kLoggedOperations));
    return names.contains(name);
}

void requireLoggedOperation(std::string_view name) {
    // The match is exact, including case, so "settargetvalue" throws although "setTargetValue"
    // passes.
    if (!isLoggedOperation(name)) {
        // The view is copied into a std::string because the concatenation needs one; the exception
        // then owns its whole message.
        throw std::invalid_argument("the fake host logs no operation named \"" + std::string(name) +
                                    "\"");
    }
}

void FakeOperationNames::insert(std::string name) {
    // Must come before the move below, which gives the text away. A refused name throws here and
    // leaves the set as it was.
    requireLoggedOperation(name);
    // Inserting a name twice keeps one entry, so a single erase removes it.
    names_.insert(std::move(name));
}

void FakeOperationNames::erase(std::string_view name) {
    // Erasing is checked too, so a misspelt name throws instead of leaving the intended entry in
    // place unnoticed. A known name that is not in the set passes and changes nothing.
    requireLoggedOperation(name);
    // The set's transparent comparator lets find take the view without building a string; the
    // entry is then erased by iterator.
    if (const auto found = names_.find(name); found != names_.end()) {
        names_.erase(found);
    }
}

} // namespace tonvik::fake
