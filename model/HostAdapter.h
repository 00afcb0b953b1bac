#pragma once

#include "model/AdjustTargetList.h"
#include "model/Audition.h"
#include "model/CandidateAppliedGain.h"
#include "model/CandidateRenderOutcome.h"
#include "model/CapturedTarget.h"
#include "model/DecisionConfirmationStyle.h"
#include "model/FxInstance.h"
#include "model/ListenWindow.h"
#include "model/LiveCandidateValue.h"
#include "model/LivePreviewRestoreRecord.h"
#include "model/NormGainStage.h"
#include "model/ProjectTargetBrowserTopology.h"
#include "model/RenderRelevantTrackMixState.h"
#include "model/ResolvedTargetValue.h"
#include "model/TargetIdentity.h"
#include "model/TargetKind.h"
#include "model/TargetSearchSetup.h"
#include "model/VoteHistogramMap.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

// What fxParameterFromIdent finds: the parameter a stable ident maps to now.
struct FxParameterIdentMatch {
    std::int32_t parameterIndex = -1;
    std::string parameterName;

    bool operator==(const FxParameterIdentMatch&) const = default;
};

// The one door between the platform-neutral code and the host. Every read or write of the
// project, its settings, transport and rendering goes through one of these operations. Pure
// operations must be implemented; the others have a base behaviour a test double can keep.
//
// The operations are declared in a fixed order, grouped: targets and automation, the Norm
// Gain stage, FX instances, project, target values and writes, settings, render context,
// touched-control capture, persistence, audition, more settings, rendering and media.
//
// renderProbeCandidates has three overloads; an implementation that overrides one of them
// should bring the others into scope (using HostAdapter::renderProbeCandidates).
class HostAdapter {
  public:
    class ControlOperation;
    class OperationDepthScope;
    class ReadBatch;

    // Progress lines of long operations (such as "Preparing candidate"), for the views.
    std::function<void(const std::string&)> renderProgress;
    // Raised while a control operation or a guarded base operation runs; the panel's timer
    // work waits while it is not 0.
    std::int32_t operationDepth = 0;
    // Raised by the panel on every project switch or lifecycle event, and by nothing else;
    // an operation that began before sees that the ground moved under it.
    std::uint64_t generation = 0;

    virtual ~HostAdapter();

    // --- Targets and automation (active project only) ---
    virtual bool trackExists(const std::string& trackGuid) = 0;
    virtual std::optional<std::int32_t> findFxSlotByGuid(const std::string& trackGuid,
                                                         const std::string& fxGuid) = 0;
    virtual bool fxSlotExists(const std::string& trackGuid, std::int32_t fxSlot) = 0;
    // Prefers the destination track GUID; falls back to the send slot when it is empty.
    virtual std::optional<std::int32_t> resolveSendSlot(const MixerSendAddress& send) = 0;
    virtual bool targetHasAutomation(const TargetIdentity& target) = 0;
    // 0 no automation, 1 candidate and winner values can be written into it, 2 it has
    // automation that cannot be written.
    virtual std::int32_t automationWriteCapability(const TargetIdentity& target) = 0;
    virtual std::string automationWriteUnsupportedReason(const TargetIdentity& target) = 0;

    // --- Norm Gain stage ---
    virtual NormGainStageDiscovery discoverNormGainStage();
    virtual std::optional<std::int32_t> additionalNormGainStageCount();
    virtual std::optional<NormGainStageIdentity> appendNormGainStageToMaster();
    virtual bool removeInsertedNormGainStage(const NormGainStageIdentity& stage);
    virtual bool beginWinnerApplyUndo(std::uint64_t projectIdentity);
    virtual void endWinnerApplyUndo(std::uint64_t projectIdentity, bool applied);
    virtual std::optional<std::int32_t> resolveNormGainStage(const NormGainStageIdentity& stage);
    virtual std::optional<NormGainStageState>
    readNormGainStageState(const NormGainStageIdentity& stage);
    virtual bool setNormGainStageGainDb(const NormGainStageIdentity& stage, double gainDb);
    virtual bool restoreNormGainStageGainAfterTemporaryPreview(const NormGainStageIdentity& stage,
                                                               double gainDb);
    virtual bool setNormGainStageEnabled(const NormGainStageIdentity& stage, bool enabled);
    virtual bool restoreNormGainStageEnabledAfterTemporaryBypass(const NormGainStageIdentity& stage,
                                                                 bool enabled);
    // Stores in the active project, before a temporary bypass, the stage and the enabled state
    // to give back, so that the bypass survives a crash; the restore after the bypass clears it.
    // Refused while the project holds such a record already.
    virtual bool recordNormGainStageBypass(const NormGainStageIdentity& stage, bool enabled);
    // Stores in the active project, before a live preview writes, what the preview must give
    // back, so that the user's values survive a crash; written again whenever it changes, and
    // cleared once the preview has given its values back or they were kept.
    virtual bool recordLivePreviewRestore(const LivePreviewRestoreRecord& record);
    virtual bool clearLivePreviewRestore();

    // --- FX instances and processor state (FX target presets) ---
    virtual std::vector<FxInstanceReference> enumerateEligibleFxInstances();
    virtual std::optional<FxPluginIdentity> revalidateFxInstance(const FxInstanceReference& fx);
    virtual std::optional<std::string> fxParameterIdent(const FxInstanceReference& fx,
                                                        std::int32_t parameterIndex);
    virtual std::optional<FxParameterIdentMatch> fxParameterFromIdent(const FxInstanceReference& fx,
                                                                      const std::string& ident);
    virtual std::optional<FxProcessorState> captureFxProcessorState(const FxInstanceReference& fx);
    virtual bool applyFxProcessorState(const FxInstanceReference& fx,
                                       const FxProcessorState& state);
    virtual std::optional<std::string> userResourcePath();

    // --- Project identity and undo ---
    // The active project tab as an opaque number: stable while it is active, different
    // between open projects.
    virtual std::uint64_t currentProjectIdentity();
    virtual std::string projectDisplayName(std::uint64_t projectIdentity);
    virtual bool activateProject(std::uint64_t projectIdentity);
    virtual std::string currentTrackName(const TargetIdentity& target);
    virtual ProjectTargetBrowserTopology enumerateProjectTargetBrowser();
    // The host's project change count; none when the host offers none.
    virtual std::optional<std::uint64_t> projectTargetBrowserRevision();
    virtual void beginUndoBlock();
    virtual void endUndoBlock(const std::string& description, bool flag);

    // --- Target values, search mapping, candidate and winner writes ---
    // The value in force now (for an automated target, the envelope value at the play or
    // edit position).
    virtual std::optional<double> getTargetValue(const TargetIdentity& target) = 0;
    virtual std::string targetValueLabel(const TargetIdentity& target, double value) = 0;
    virtual TargetSearchCapabilities targetSearchCapabilities(const TargetIdentity& target);
    virtual std::optional<ResolvedTargetValue>
    resolveTargetSearchValue(const TargetIdentity& target, double value);
    virtual std::optional<ResolvedTargetValue>
    resolveTargetSearchCoordinate(const TargetIdentity& target, double coordinate);
    virtual std::optional<ResolvedTargetValue>
    resolveTargetSearchDistanceCoordinate(const TargetIdentity& target, double distance);
    virtual std::vector<ResolvedTargetValue>
    reliableDiscreteTargetValues(const TargetIdentity& target);
    virtual bool setTargetValue(const TargetIdentity& target, double value) = 0;
    // Records, once per stable target id, the state before the first candidate write.
    virtual bool captureCandidateValueRollback(const TargetIdentity& target, double value,
                                               AutomationTargetPolicy policy,
                                               const ResolvedListenWindow& window);
    virtual void discardCandidateValueRollback(const TargetIdentity& target);
    // The same for every target a candidate writes, recorded together before the first write
    // and forgotten together once they are back: false (recording none) when any one fails.
    virtual bool captureCandidateValueRollbacks(const std::vector<CandidateValueRollback>& values,
                                                const ResolvedListenWindow& window);
    virtual void discardCandidateValueRollbacks(const std::vector<TargetIdentity>& targets);
    virtual bool setCandidateTargetValue(const TargetIdentity& target, double value,
                                         AutomationTargetPolicy policy,
                                         const ResolvedListenWindow& window);
    virtual std::optional<double> getCandidateTargetValue(const TargetIdentity& target,
                                                          AutomationTargetPolicy policy,
                                                          const ResolvedListenWindow& window);
    virtual bool restoreCandidateTargetValue(const TargetIdentity& target, double value,
                                             AutomationTargetPolicy policy,
                                             const ResolvedListenWindow& window);
    virtual bool applyWinnerValue(const TargetIdentity& target, double value,
                                  AutomationTargetPolicy policy,
                                  const ResolvedListenWindow& window) = 0;
    virtual bool captureWinnerValueRollback(const TargetIdentity& target,
                                            AutomationTargetPolicy policy,
                                            const ResolvedListenWindow& window);
    virtual bool restoreWinnerValue(const TargetIdentity& target, double value,
                                    AutomationTargetPolicy policy,
                                    const ResolvedListenWindow& window);
    virtual void discardWinnerValueRollback(const TargetIdentity& target,
                                            AutomationTargetPolicy policy,
                                            const ResolvedListenWindow& window);

    // --- Listen window and global settings ---
    virtual ListenWindowCandidates listenWindowCandidates();
    virtual double listenRenderCapSeconds();
    virtual std::int32_t preparationCount(bool further);
    virtual bool savePreparationCount(bool further, std::int32_t count);
    virtual bool auditionDiscardWarningVisible();
    virtual bool saveAuditionDiscardWarningVisible(bool visible);
    virtual bool saveListenRenderCapSeconds(double seconds);
    // A count that stays the same while every global setting reads as it last did, as far as
    // the host can tell: it moves with each setting saved by any adapter of this process and
    // with a change of the host's functions. REAPER tells no one of a setting saved past them
    // (by a script), so a caller that keeps settings under it reads them again whenever the
    // user may have done so meanwhile. None when the host cannot tell, and the caller reads the
    // settings at every use.
    virtual std::optional<std::uint64_t> settingsKey();

    // --- What a render depends on, pending edits, the media transaction ---
    virtual std::vector<RenderRelevantTrackMixState> renderRelevantProjectStateFingerprint();
    // One canonical text of everything that affects a render of the window; none when the
    // project changed while it was read.
    virtual std::optional<std::string>
    renderRelevantProjectContext(const ResolvedListenWindow& window, bool allowAudioStart);
    // A text that stays the same exactly while nothing the fingerprint, the render context of
    // the window and the audition routing are read from can have changed, the adapter's own
    // audition writes aside; none when the host cannot tell, and the caller reads them all.
    virtual std::optional<std::string> projectChangeKey(const ResolvedListenWindow& window);
    // A text that stays the same exactly while every target would resolve as it did: the
    // project, its state, the adapter's generation, the host's functions and the doubts of its
    // lookups; none when the host cannot tell, and the caller resolves every target.
    virtual std::optional<std::string> targetResolutionKey();
    // The time at which the host reads automated controls now: the play position while the
    // transport plays, else the edit cursor. Under a standing resolution key an automated
    // control's value moves only with it; none when the host cannot tell, and the caller reads
    // automated controls at every use.
    virtual std::optional<double> automationReadTime();
    // Between the two the caller only reads the host (ReadBatch pairs them): the host may then
    // learn once what every lookup stands under instead of at each one. A project switch or a
    // changed generation it sees meanwhile ends what it learned.
    virtual void beginReadBatch();
    virtual void endReadBatch();
    virtual bool restorePendingProjectEdits();
    // The targets whose held candidate values a restore let go since the last call, because
    // their track or plug-in is gone from the project and the value went with it.
    virtual std::vector<TargetIdentity> takeGoneCandidateTargets();
    virtual bool beginCandidateMediaTransaction();
    virtual bool finishCandidateMediaTransaction(bool commit);
    virtual bool canRestoreProjectSoloMute(const std::vector<RenderRelevantTrackMixState>& state);
    virtual bool restoreProjectSoloMute(const std::vector<RenderRelevantTrackMixState>& state);

    // --- Transport and touched-control capture ---
    virtual void dispatchTransportPlayStop() = 0;
    virtual std::optional<std::string> currentTouchedTargetStableId() = 0;
    virtual bool clearCurrentTouchedTarget();
    virtual std::optional<CapturedTarget> captureLastTouchedTarget() = 0;
    // Records every track and send control's value; true when that snapshot is not empty.
    virtual bool beginNativeMixerTargetWatch() = 0;
    virtual std::optional<CapturedTarget> captureChangedNativeMixerTarget() = 0;

    // --- Project persistence ---
    virtual AdjustTargetList loadAdjustTargets() = 0;
    // The list's text exactly as the project stores it: not parsed, repaired or written back.
    // None when nothing is stored or it cannot be read.
    virtual std::optional<std::string> storedAdjustTargetsText();
    // Whether the last loadAdjustTargets met a stored list it could not read (damaged, or of a
    // newer version): the key the text is kept under in the project, empty when it could not be
    // kept (and then stays stored, never written over). None when that load read its list.
    virtual std::optional<std::string> unreadableAdjustTargetsKey();
    // One sentence for the user on the stored records a restore could not read since the last
    // call (each kept under a key of its own, which the sentence names); empty when none.
    virtual std::string takeUnreadableRecordNotice();
    virtual VoteHistogramMap loadVoteHistograms();
    // The histograms' text exactly as the project stores it, so a caller can tell a damaged
    // text (which loadVoteHistograms reads as none) from none stored. None when nothing is
    // stored or it cannot be read.
    virtual std::optional<std::string> storedVoteHistogramsText();
    virtual bool saveVoteHistograms(const VoteHistogramMap& histograms);
    virtual bool saveAdjustTargets(const AdjustTargetList& list) = 0;
    virtual CandidateAppliedGainRequest loadOptimizerLevelTarget();
    virtual bool saveOptimizerLevelTarget(const CandidateAppliedGainRequest& levelTarget);
    // As unreadableAdjustTargetsKey, for the stored Level Target and the last
    // loadOptimizerLevelTarget (a text that does not read loads as off).
    virtual std::optional<std::string> unreadableLevelTargetKey();

    // --- Audition output ---
    // Levels in LUFS; with remeasure every retained render is measured again at the new level,
    // otherwise every stored gain moves by the difference.
    virtual bool setRetainedAuditionLevel(double previousLevel, double newLevel, bool remeasure);
    // A bool and a double convert into each other silently: only the exact argument types
    // (double, double, bool) may reach the operation.
    template <typename Previous, typename New, typename Remeasure>
    bool setRetainedAuditionLevel(Previous, New, Remeasure) = delete;
    virtual bool applyAuditionRoutingHandoff(const ResolvedListenWindow& window) = 0;
    virtual bool restoreAuditionRoutingHandoff() = 0;
    virtual bool auditionRoutingHandoffActive() = 0;
    virtual bool auditionRoutingInvariantHolds();
    virtual bool auditionMuteAwaitingConfirmation();
    virtual bool auditionTracksDisconnected();
    virtual bool staleAuditionRecoveryRequired();
    virtual std::optional<AuditionTransportSnapshot> captureAuditionTransport();
    virtual bool restoreAuditionTransport(const AuditionTransportSnapshot& snapshot);
    virtual bool stopAuditionPlayback();
    virtual bool selectAuditionCandidate(ProbeCandidateSide side) = 0;

    // --- Panel settings ---
    virtual double matchFadeDurationSeconds();
    virtual bool saveMatchFadeDurationSeconds(double seconds);
    virtual bool lowerQualityCandidateRendering();
    virtual bool saveLowerQualityCandidateRendering(bool enabled);
    virtual bool visualModeEnabled();
    virtual bool saveVisualModeEnabled(bool enabled);
    virtual DecisionConfirmationStyle decisionConfirmationStyle();
    virtual bool saveDecisionConfirmationStyle(DecisionConfirmationStyle style);

    // --- Audition transport, rendering and retained media ---
    // Scale 0 silences the side; the match fades drive it.
    virtual bool setAuditionCandidateGainScale(ProbeCandidateSide side, double scale);
    virtual bool prepareAuditionTransportStart(ProbeCandidateSide side,
                                               const ResolvedListenWindow& window);
    virtual bool renderProbeCandidates(const LiveCandidateValueLists& candidates,
                                       const ResolvedListenWindow& window) = 0;
    virtual bool renderProbeCandidates(const LiveCandidateValueLists& candidates,
                                       RenderBaselineMode mode, const ResolvedListenWindow& window);
    virtual bool renderProbeCandidates(const LiveCandidateValueLists& candidates,
                                       RenderBaselineMode mode,
                                       const CandidateAppliedGainRequest& levelTarget,
                                       const ResolvedListenWindow& window);
    virtual CandidateRenderBatchResult
    renderPreparedCandidateBatch(const std::vector<std::uint64_t>& handles,
                                 const LiveCandidateValueLists& candidates, RenderBaselineMode mode,
                                 const CandidateAppliedGainRequest& levelTarget,
                                 const ResolvedListenWindow& window);
    // Indexes are 0-based into the retained candidate renders; handles are 1-based, 0 is none.
    virtual bool loadAuditionCandidatePair(std::int32_t first, std::int32_t second) = 0;
    virtual bool loadAuditionCandidateHandles(std::uint64_t first, std::uint64_t second);
    // Loads a pair with the given side silenced before and after the load, so the new pair
    // is never heard before its fade-in.
    virtual bool loadAuditionCandidateHandlesSilenced(std::uint64_t first, std::uint64_t second,
                                                      ProbeCandidateSide silencedSide);
    virtual bool loadAuditionBaselineCandidatePair(std::int32_t candidate);
    virtual bool loadAuditionBaselineCandidateHandle(std::uint64_t handle);
    virtual std::optional<CandidateAppliedGain>
    measureRenderedCandidateAppliedGain(std::int32_t candidate,
                                        const CandidateAppliedGainRequest& levelTarget);
    virtual std::optional<CandidateAppliedGain>
    measureRenderedBaselineAuditionGain(const CandidateAppliedGainRequest& levelTarget);
    virtual std::optional<CandidateAppliedGain>
    retainedRenderedCandidateAppliedGain(std::int32_t candidate);
    virtual std::optional<CandidateAppliedGain>
    retainedRenderedCandidateAppliedGainHandle(std::uint64_t handle);
    virtual bool candidateAuditionAvailable(std::uint64_t handle);
    // Puts a copy of the render on a new muted track; answers the track's name.
    virtual std::optional<std::string> saveCandidateAuditionRender(std::uint64_t handle);
    virtual bool baselineAuditionAvailable();
    virtual bool retainOnlyCandidateAuditions(const std::vector<std::uint64_t>& handles);
    virtual std::optional<CandidateAppliedGain> retainedRenderedBaselineAuditionGain();
    virtual bool clearAuditionRenderMedia() = 0;

    HostAdapter(const HostAdapter&) = delete;
    HostAdapter& operator=(const HostAdapter&) = delete;

  protected:
    HostAdapter() = default;
};

// Raises the adapter's operationDepth for its lifetime, so the panel's timer work waits.
class HostAdapter::OperationDepthScope {
  public:
    explicit OperationDepthScope(HostAdapter& adapter) : adapter_(adapter) {
        ++adapter_.operationDepth;
    }
    ~OperationDepthScope() { --adapter_.operationDepth; }
    OperationDepthScope(const OperationDepthScope&) = delete;
    OperationDepthScope& operator=(const OperationDepthScope&) = delete;

  private:
    HostAdapter& adapter_;
};

// A batch of pure reads of the host for its lifetime; batches nest.
class HostAdapter::ReadBatch {
  public:
    explicit ReadBatch(HostAdapter& adapter) : adapter_(adapter) { adapter_.beginReadBatch(); }
    ~ReadBatch() { adapter_.endReadBatch(); }
    ReadBatch(const ReadBatch&) = delete;
    ReadBatch& operator=(const ReadBatch&) = delete;

  private:
    HostAdapter& adapter_;
};

// Records the adapter's generation and the active project while it lives, and raises
// operationDepth. Commands ask current() after every host step and stop when it turns false.
class HostAdapter::ControlOperation {
  public:
    explicit ControlOperation(HostAdapter& adapter);
    ControlOperation(const ControlOperation&) = delete;
    ControlOperation& operator=(const ControlOperation&) = delete;

    // The generation is unchanged, then the project is the same, then the generation is
    // still unchanged (the identity call may itself have moved it).
    bool current() const;

    HostAdapter& adapter() const { return adapter_; }
    std::uint64_t generation() const { return generation_; }
    std::uint64_t projectIdentity() const { return projectIdentity_; }

  private:
    HostAdapter& adapter_;
    std::uint64_t generation_;
    // Declared before the identity: when the identity call throws, the depth is lowered again.
    OperationDepthScope depth_;
    std::uint64_t projectIdentity_;
};

} // namespace tonvik
