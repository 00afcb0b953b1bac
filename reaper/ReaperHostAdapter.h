#pragma once

#include "model/HostAdapter.h"
#include "model/VoteHistogramTextWriter.h"
#include "reaper/ReaperClock.h"
#include "reaper/ReaperExtensionApi.h"
#include "reaper/ReaperLookupCache.h"
#include "reaper/ReaperReadBatch.h"
#include "reaper/ReaperTrackLayout.h"
#include "reaper/ReaperUndo.h"
#include "reaper/audition/ReaperAuditionRoleWatch.h"
#include "reaper/automation/ReaperEnvelopePoints.h"
#include "reaper/projectstate/ReaperStoredStateCache.h"
#include "reaper/render/ReaperMediaHashCache.h"
#include "reaper/render/ReaperRenderContext.h"
#include "reaper/render/ReaperRenderMedia.h"
#include "reaper/render/ReaperRenderProbe.h"
#include "reaper/render/ReaperRenderSettings.h"
#include "reaper/routing/ReaperRouting.h"
#include "reaper/targets/ReaperMixerWatch.h"
#include "reaper/targets/ReaperMixerWatchLayout.h"
#include "reaper/targets/ReaperWinnerApplyRecord.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tonvik {

class AutomationOperation;
class NativeOperation;
struct ProjectExtStateRead;
class NormGainStageBypassSession;
class RenderProbeRun;

// The host adapter over REAPER. REAPER objects are kept across operations only in the lookup
// cache, under the key of the project they were found in; each operation finds them from their
// GUIDs. Every HostAdapter operation is overridden here.
class ReaperHostAdapter : public HostAdapter {
  public:
    explicit ReaperHostAdapter(const reaper_plugin_info_t& api);
    ~ReaperHostAdapter() override;

    const reaper_plugin_info_t& api() const { return api_; }
    WaitingUndoEnds& waitingUndoEnds() { return waitingUndoEnds_; }

    // What findTrackByGuid and findTrackFxSlotByGuid learned under the project's key.
    ReaperLookupCache& lookupCache() { return lookupCache_; }
    // The project's tracks as projectTrackLayout last walked them, under the key it took.
    std::optional<TrackLayout>& trackLayout() { return trackLayout_; }
    // The tracks the audition tracks' lookups watch over that layout.
    std::optional<AuditionRoleWatch>& auditionRoleWatch() { return auditionRoleWatch_; }
    // What the project's extension state and the global settings last answered.
    ReaperStoredStateCache& storedState() { return storedState_; }

    // Lookups that answer none without knowing that the object is gone (a REAPER function
    // missing or failing, a GUID that cannot be read, two sends to one destination, a project
    // that moved) are counted, so that a load tells a deleted track from one it cannot see.
    std::uint64_t unsureLookups() const { return unsureLookups_; }
    void noteUnsureLookup() { ++unsureLookups_; }

    // Within a read batch the project's master track and change count are read once: pure
    // reads on REAPER's UI thread move neither. What was read stands only for the project, the
    // generation and the function set it was read under; the first lookup in another project
    // reads them again.
    void beginReadBatch() override;
    void endReadBatch() override;
    // What the open batch learned, when it stands for the project; null outside a batch.
    ReaperReadBatch* readBatch(ReaProject* project);
    // Starts what the open batch learns with the key a lookup read; nothing outside a batch.
    void learnReadBatch(const ReaperLookupKey& key);
    // Drops what the open batch learned: the next lookup reads the key again.
    void forgetReadBatch() { readBatch_.reset(); }
    // A write of a control's value moves REAPER's change count but no track, FX or send: what
    // the lookups learned under `foundUnder`, the key the write's own lookup held, stands under
    // the count the write left, unless the cache moved on meanwhile.
    void keepLookupsThroughValueWrite(const NativeOperation& operation,
                                      const std::optional<ReaperLookupKey>& foundUnder);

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
    std::optional<NormGainStageIdentity> appendNormGainStageToMaster() override;
    bool removeInsertedNormGainStage(const NormGainStageIdentity& stage) override;
    bool beginWinnerApplyUndo(std::uint64_t projectIdentity) override;
    void endWinnerApplyUndo(std::uint64_t projectIdentity, bool applied) override;
    std::optional<std::int32_t> resolveNormGainStage(const NormGainStageIdentity& stage) override;
    std::optional<NormGainStageState>
    readNormGainStageState(const NormGainStageIdentity& stage) override;
    bool setNormGainStageGainDb(const NormGainStageIdentity& stage, double gainDb) override;
    bool restoreNormGainStageGainAfterTemporaryPreview(const NormGainStageIdentity& stage,
                                                       double gainDb) override;
    bool setNormGainStageEnabled(const NormGainStageIdentity& stage, bool enabled) override;
    bool restoreNormGainStageEnabledAfterTemporaryBypass(const NormGainStageIdentity& stage,
                                                         bool enabled) override;
    bool recordNormGainStageBypass(const NormGainStageIdentity& stage, bool enabled) override;
    bool recordLivePreviewRestore(const LivePreviewRestoreRecord& record) override;
    bool clearLivePreviewRestore() override;

    // --- FX instances and processor state ---
    std::vector<FxInstanceReference> enumerateEligibleFxInstances() override;
    std::optional<FxPluginIdentity> revalidateFxInstance(const FxInstanceReference& fx) override;
    std::optional<std::string> fxParameterIdent(const FxInstanceReference& fx,
                                                std::int32_t parameterIndex) override;
    std::optional<FxParameterIdentMatch> fxParameterFromIdent(const FxInstanceReference& fx,
                                                              const std::string& ident) override;
    std::optional<FxProcessorState> captureFxProcessorState(const FxInstanceReference& fx) override;
    bool applyFxProcessorState(const FxInstanceReference& fx,
                               const FxProcessorState& state) override;
    std::optional<std::string> userResourcePath() override;

    // --- Project identity and undo ---
    std::uint64_t currentProjectIdentity() override;
    std::string projectDisplayName(std::uint64_t projectIdentity) override;
    bool activateProject(std::uint64_t projectIdentity) override;
    std::string currentTrackName(const TargetIdentity& target) override;
    ProjectTargetBrowserTopology enumerateProjectTargetBrowser() override;
    std::optional<std::uint64_t> projectTargetBrowserRevision() override;
    std::optional<std::string> targetResolutionKey() override;
    std::optional<double> automationReadTime() override;
    void beginUndoBlock() override;
    void endUndoBlock(const std::string& description, bool flag) override;

    // --- Target values ---
    std::optional<double> getTargetValue(const TargetIdentity& target) override;
    std::string targetValueLabel(const TargetIdentity& target, double value) override;
    TargetSearchCapabilities targetSearchCapabilities(const TargetIdentity& target) override;
    std::optional<ResolvedTargetValue> resolveTargetSearchValue(const TargetIdentity& target,
                                                                double value) override;
    std::optional<ResolvedTargetValue> resolveTargetSearchCoordinate(const TargetIdentity& target,
                                                                     double coordinate) override;
    std::optional<ResolvedTargetValue>
    resolveTargetSearchDistanceCoordinate(const TargetIdentity& target, double distance) override;
    std::vector<ResolvedTargetValue>
    reliableDiscreteTargetValues(const TargetIdentity& target) override;
    bool setTargetValue(const TargetIdentity& target, double value) override;
    bool captureCandidateValueRollback(const TargetIdentity& target, double value,
                                       AutomationTargetPolicy policy,
                                       const ResolvedListenWindow& window) override;
    bool setCandidateTargetValue(const TargetIdentity& target, double value,
                                 AutomationTargetPolicy policy,
                                 const ResolvedListenWindow& window) override;
    std::optional<double> getCandidateTargetValue(const TargetIdentity& target,
                                                  AutomationTargetPolicy policy,
                                                  const ResolvedListenWindow& window) override;
    bool restoreCandidateTargetValue(const TargetIdentity& target, double value,
                                     AutomationTargetPolicy policy,
                                     const ResolvedListenWindow& window) override;
    bool applyWinnerValue(const TargetIdentity& target, double value, AutomationTargetPolicy policy,
                          const ResolvedListenWindow& window) override;
    bool captureWinnerValueRollback(const TargetIdentity& target, AutomationTargetPolicy policy,
                                    const ResolvedListenWindow& window) override;
    bool restoreWinnerValue(const TargetIdentity& target, double value,
                            AutomationTargetPolicy policy,
                            const ResolvedListenWindow& window) override;
    void discardWinnerValueRollback(const TargetIdentity& target, AutomationTargetPolicy policy,
                                    const ResolvedListenWindow& window) override;

    // An envelope as it was before the first candidate or the winner was written into it.
    struct CandidateAutomationSnapshot {
        std::uint64_t projectIdentity = 0;
        std::string envelopeGuid;
        std::vector<EnvelopePointSnapshot> points; // in REAPER's order
        bool restored = false;
    };
    // Forgets the target's candidate automation snapshot once its candidates are done with.
    void eraseCandidateAutomationSnapshot(const TargetIdentity& target);

    // The label cache's key: the stable id, a tab, the value with 17 significant digits.
    std::string fxValueLabelCacheKey(const TargetIdentity& target, double value) const;

    // --- Listen window and global settings ---
    double listenRenderCapSeconds() override;
    std::int32_t preparationCount(bool further) override;
    bool savePreparationCount(bool further, std::int32_t count) override;
    bool auditionDiscardWarningVisible() override;
    bool saveAuditionDiscardWarningVisible(bool visible) override;
    bool saveListenRenderCapSeconds(double seconds) override;
    std::optional<std::uint64_t> settingsKey() override;

    // --- What a render depends on, pending edits, the media transaction ---
    std::optional<std::string> renderRelevantProjectContext(const ResolvedListenWindow& window,
                                                            bool allowAudioStart) override;
    std::optional<std::string> projectChangeKey(const ResolvedListenWindow& window) override;
    bool restorePendingProjectEdits() override;
    std::vector<TargetIdentity> takeGoneCandidateTargets() override {
        return std::exchange(goneCandidateTargets_, {});
    }
    bool beginCandidateMediaTransaction() override;
    bool finishCandidateMediaTransaction(bool commit) override;

    // --- Transport and touched-control capture ---
    void dispatchTransportPlayStop() override;
    std::optional<std::string> currentTouchedTargetStableId() override;
    bool clearCurrentTouchedTarget() override;
    std::optional<CapturedTarget> captureLastTouchedTarget() override;
    bool beginNativeMixerTargetWatch() override;
    std::optional<CapturedTarget> captureChangedNativeMixerTarget() override;

    // --- Project persistence ---
    AdjustTargetList loadAdjustTargets() override;
    std::optional<std::string> storedAdjustTargetsText() override;
    std::optional<std::string> unreadableAdjustTargetsKey() override;
    std::optional<std::string> unreadableLevelTargetKey() override;
    std::string takeUnreadableRecordNotice() override;
    std::optional<std::string> storedVoteHistogramsText() override;
    VoteHistogramMap loadVoteHistograms() override;
    bool saveVoteHistograms(const VoteHistogramMap& histograms) override;
    bool saveAdjustTargets(const AdjustTargetList& list) override;
    CandidateAppliedGainRequest loadOptimizerLevelTarget() override;
    bool saveOptimizerLevelTarget(const CandidateAppliedGainRequest& levelTarget) override;

    // --- Audition output ---
    bool applyAuditionRoutingHandoff(const ResolvedListenWindow& window) override;
    bool restoreAuditionRoutingHandoff() override;
    bool auditionRoutingHandoffActive() override;
    bool auditionRoutingInvariantHolds() override;
    bool auditionMuteAwaitingConfirmation() override;
    bool auditionTracksDisconnected() override;
    bool staleAuditionRecoveryRequired() override;
    bool selectAuditionCandidate(ProbeCandidateSide side) override;
    bool prepareAuditionTransportStart(ProbeCandidateSide side,
                                       const ResolvedListenWindow& window) override;
    // The routing saved just before the hand-off held in memory, with the audition tracks'
    // GUIDs, and the project it belongs to; null when no hand-off is held.
    const RoutingSnapshot* auditionHandoffSnapshot() const { return handoffSnapshot_.get(); }
    ReaProject* auditionHandoffProject() const { return handoffProject_; }

    // --- Audition transport ---
    ListenWindowCandidates listenWindowCandidates() override;
    std::optional<AuditionTransportSnapshot> captureAuditionTransport() override;
    bool restoreAuditionTransport(const AuditionTransportSnapshot& snapshot) override;
    bool stopAuditionPlayback() override;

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
    bool renderProbeCandidates(const LiveCandidateValueLists& candidates,
                               const ResolvedListenWindow& window) override;
    bool renderProbeCandidates(const LiveCandidateValueLists& candidates, RenderBaselineMode mode,
                               const ResolvedListenWindow& window) override;
    bool renderProbeCandidates(const LiveCandidateValueLists& candidates, RenderBaselineMode mode,
                               const CandidateAppliedGainRequest& levelTarget,
                               const ResolvedListenWindow& window) override;
    // The render core every render call runs: Before and the candidates, offset the index of
    // the first of them within a batch of total candidates, settling shared by that batch.
    bool renderProbeCandidates(const LiveCandidateValueLists& candidates, RenderBaselineMode mode,
                               const CandidateAppliedGainRequest& levelTarget,
                               const ResolvedListenWindow& window, std::size_t offset,
                               std::size_t total, RenderSettlingState* settling);
    CandidateRenderBatchResult
    renderPreparedCandidateBatch(const std::vector<std::uint64_t>& handles,
                                 const LiveCandidateValueLists& candidates, RenderBaselineMode mode,
                                 const CandidateAppliedGainRequest& levelTarget,
                                 const ResolvedListenWindow& window) override;
    void discardCandidateValueRollback(const TargetIdentity& target) override;
    bool captureCandidateValueRollbacks(const std::vector<CandidateValueRollback>& values,
                                        const ResolvedListenWindow& window) override;
    void discardCandidateValueRollbacks(const std::vector<TargetIdentity>& targets) override;
    // Puts back every target a candidate was written into, last first; true when none is left.
    bool restorePendingCandidateTargets();
    bool candidateTargetGone(const TargetIdentity& target, const std::function<bool()>& holds);
    const std::vector<CandidateTargetRestore>& pendingCandidateRestores() const {
        return pendingCandidateRestores_;
    }
    // Targets left out of the last render call because their value could not be read.
    const std::vector<std::string>& omittedTargetIds() const { return omittedTargetIds_; }
    // False once a render call left something unrestored or saw the project change.
    bool renderContinuation() const { return renderContinuation_; }
    bool normGainBypassPending() const { return pendingNormGainBypass_ != nullptr; }
    // Keeps the session's bypass for a later restore, in the project the run captured.
    void keepNormGainBypassPending(std::unique_ptr<NormGainStageBypassSession> session,
                                   ReaProject* project);
    bool loadAuditionCandidatePair(std::int32_t first, std::int32_t second) override;
    bool candidateAuditionAvailable(std::uint64_t handle) override;
    bool baselineAuditionAvailable() override;
    bool retainOnlyCandidateAuditions(const std::vector<std::uint64_t>& handles) override;
    bool clearAuditionRenderMedia() override;
    std::optional<std::string> saveCandidateAuditionRender(std::uint64_t handle) override;

    // --- Audition pairs, the media transaction, loudness and pending render settings ---
    // The retained media, handed out for the render probe to fill.
    RetainedAuditionMedia& retainedAuditionMedia() { return retainedMedia_; }
    const LoadedAuditionPair& loadedAuditionPair() const { return loadedPair_; }
    // The media hashes every render context reads through.
    const MediaHashCache& mediaHashCache() const { return mediaHashes_; }
    const std::optional<CandidateMediaCheckpoint>& candidateMediaCheckpoint() const {
        return mediaCheckpoint_;
    }
    // Render settings saved before a render and not yet written back; renders refuse while
    // they are set.
    std::optional<RenderSettingsSnapshot>& pendingRenderSettings() {
        return pendingRenderSettings_;
    }
    bool restorePendingRenderSettings();

    bool loadAuditionCandidateHandles(std::uint64_t first, std::uint64_t second) override;
    bool loadAuditionCandidateHandlesSilenced(std::uint64_t first, std::uint64_t second,
                                              ProbeCandidateSide silencedSide) override;
    bool loadAuditionBaselineCandidatePair(std::int32_t candidate) override;
    bool loadAuditionBaselineCandidateHandle(std::uint64_t handle) override;
    bool setAuditionCandidateGainScale(ProbeCandidateSide side, double scale) override;
    bool applyLoadedAuditionCandidateGains(ProbeCandidateSide side);
    bool discardLoadedAuditionPairGains();

    // The gain in dB that brings the file to the Level Target.
    std::optional<double> measureRenderedSourceGainDb(const std::string& path,
                                                      const CandidateAppliedGainRequest& target);
    std::optional<CandidateAppliedGain>
    measureRenderedCandidateAppliedGain(std::int32_t candidate,
                                        const CandidateAppliedGainRequest& levelTarget) override;
    std::optional<CandidateAppliedGain>
    measureRenderedBaselineAuditionGain(const CandidateAppliedGainRequest& levelTarget) override;
    std::optional<CandidateAppliedGain>
    retainedRenderedCandidateAppliedGain(std::int32_t candidate) override;
    std::optional<CandidateAppliedGain>
    retainedRenderedCandidateAppliedGainHandle(std::uint64_t handle) override;
    std::optional<CandidateAppliedGain> retainedRenderedBaselineAuditionGain() override;
    using HostAdapter::setRetainedAuditionLevel;
    bool setRetainedAuditionLevel(double previousLevel, double newLevel, bool final) override;

    // --- Solo and mute, the render context's cache, the settling wait ---
    std::vector<RenderRelevantTrackMixState> renderRelevantProjectStateFingerprint() override;
    bool
    canRestoreProjectSoloMute(const std::vector<RenderRelevantTrackMixState>& fingerprint) override;
    bool
    restoreProjectSoloMute(const std::vector<RenderRelevantTrackMixState>& fingerprint) override;
    // The solo/mute step of the pending-edit restore: writes back the solo and mute a failed
    // restore left pending, only in the project it belongs to. True when nothing is pending.
    bool restorePendingSoloMute();
    bool soloMuteRestorePending() const { return pendingSoloMute_.has_value(); }
    // Waits up to 3 seconds on the adapter's clock, in 10 ms sleeps, with operationDepth
    // raised; false at once for other durations, and as soon as the project or the
    // generation changes.
    bool waitForRenderSettling(double seconds);
    void setClock(std::unique_ptr<ReaperClock> clock) { clock_ = std::move(clock); }

  private:
    // The targets' key; with the live count, REAPER's change count as it stands besides, which
    // the run's own writes to the audition tracks move too.
    std::optional<std::string> resolutionKey(bool withLiveCount);
    // Whether automation may move a mixer control without an edit: the transport plays, or
    // REAPER cannot say.
    bool mixerMayMoveUnedited();
    // Keeps the tracks the watch's snapshot was walked over (none: walk again at the next call).
    void keepMixerWatchLayout(std::optional<MixerWatchLayout> layout);
    // After a walk the project moved under: the next call walks again.
    void forgetMixerWatchWalk();
    std::optional<CapturedTarget> capturePlayedMixerTarget(const NativeOperation& operation);
    std::optional<CapturedTarget> captureMovedInPlace(const NativeOperation& operation,
                                                      std::optional<std::string> key,
                                                      MixerWatchLayout layout);
    std::optional<CapturedTarget> readMovedMixerControl(const NativeOperation& operation,
                                                        const ObservedMixerControl& control);
    friend class NativeOperation;
    friend class RenderProbeRun;

    // The project's state text written to the project the guard captured.
    bool saveProjectText(const NativeOperation& operation, const char* key,
                         const std::string& text);
    std::optional<CapturedTarget> loadStoredTarget(const NativeOperation& operation,
                                                   const CapturedTarget& stored, bool& unsure);
    // Writes the text once what the key holds may be written over, kept first if unreadable.
    bool saveOverStoredText(const char* key, const std::string& text,
                            bool (*readable)(std::string_view),
                            std::optional<std::string>& unreadableKey);
    // Keeps a record the stale restore cannot read under a key of its own before anything may
    // clear it, and tells the user, once however often one command meets it; false when it
    // could not be kept (the record then stays).
    bool keepUnreadableRecord(const NativeOperation& operation, const char* key,
                              const std::string& text, const char* what);
    // Keeps REAPER's text of the FX parameter's current value, which some plug-ins can give
    // for no other value, under the value and under its resolved (stepped) value.
    void rememberCurrentFxValueLabel(const TargetIdentity& target, MediaTrack* track, int fx,
                                     double value);

    using AutomationSnapshots = std::unordered_map<std::string, CandidateAutomationSnapshot>;
    bool restoreTargetValue(AutomationSnapshots& snapshots, const TargetIdentity& target,
                            double value, AutomationTargetPolicy policy);
    // Puts the envelope the snapshot was taken of back as it was; false when the envelope is
    // gone, has another GUID, or does not read back exactly.
    bool restoreAutomationSnapshot(const TargetIdentity& target,
                                   CandidateAutomationSnapshot& snapshot);
    // The envelope's points and GUID for a snapshot; none when the envelope holds automation
    // items, cannot be read or could not be found again.
    std::optional<CandidateAutomationSnapshot>
    takeAutomationSnapshot(const AutomationOperation& operation, TrackEnvelope* envelope);
    // What a write of the target under the policy goes over: the envelope's snapshot when it
    // goes through the envelope, else nothing (a plain value); false when that cannot be told
    // or the envelope cannot be taken a snapshot of.
    bool snapshotBeforeWrite(const AutomationOperation& operation, const TargetIdentity& target,
                             AutomationTargetPolicy policy,
                             std::optional<CandidateAutomationSnapshot>& snapshot);

    const reaper_plugin_info_t& api_;
    // What a caller inside a guarded section (operationDepth above 0) first saw through
    // currentProjectIdentity: operations then belong to that project and generation.
    struct CheckedProject {
        ReaProject* project = nullptr;
        std::uint64_t generation = 0;
    };
    std::optional<CheckedProject> checkedProject_;
    ReaperLookupCache lookupCache_;
    // REAPER's texts of FX parameter values the extension wrote; kept while the adapter lives.
    std::unordered_map<std::string, std::string> fxValueLabels_;
    // The mixer controls as the previous watch call saw them, and the targets' key with the live
    // change count they were seen under: the watch keeps track pointers, so a track deleted
    // inside one of the run's own writes must move its key.
    std::vector<ObservedMixerControl> mixerWatch_;
    std::optional<std::string> mixerWatchKey_;
    // The tracks and sends the snapshot was walked over; none when they must be walked again.
    std::optional<MixerWatchLayout> mixerWatchTracks_;
    std::vector<std::size_t> mixerWatchAutomated_; // the places of the controls automation moves
    // For each control, the place of the first one with its stable id (its own, but for a GUID
    // two tracks share): the control a comparison over the same tracks and sends looks up.
    std::vector<std::size_t> mixerWatchFirstOf_;
    std::uint64_t unsureLookups_ = 0;
    std::optional<TrackLayout> trackLayout_;
    std::optional<AuditionRoleWatch> auditionRoleWatch_;
    ReaperStoredStateCache storedState_;
    // Guards that saw the project move or the generation change under them; part of the
    // targets' key, since what was read across such a move may be in part another project's.
    std::uint64_t projectMovesSeen_ = 0;
    int readBatchDepth_ = 0;
    std::optional<ReaperReadBatch> readBatch_;
    // Set by a load that met a stored list it could not read: the key it is kept under, empty
    // when it could not be kept.
    std::optional<std::string> unreadableAdjustTargetsKey_;
    std::optional<std::string> unreadableLevelTargetKey_; // the same for the Level Target
    std::string unreadableRecordNotice_;                  // until taken
    VoteHistogramTextWriter voteHistogramWriter_;
    // The project of every open undo block, innermost last; null where the begin was refused.
    std::vector<ReaProject*> openUndoBlocks_;
    WaitingUndoEnds waitingUndoEnds_;
    NativeOperation* outermostOperation_ = nullptr;
    // The active project as the outermost operation last read it, and the REAPER calls made
    // by then: while no call has been made since, it is still the active one.
    struct ActiveProjectRead {
        std::uint64_t calls = 0;
        ReaProject* project = nullptr;
    };
    std::optional<ActiveProjectRead> activeProjectRead_;
    // By stable target id.
    AutomationSnapshots candidateAutomationSnapshots_;
    AutomationSnapshots winnerAutomationSnapshots_;
    // The project in which this adapter put a Norm Gain stage on the master; null for none.
    ReaProject* insertedNormGainStageProject_ = nullptr;
    // The project of the open winner apply undo block; null when none is open.
    ReaProject* winnerApplyUndoProject_ = nullptr;

    // Audition pairs and retained media.
    bool loadAuditionCandidatePairInternal(std::int32_t first, std::int32_t second,
                                           std::optional<ProbeCandidateSide> silenced);
    bool loadAuditionHandlePair(std::uint64_t first, std::uint64_t second,
                                std::optional<ProbeCandidateSide> silenced);
    bool loadAuditionPairMedia(const NativeOperation& operation, MediaTrack* a, MediaTrack* b,
                               const std::string& pathA, const std::string& pathB,
                               const char* description, double position);
    // Runs the load with the given entries in place of the candidate renders and gains, and
    // puts the lists back whatever it answers.
    template <typename Load>
    bool withSwappedCandidateRenders(std::vector<std::string> renders,
                                     std::vector<CandidateAppliedGain> gains, Load load);
    RetainedAuditionMedia retainedMedia_;
    LoadedAuditionPair loadedPair_;
    std::optional<CandidateMediaCheckpoint> mediaCheckpoint_;
    std::optional<RenderSettingsSnapshot> pendingRenderSettings_;

    // One write pass of solo and mute, verified by reading the fingerprint back.
    bool writeSoloMute(const NativeOperation& operation,
                       const std::vector<RenderRelevantTrackMixState>& fingerprint);
    // The device sample rate for the render context; none when the device cannot tell.
    std::optional<double> deviceSampleRate(bool allowAudioStart);
    // The render-context cache key of a capture of the window now, from the change count on.
    struct RenderContextKey {
        std::string text;
        std::optional<std::uint64_t> keyCount; // the change count the key holds
        double rate = 0.0;                     // the effective sample rate
        bool lowerQuality = false;
    };
    std::optional<RenderContextKey> readRenderContextKey(const NativeOperation& operation,
                                                         const ResolvedListenWindow& window,
                                                         std::optional<std::uint64_t> changeCount,
                                                         bool handoff, bool allowAudioStart);

    // Marks one of the adapter's own writes to the audition tracks or to the project's vote
    // histograms, which the render context leaves out: the change count it leaves is taken as
    // unchanged when nothing else moved the count since the cached context was taken. A nested
    // write belongs to the outermost one.
    class OwnAuditionWrite {
      public:
        explicit OwnAuditionWrite(ReaperHostAdapter& adapter);
        ~OwnAuditionWrite();
        OwnAuditionWrite(const OwnAuditionWrite&) = delete;
        OwnAuditionWrite& operator=(const OwnAuditionWrite&) = delete;

      private:
        ReaperHostAdapter& adapter_;
        bool outermost_;
        std::uint64_t project_ = 0;
        std::optional<std::uint64_t> before_;
    };
    // The change count the render-context key holds: the cached context's own count when the
    // live count of its project moved only by the adapter's own audition writes.
    std::optional<std::uint64_t> renderContextChangeCount(std::uint64_t project,
                                                          std::optional<std::uint64_t> live) const;

    RenderContextCache renderContextCache_;
    // The tracks the last whole walk of the solo and mute fingerprint read, by their keys in
    // its order, and the targets' key it was walked under: while that key stands no track, GUID
    // or audition role can have moved, and only solo and mute are read again.
    struct MixStateLayout {
        std::string key;
        std::vector<std::pair<MediaTrack*, std::string>> tracks;
    };
    std::optional<MixStateLayout> mixStateLayout_;
    MediaHashCache mediaHashes_;
    int ownAuditionWriteDepth_ = 0;
    // The last device sample rate read, for the project it was read in; 0 for none.
    ReaProject* sampleRateProject_ = nullptr;
    double sampleRateMemory_ = 0.0;
    // Solo and mute a failed restore could not put back, and their project.
    std::optional<std::vector<RenderRelevantTrackMixState>> pendingSoloMute_;
    ReaProject* pendingSoloMuteProject_ = nullptr;
    std::unique_ptr<ReaperClock> clock_ = makeSteadyReaperClock();

    // The render probe's pending work: candidate values still in the project, a Norm Gain
    // bypass whose undo failed, and what the last render call left out or left behind.
    std::vector<CandidateTargetRestore> pendingCandidateRestores_;
    std::vector<TargetIdentity> goneCandidateTargets_; // let go since they were last taken
    std::unique_ptr<NormGainStageBypassSession> pendingNormGainBypass_;
    std::vector<std::string> omittedTargetIds_;
    bool renderContinuation_ = true;

    // Work held for a project whose tab has been closed is dropped before anything refuses
    // because of it; a project is told from one opened later at its address by its master.
    struct HeldProject {
        MediaTrack* master = nullptr; // null: REAPER could not name it
        bool closedWhenNoted = false; // the work was recorded after its project was closed
    };
    void noteHeldProject(ReaProject* project);
    bool heldProjectOpen(ReaProject* project);
    void dropWorkOfClosedProjects();
    std::unordered_map<ReaProject*, HeldProject> heldProjectMasters_;
    ReaProject* pendingNormGainBypassProject_ = nullptr;
    // The project whose Norm Gain bypass record this adapter wrote and still holds; a record in
    // any other project was left by an earlier session and is stale.
    ReaProject* normGainBypassRecordProject_ = nullptr;
    bool staleNormGainBypassRecorded(const NativeOperation& operation);
    // Gives the stage a stale record names its enabled state back (when exactly that stage is
    // found) and clears the record; none when the project holds no stale record.
    std::optional<bool> giveBackStaleNormGainBypass(const NativeOperation& operation);
    // The project whose live preview record this adapter wrote and still holds; a record in
    // any other project was left by an earlier session and is stale.
    ReaProject* livePreviewRecordProject_ = nullptr;
    bool staleLivePreviewRecorded(const NativeOperation& operation);
    bool giveBackLivePreviewValues(const NativeOperation& operation,
                                   const LivePreviewRestoreRecord& record);
    // Gives the values and the gain a stale record holds back to what is still found, in an
    // undo point of the given name, and clears the record; none when the project holds no
    // stale record.
    std::optional<bool> giveBackStaleLivePreview(const NativeOperation& operation,
                                                 const std::string& undoDescription);
    // A render settings record in the active project that no render of this adapter holds
    // was left by an earlier session and is stale.
    bool staleRenderSettingsRecorded(const NativeOperation& operation);
    // Gives the settings a stale record holds back and clears the record; none when the
    // project holds no stale record.
    std::optional<bool> giveBackStaleRenderSettings(const NativeOperation& operation);
    // The project whose candidate values record this adapter wrote and still holds; a record
    // in any other project was left by an earlier session and is stale.
    ReaProject* candidateValuesRecordProject_ = nullptr;
    // Writes the record of the pending candidate rollbacks of the active project, or clears it
    // when none is left.
    bool recordCandidateValues();
    bool staleCandidateValuesRecorded(const NativeOperation& operation);
    // Gives the values and envelopes a stale record holds back to the targets still found, in
    // an undo point, and clears the record; none when the project holds no stale record.
    std::optional<bool> giveBackStaleCandidateValues(const NativeOperation& operation);
    // The same for the record under one of its keys; true when the key holds none.
    bool giveBackStaleCandidateValuesRecord(const NativeOperation& operation, const char* key);

    // The record of the winner apply's rollback this adapter holds: its project, what it
    // records, the targets whose winner value was sent, and whether the apply's undo point was
    // made (the record then only waits to be cleared). A record in any other project was left
    // by an earlier session and is stale.
    struct HeldWinnerApplyRecord {
        ReaProject* project = nullptr;
        WinnerApplyRestoreRecord record;
        std::unordered_set<std::string> sent; // stable target ids
        bool committed = false;
    };
    std::optional<HeldWinnerApplyRecord> winnerApplyRecord_;
    // While a winner apply's undo block is open in the guard's project.
    bool winnerApplyRecording(const NativeOperation& operation) const;
    WinnerApplyRestoreRecord heldWinnerApplyRecord(const NativeOperation& operation) const;
    // Stores the record (an empty one clears it); false, storing nothing new, when it cannot
    // be written or the project holds a record this adapter did not write.
    bool storeWinnerApplyRecord(const NativeOperation& operation,
                                const WinnerApplyRestoreRecord& record);
    // Records the target's value (and envelope) before the winner is written over it; true
    // outside a winner apply.
    bool recordWinnerPriorValue(const NativeOperation& operation, const TargetIdentity& target,
                                std::optional<WinnerApplyRestoreRecord::Envelope> envelope);
    void noteWinnerValueSent(const NativeOperation& operation, const TargetIdentity& target,
                             bool sent);
    void dropWinnerRecordTarget(const NativeOperation& operation, const TargetIdentity& target);
    // Records the stage's state before the apply changes it: added by the apply, or its gain.
    bool recordWinnerStage(const NativeOperation& operation, bool inserted,
                           const NormGainStageIdentity& stage, double gainDb);
    // Drops the stage's record when it is of that kind: added by the apply, or its gain.
    void dropWinnerRecordStage(const NativeOperation& operation, bool inserted);
    void commitWinnerApplyRecord(const NativeOperation& operation);
    bool finishCommittedWinnerApplyRecord(const NativeOperation& operation);
    bool staleWinnerApplyRecorded(const NativeOperation& operation);
    bool removeStaleInsertedNormGainStage(const NativeOperation& operation);
    bool giveBackWinnerApplyRecord(const NativeOperation& operation,
                                   const WinnerApplyRestoreRecord& record);
    // Gives back what a stale record holds, in an undo point, and clears it; none when the
    // project holds no stale record.
    std::optional<bool> giveBackStaleWinnerApply(const NativeOperation& operation);

    // The audition routing hand-off held in memory; its marker is in the project.
    void holdHandoff(const RoutingSnapshot& snapshot, ReaProject* project);
    void dropHandoff();
    // What a restore over a damaged marker restores; none while it must fail.
    std::optional<RoutingSnapshot> restorableOverDamagedMarker(const NativeOperation& operation,
                                                               const std::string& damagedText,
                                                               std::optional<RoutingSnapshot> held);
    std::unique_ptr<RoutingSnapshot> handoffSnapshot_;
    ReaProject* handoffProject_ = nullptr;
};

// The adapter the panel owns; makes no REAPER call.
std::unique_ptr<HostAdapter> makeReaperHostAdapter(const reaper_plugin_info_t& api);

} // namespace tonvik
