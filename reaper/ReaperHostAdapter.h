#pragma once

#include "model/HostAdapter.h"
#include "reaper/ReaperExtensionApi.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tonvik {

class NativeOperation;

// The host adapter over REAPER. Every REAPER function is fetched by name inside the operation
// that calls it, and REAPER objects are never kept across operations: each operation finds
// them again from their GUIDs.
//
// Operations not overridden here keep HostAdapter's base behaviour. Operations whose REAPER
// side is not built yet answer their neutral failure, also where the base would answer
// success without doing anything.
class ReaperHostAdapter : public HostAdapter {
  public:
    explicit ReaperHostAdapter(const reaper_plugin_info_t& api);
    ~ReaperHostAdapter() override;

    const reaper_plugin_info_t& api() const { return api_; }

    // The per-project index cache of findTrackByGuid.
    struct TrackIndexCache {
        ReaProject* project = nullptr;
        std::unordered_map<std::string, int> indexes;
    };
    TrackIndexCache& trackIndexCache() { return trackIndexCache_; }

    // Lookups that answer none without knowing that the object is gone (a REAPER function
    // missing or failing, a GUID that cannot be read, two sends to one destination, a project
    // that moved) are counted, so that a load tells a deleted track from one it cannot see.
    std::uint64_t unsureLookups() const { return unsureLookups_; }
    void noteUnsureLookup() { ++unsureLookups_; }

    // --- Targets and automation ---
    bool trackExists(const std::string& trackGuid) override;
    std::optional<std::int32_t> findFxSlotByGuid(const std::string& trackGuid,
                                                 const std::string& fxGuid) override;
    bool fxSlotExists(const std::string& trackGuid, std::int32_t fxSlot) override;
    std::optional<std::int32_t> resolveSendSlot(const MixerSendAddress& send) override;
    bool targetHasAutomation(const TargetIdentity& target) override;
    std::int32_t automationWriteCapability(const TargetIdentity& target) override;
    std::string automationWriteUnsupportedReason(const TargetIdentity& target) override;

    // --- Norm Gain stage ---
    NormGainStageDiscovery discoverNormGainStage() override;
    std::optional<std::int32_t> additionalNormGainStageCount() override;
    bool beginWinnerApplyUndo(std::uint64_t projectIdentity) override;

    // --- Project identity and undo ---
    std::uint64_t currentProjectIdentity() override;
    std::string projectDisplayName(std::uint64_t projectIdentity) override;
    bool activateProject(std::uint64_t projectIdentity) override;
    void beginUndoBlock() override;
    void endUndoBlock(const std::string& description, bool flag) override;

    // --- Target values ---
    std::optional<double> getTargetValue(const TargetIdentity& target) override;
    std::string targetValueLabel(const TargetIdentity& target, double value) override;
    bool setTargetValue(const TargetIdentity& target, double value) override;
    bool captureCandidateValueRollback(const TargetIdentity& target, double value,
                                       AutomationTargetPolicy policy,
                                       const ResolvedListenWindow& window) override;
    bool applyWinnerValue(const TargetIdentity& target, double value, AutomationTargetPolicy policy,
                          const ResolvedListenWindow& window) override;
    bool captureWinnerValueRollback(const TargetIdentity& target, AutomationTargetPolicy policy,
                                    const ResolvedListenWindow& window) override;

    // --- Listen window and global settings ---
    double listenRenderCapSeconds() override;
    std::int32_t preparationCount(bool further) override;
    bool savePreparationCount(bool further, std::int32_t count) override;
    bool auditionDiscardWarningVisible() override;
    bool saveAuditionDiscardWarningVisible(bool visible) override;
    bool saveListenRenderCapSeconds(double seconds) override;

    // --- What a render depends on, pending edits, the media transaction ---
    std::optional<std::string> renderRelevantProjectContext(const ResolvedListenWindow& window,
                                                            bool allowAudioStart) override;
    bool restorePendingProjectEdits() override;
    bool beginCandidateMediaTransaction() override;
    bool finishCandidateMediaTransaction(bool commit) override;

    // --- Transport and touched-control capture ---
    void dispatchTransportPlayStop() override;
    std::optional<std::string> currentTouchedTargetStableId() override;
    std::optional<CapturedTarget> captureLastTouchedTarget() override;
    bool beginNativeMixerTargetWatch() override;
    std::optional<CapturedTarget> captureChangedNativeMixerTarget() override;

    // --- Project persistence ---
    AdjustTargetList loadAdjustTargets() override;
    VoteHistogramMap loadVoteHistograms() override;
    bool saveVoteHistograms(const VoteHistogramMap& histograms) override;
    bool saveAdjustTargets(const AdjustTargetList& list) override;
    CandidateAppliedGainRequest loadOptimizerLevelTarget() override;
    bool saveOptimizerLevelTarget(const CandidateAppliedGainRequest& levelTarget) override;

    // --- Audition output ---
    bool applyAuditionRoutingHandoff(const ResolvedListenWindow& window) override;
    bool restoreAuditionRoutingHandoff() override;
    bool auditionRoutingHandoffActive() override;
    bool stopAuditionPlayback() override;
    bool selectAuditionCandidate(ProbeCandidateSide side) override;

    // --- Panel settings ---
    double matchFadeDurationSeconds() override;
    bool saveMatchFadeDurationSeconds(double seconds) override;
    bool lowerQualityCandidateRendering() override;
    bool saveLowerQualityCandidateRendering(bool enabled) override;
    bool visualModeEnabled() override;
    bool saveVisualModeEnabled(bool enabled) override;
    DecisionConfirmationStyle decisionConfirmationStyle() override;
    bool saveDecisionConfirmationStyle(DecisionConfirmationStyle style) override;

    // --- Rendering and retained media ---
    using HostAdapter::renderProbeCandidates;
    bool renderProbeCandidates(const LiveCandidateValueLists& candidates,
                               const ResolvedListenWindow& window) override;
    bool loadAuditionCandidatePair(std::int32_t first, std::int32_t second) override;
    bool candidateAuditionAvailable(std::uint64_t handle) override;
    bool baselineAuditionAvailable() override;
    bool retainOnlyCandidateAuditions(const std::vector<std::uint64_t>& handles) override;
    bool clearAuditionRenderMedia() override;

  private:
    friend class NativeOperation;

    // The project's state text written to the project the guard captured.
    bool saveProjectText(const NativeOperation& operation, const char* key,
                         const std::string& text);
    std::optional<CapturedTarget> loadStoredTarget(const NativeOperation& operation,
                                                   const CapturedTarget& stored, bool& unsure);

    const reaper_plugin_info_t& api_;
    // What a caller inside a guarded section (operationDepth above 0) first saw through
    // currentProjectIdentity: operations then belong to that project and generation.
    struct CheckedProject {
        ReaProject* project = nullptr;
        std::uint64_t generation = 0;
    };
    std::optional<CheckedProject> checkedProject_;
    TrackIndexCache trackIndexCache_;
    std::uint64_t unsureLookups_ = 0;
    // The project of every open undo block, innermost last; null where the begin was refused.
    std::vector<ReaProject*> openUndoBlocks_;
    NativeOperation* outermostOperation_ = nullptr;
};

// The adapter the panel owns; makes no REAPER call.
std::unique_ptr<HostAdapter> makeReaperHostAdapter(const reaper_plugin_info_t& api);

} // namespace tonvik
