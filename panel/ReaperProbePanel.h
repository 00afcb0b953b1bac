#pragma once

// ReaperProbePanel: the one controller the panel views talk to. It owns the host adapter and
// every session over it, gates every command that changes state, and belongs to one project
// at a time. The members of one area of work are defined in ReaperProbePanel<Area>.cpp; its
// window comes through the port it is handed (ReaperProbePanelWindow).

#include "candidates/CandidateTargetPlan.h"
#include "model/AdjustTargetList.h"
#include "model/CandidateAppliedGain.h"
#include "model/CapturedTarget.h"
#include "model/DecisionConfirmationStyle.h"
#include "model/HostAdapter.h"
#include "model/ProjectTargetBrowserModel.h"
#include "model/SearchSetupEditing.h"
#include "model/TargetCaptureSession.h"
#include "model/TargetSearchSetup.h"
#include "model/VoteHistogramMap.h"
#include "panel/BlindPreparation.h"
#include "panel/ComparisonPresentation.h"
#include "panel/ContextualActions.h"
#include "panel/HeldLiveRestore.h"
#include "panel/ListenPreflight.h"
#include "panel/PanelCaptureState.h"
#include "panel/PanelCoreState.h"
#include "panel/PanelLifecycleState.h"
#include "panel/PanelPresetState.h"
#include "panel/PanelRefreshCaches.h"
#include "panel/PanelRowState.h"
#include "panel/PanelRunSettingsState.h"
#include "panel/PreparationSeed.h"
#include "panel/PreviewActions.h"
#include "panel/ReaperProbePanelWindow.h"
#include "panel/SuggestedRowEdit.h"
#include "panel/TonvikPanelSurface.h"
#include "presets/FxPresetLoadPreflight.h"
#include "presets/FxTargetPresetController.h"
#include "rows/AdjustTargetRowCommands.h"
#include "rows/AdjustTargetRowPresentation.h"
#include "rows/ListenDecisionLayout.h"
#include "rows/TargetRowSnapshot.h"
#include "rows/TargetSetupDestination.h"
#include "run/ListenRunCoordinator.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct reaper_plugin_info_t;

namespace tonvik {

class ReaperProbePanelTestAccess;

class ReaperProbePanel {
  public:
    // A proposed pill layout of one row while it is previewed or after it was accepted.
    using SuggestedEdit = SuggestedRowEdit;

    // A hide of targets that vary in the prepared candidates, waiting for confirmation.
    using PendingTargetHide = PendingPreparedTargetHide;
    // The extend-unfinished and refine flags of the next candidate preparation.
    using ContextualPreparationFlags = NextPreparationFlags;

    // --- Construction ---
    // Over any host adapter, in the window given; a fixed seed replaces every fresh
    // preparation seed.
    ReaperProbePanel(reaper_plugin_info_t& pluginInfo, void* moduleInstance,
                     std::unique_ptr<HostAdapter> hostAdapter,
                     std::unique_ptr<ReaperProbePanelWindow> window,
                     std::optional<std::uint64_t> fixedSeed = std::nullopt);
    // Over any host adapter, in a window-less window.
    ReaperProbePanel(reaper_plugin_info_t& pluginInfo, void* moduleInstance,
                     std::unique_ptr<HostAdapter> hostAdapter,
                     std::optional<std::uint64_t> fixedSeed = std::nullopt);
    // Closes the window first; the host adapter is destroyed last.
    ~ReaperProbePanel();
    ReaperProbePanel(const ReaperProbePanel&) = delete;
    ReaperProbePanel& operator=(const ReaperProbePanel&) = delete;

    // --- Core: surface, accessors, mode, Space key, candidate plans ---
    TonvikPanelSurface surface() const { return core_.surface; }
    std::string_view surfaceTitle() const;
    static std::string_view buildStamp();
    static std::string_view previewValueStatusLabel(PreviewValueSource status);
    const AdjustTargetList& adjustTargets() const { return adjustTargets_; }
    bool visualMode() const { return core_.visualMode; }
    DecisionConfirmationStyle decisionConfirmationStyle() const {
        return core_.decisionConfirmationStyle;
    }
    bool nextPreparationIsFurther() const;
    HostAdapter& hostAdapter() const { return *hostAdapter_; }
    std::int32_t selectedModeSegment() const { return core_.selectedMode; }
    bool setSelectedModeSegment(std::int32_t segment);
    std::uint32_t transportDispatchCount() const { return core_.transportDispatches; }
    // Space always reaches the transport, whatever the panel refuses.
    void handleSpaceKeyForNativePanel();
    std::optional<ListenPreflightSection> openPreflightSection() const { return core_.openSection; }
    bool togglePreflightSection(ListenPreflightSection section);
    std::optional<CandidateTargetPlan> candidateTargetPlan(const CapturedTarget& target) const;
    // None when the project or the generation moved while the plans were resolved.
    std::optional<std::vector<CandidateTargetPlan>> candidateTargetPlans() const;
    std::optional<std::vector<CandidateTargetPlan>>
    candidateTargetPlans(const AdjustTargetList& targets) const;
    static bool targetMatchesStableId(const CapturedTarget& target, const std::string& id);

    // --- Gates ---
    bool prepareListenCommand(bool newWork);
    bool requireNewWork();
    // requireNewWork, and no row drag running: the drag's cancel would put its start back over
    // an edit accepted meanwhile, in the panel but not in the project.
    bool requireNewEdit();
    bool newWorkAvailable() const;
    // Answers false; an edit that stopped before it changed anything, with no text of its own,
    // is told what moved under it and what to do.
    bool refuseUnchangedEdit();
    // Answers false; a run command the gate stopped is told what moved under it, unless what
    // stands in the way (a blocked switch, a restore) already says so.
    bool refuseRunCommand();
    bool refuseRunCommand(std::string text);

    // --- Target capture and the project target browser ---
    bool tickTargetCaptureForAdjust();
    bool adjustTargetRowGestureActive() const;
    bool adjustTargetRowsActive() const;
    bool touchedTargetCaptureEnabled() const;
    bool setTouchedTargetCaptureEnabled(bool enabled);
    bool targetIdentityChangesAvailable() const;
    bool refreshProjectTargetBrowser();
    std::vector<ProjectTargetBrowserVisibleItem> projectTargetBrowserItems() const;
    const std::string& projectTargetBrowserSearchText() const;
    void setProjectTargetBrowserSearchText(std::string text);
    void setProjectTargetBrowserExpanded(const std::string& id, bool expanded);
    void setProjectTargetBrowserFocusedItem(std::string id);
    bool setProjectTargetBrowserLeafChecked(const std::string& id, bool checked);
    void notifyPanelFocusReturned();

    // Open while the views gather what one refresh shows: the run's snapshot is then built
    // once for all the queries made meanwhile, and again only after a project switch.
    class RefreshPass {
      public:
        explicit RefreshPass(const ReaperProbePanel& panel);
        ~RefreshPass();
        RefreshPass(const RefreshPass&) = delete;
        RefreshPass& operator=(const RefreshPass&) = delete;

      private:
        const ReaperProbePanel& panel_;
    };

    // --- Target row display ---
    // The row commands take their row and pill ids by value: a view may hand over an id that
    // lives in the very list the command replaces.
    // Built anew only when the reads, the panel's own state or the run moved, and then only
    // the rows whose read or additions moved: the same vector is answered meanwhile, and
    // stands until the next call. A row that stands keeps its place and its contents.
    const std::vector<TargetRowSnapshot>& adjustTargetRowSnapshots();
    // Moves whenever adjustTargetRowSnapshots answers rows that may differ from the last.
    std::uint64_t adjustTargetRowSnapshotsRevision() const { return refresh_.rows().revision; }
    // The revision at which the row at `index` of the last answer was built: while it stands,
    // so does the row, at the same place and with its texts' storage.
    std::uint64_t adjustTargetRowRevision(std::size_t index) const {
        return refresh_.rows().rowSources[index].revision;
    }
    // The snapshots as last answered, read from nothing.
    const std::vector<TargetRowSnapshot>& lastAdjustTargetRowSnapshots() const {
        return refresh_.rows().rows;
    }
    TargetRowDisplayText targetRowDisplay(const CapturedTarget& target) const;
    std::optional<double> currentTargetValue(const TargetIdentity& identity) const;
    bool setAdjustTargetRowHidden(std::string rowId, bool hidden, bool confirmed);
    bool finishAdjustTargetRowCommand(bool succeeded, std::string rowId);
    bool setAdjustTargetRowExpanded(std::string rowId, bool expanded);
    bool anyAdjustTargetRowExpanded() const;
    bool toggleAllAdjustTargetRows();
    std::vector<std::string> takeAdjustTargetRowRevealIds();

    // --- Target row edits and gestures ---
    bool applyAdjustTargetRowSetup(std::string rowId, TargetSetupDestination destination);
    bool selectAdjustTargetRowPill(std::string rowId, std::string pillId);
    bool addAdjustTargetRowPill(std::string rowId, double hostValue, std::optional<double> weight);
    bool setAdjustTargetRowPillWeight(std::string rowId, std::string pillId, double weight);
    bool removeAdjustTargetRowPill(std::string rowId, std::string pillId,
                                   std::optional<std::string> replacementPillId);
    bool setAdjustTargetRowParticipation(std::string rowId, bool participates);
    bool beginAdjustTargetRowGesture(std::string rowId, ContinuousTargetGesture role);
    bool updateAdjustTargetRowGesture(double coordinate);
    bool completeAdjustTargetRowGesture();
    bool beginAdjustTargetRowPillValueGesture(std::string rowId, std::string pillId);
    bool updateAdjustTargetRowPillValueGesture(double coordinate);
    bool completeAdjustTargetRowPillValueGesture();
    bool beginAdjustTargetRowPillWeightGesture(std::string rowId, std::string pillId);
    bool updateAdjustTargetRowPillWeightGesture(double share);
    bool completeAdjustTargetRowPillWeightGesture();
    // Possible while the panel refuses new work; the start is restored only in its project.
    bool cancelAdjustTargetRowGesture();
    bool setAdjustTargetsHidden(std::vector<std::string> rowIds, bool hidden, bool clearing,
                                bool confirmed);
    bool clearAdjustTargets(bool confirmed);
    bool preparedTargetHideConfirmationPending() const {
        return rows_.pendingTargetHide.has_value();
    }
    const std::string& preparedTargetHideConfirmationDetail() const {
        return rows_.preparedTargetHideDetail;
    }
    bool confirmPreparedTargetHide();
    void cancelPreparedTargetHide();
    std::vector<std::string> preparedVariationTargetIds(const std::vector<std::string>& ids) const;
    bool preparedSetStaleBecauseHiddenTargets() const;
    std::int32_t varyingTargetCount() const;
    bool setAdjustRangeFollowsCenter(bool follows);
    std::optional<ResolvedTargetValue> resolveAdjustTargetRowPillPreview(const std::string& rowId,
                                                                         double coordinate) const;
    AutomationTargetPolicy automationTargetPolicy() const { return rows_.automationPolicy; }
    std::string_view automationTargetPolicyName() const;
    bool setAutomationTargetPolicy(AutomationTargetPolicy policy);
    bool setAdjustTargetAutomationPolicy(std::size_t row, AutomationTargetPolicy policy);
    bool targetExcludedByAutomation(const CapturedTarget& target) const;
    std::string automationPolicyWarning(const CapturedTarget& target) const;

    // --- Pill suggestions ---
    bool activatePillSuggestion(std::string rowId, TargetRowSnapshot::Suggestion suggestion);
    bool acceptPillSuggestion(std::string rowId, std::string ghostId);
    bool dismissPillSuggestion();
    bool commitPillSuggestion(std::string rowId, bool undo);

    // --- Search setup edits ---
    std::string targetSearchSetupSummary(const CapturedTarget& target) const;
    std::string voteHistogramSummary(const CapturedTarget& target) const;
    const std::string& searchSetupEditStatus() const { return editStatus_; }
    std::string formattedTargetValue(const TargetIdentity& identity, double hostValue) const;
    void reportSearchSetupInputError(std::string text);
    bool rejectSearchSetupEdit(std::string text);
    bool commitAdjustTargets(AdjustTargetList targets);
    bool compatibilityFillActiveRun(const std::vector<std::string>& targetIds);
    bool finishSearchSetupEdit(AdjustTargetList edited, const SearchSetupEditResult& result);
    bool finishSearchSetupEdit(AdjustTargetList edited, const SearchSetupEditResult& result,
                               std::size_t row);
    bool setAdjustTargetSearchMode(std::size_t row, TargetSearchMode mode);
    bool setAdjustTargetContinuousMinimum(std::size_t row, double hostValue);
    bool setAdjustTargetContinuousMaximum(std::size_t row, double hostValue);
    bool moveAdjustTargetCenter(std::size_t row, double hostValue);
    bool addAdjustTargetPill(std::size_t row, double hostValue, std::optional<double> weight);
    bool selectAdjustTargetPill(std::size_t row, const std::string& pillId);
    bool moveAdjustTargetCurrentPill(std::size_t row, double hostValue);
    bool setAdjustTargetPillWeight(std::size_t row, const std::string& pillId, double weight);
    bool removeAdjustTargetPill(std::size_t row, const std::string& pillId);
    bool nudgeTopAdjustTarget(double delta);

    // --- FX target presets ---
    bool fxTargetPresetEntryPointVisible() const;
    bool openFxTargetPresetLibrary();
    void closeFxTargetPresetLibrary();
    bool fxTargetPresetLibraryOpen() const { return presets_.libraryOpen; }
    const std::vector<FxInstanceReference>& fxTargetPresetInstances() const;
    const FxPresetLibraryScan& fxTargetPresetScan() const;
    const std::string& fxTargetPresetStatus() const { return presets_.status; }
    std::string fxTargetPresetInstanceLabel(std::size_t instance) const;
    std::string fxTargetPresetEntryLabel(std::size_t entry) const;
    std::string fxTargetPresetTargetRowLabel(std::size_t row) const;
    std::vector<std::size_t> fxTargetPresetEntriesForInstance(std::size_t instance) const;
    std::vector<std::size_t> defaultFxTargetPresetMemberRows(std::size_t instance) const;
    std::vector<std::size_t> compatibleFxTargetPresetMemberRows(std::size_t entry,
                                                                std::size_t instance);
    std::optional<std::string> promptFxTargetPresetName(const std::string& title,
                                                        const std::string& defaultName);
    bool saveFxTargetPresetAs(std::size_t instance, const std::string& name);
    bool replaceFxTargetPreset(std::size_t entry, std::size_t instance);
    bool renameFxTargetPreset(std::size_t entry, const std::string& name);
    bool deleteFxTargetPreset(std::size_t entry, bool confirmed);
    bool beginFxTargetPresetLoadSelection();
    std::string materializeFactoryPresetForInstance(std::size_t instance);
    // No members: a full load; else a compatible-subset load of exactly those members.
    bool loadFxTargetPreset(std::size_t entry, std::optional<std::size_t> destination,
                            bool automationReviewConfirmed,
                            const std::vector<std::size_t>& members);
    bool fxTargetPresetCompatibleSubsetAvailable() const;
    bool fxTargetPresetAutomationReviewPending() const;
    const std::vector<FxPresetAutomationReview>& fxTargetPresetAutomationReview() const;
    bool fxTargetPresetRecoveryActive() const;
    // Both act only in the project the interrupted load ran in, while the panel owns it.
    bool retryFxTargetPresetRestore();
    bool acceptFxTargetPresetCurrentState(bool confirmed);

    // --- Listen preflight ---
    ListenPreflightSnapshot listenPreflightSnapshot() const;
    std::string automationPreflightSummary() const;

    // --- Run preparation and settings ---
    const std::vector<std::int32_t>& candidateCountChoices() const;
    std::int32_t selectedCandidateCount() const;
    bool canEditCandidateCount() const;
    bool setSelectedCandidateCount(std::int32_t count);
    bool canEditListenRenderCap() const;
    bool setListenRenderCapSeconds(double seconds);
    std::optional<double> promptListenRenderCapSeconds();
    bool setMatchFadeDurationSeconds(double seconds);
    std::optional<double> promptMatchFadeDurationSeconds();
    std::string matchFadeDurationLabel() const;
    // The stored settings the Options menu checks. Like the candidate count, the render cap
    // and the match fade, a refresh answers them from what the panel last read.
    bool lowerQualityCandidateRendering() const;
    bool auditionDiscardWarningVisible() const;
    bool setLowerQualityCandidateRendering(bool lowerQuality);
    const CandidateAppliedGainRequest& optimizerLevelTarget() const {
        return runSettings_.levelTarget;
    }
    bool canEditOptimizerLevelTarget() const;
    bool setOptimizerLevelTargetMode(CandidateAppliedGainMode mode);
    bool setTargetLufsI(std::optional<double> value);
    bool setMinimumLufsI(std::optional<double> value);
    bool setMaximumLufsI(std::optional<double> value);
    bool setCeilingDbtp(std::optional<double> value);
    ProductNormGainStatus productNormGainStatus() const;
    bool toggleProductNormGainEnabled();
    std::string preparationRangeText() const;
    bool blindPreparationReviewVisible() const { return runSettings_.blindReviewVisible; }
    BlindPreparationReviewSnapshot blindPreparationReviewSnapshot() const;
    BlindPreparationDraft blindPreparationDraft() const;

    // --- Run commands, settings and status texts ---
    bool stopAudition();
    bool endListenRun();
    bool resumeAuditionProbe();
    bool applyAuditionWinner(bool replaceAutomationConfirmed, bool withAuditionLevel);
    bool startBaselineMatchAgainstBefore();
    bool continueBaselineMatch();
    bool keepBaselineAndEndRun();
    bool prepareAuditionTransportStart();
    bool restoreAuditionRoutingHandoff();
    bool switchAuditionCandidate();
    bool saveCurrentAuditionRender();
    bool retryMutedAudition();
    bool setAuditionLevel(double levelLufsI, bool final);
    // A bool and a double convert into each other silently: only (double, bool) may reach it.
    template <typename Level, typename Final> bool setAuditionLevel(Level, Final) = delete;
    bool voteCurrentCandidateWithPoolChange(bool& poolChanged);
    bool voteCurrentCandidate();
    bool dropBoth();
    bool confirmTournamentDropBoth();
    bool cancelTournamentDropBoth();
    bool setVisualModeEnabled(bool enabled);
    bool setDecisionConfirmationStyle(DecisionConfirmationStyle style);
    bool applyWinnerActionAvailable() const;
    bool tournamentIndicatorActive() const;
    bool auditionRoutingHandoffActive() const;
    bool staleAuditionRecoveryRequired() const;
    bool hasResumableListenRun() const;
    bool auditionMutePending() const;
    bool tournamentDropConfirmationPending() const;
    std::string tournamentDropConfirmationDetail() const;
    bool keepBaselineAndEndRunActionAvailable() const;
    bool auditionWinnerRequiresReplaceAutomationConfirmation() const;
    std::string auditionWinnerReplaceAutomationDetail() const;
    bool furtherRefinementActionAvailable() const;
    double auditionLevel() const;
    std::string blindModeLabel() const;
    std::string auditionLevelText() const;
    std::string visualCandidateTargetValues(std::int32_t side) const;
    std::string productOutputStatus() const;
    std::string candidateValueStatus() const;
    std::string comparisonActionTitle(const ListenRunSnapshot& snapshot) const;
    std::string comparisonActionTitle() const;
    // The comparison action goes back to a Baseline Match that has selected ("Continue Match").
    bool comparisonActionContinues() const;
    std::string cancelRunButtonTitle() const;
    std::string productRunStatus(const ListenRunSnapshot& snapshot) const;
    std::string productRunStatus() const;
    ComparisonPresentation comparisonPresentation() const;
    ListenDecisionSnapshot listenDecisionSnapshot() const;

    // --- Candidate preview and safety ---
    bool enterCurrentCandidatePreview();
    bool enterBeforePreview();
    bool applyProbeCandidate();
    bool applyProbeCandidateB();
    bool restoreProbeCandidate();
    bool applyPreviewCandidate(bool confirmed);
    bool performPreviewAction(NativePanelPreviewAction action, bool confirmed);
    bool promoteExternallyEditedPreviewTargets();
    bool probeCandidateActive() const;
    bool previewCandidateRequiresReplaceAutomationConfirmation() const;
    std::string previewCandidateReplaceAutomationDetail() const;
    bool activeStateFocusWarningRequired() const;
    PreviewActionsPresentation previewActionsPresentation() const;
    std::string activeSafetyStatus() const;
    bool handleCandidatePreviewCloseDecision(CandidatePreviewCloseDecision decision,
                                             bool confirmed);
    bool handleAuditionFocusDecision(AuditionFocusDecision decision);
    bool handlePreviewFocusDecision(PreviewFocusDecision decision, bool confirmed);
    bool tickMatchTransitionForNativePanel(std::chrono::steady_clock::time_point now);

    // --- Contextual actions ---
    ContextualActionsPresentation contextualActionsPresentation();
    bool dispatchContextualAction(ContextualActionCommand command, const std::string& contextKey,
                                  bool replaceConfirmed);
    bool dismissAutomaticContextualAction(const std::string& automaticKey);
    bool searchSetupEditorVisible() const { return false; }

    // --- Project lifecycle ---
    void notifyProjectLifecycleChange();
    void notifyProjectUndo();
    bool refreshProjectStateIfChanged(bool tick);
    bool projectSwitchBlocked() const { return lifecycle_.switchBlocked; }
    bool returnToSourceProject();
    void reloadAdjustTargetsFromProject();
    void resetTransientStateForProjectChange();

    // --- Candidate preparation ---
    bool beginContextualCandidatePreparation();
    bool canPrepareCandidates() const;
    std::string prepareCandidatesButtonTitle() const;
    bool renderBlindPreparationReview(const BlindPreparationDraft& draft, std::string* errorText);
    bool renderBlindPreparationReview();
    bool cancelBlindPreparationReview();
    bool renderSelectedPreparation();
    bool renderProbeCandidate();
    // A preparation of the selected count over the adjust targets, or with extend more
    // contenders for the open first pass; the run engine carries a prepared run on.
    bool prepareCandidateIteration(bool extend);
    bool prepareAuditionProbe();
    bool synchronizeAdaptationTargets();
    bool rebaseAdaptationTarget(std::size_t row);
    bool clearPreparedCandidateValues();

    // --- The window ---
    // Opens the window on the first call, raises it on every later one.
    bool showOrRaise(TonvikPanelSurface surface);
    void close();
    // The window's notice that it is closing, whoever closed it.
    void markNativePanelClosed();
    // REAPER's transport play/stop, fetched by name at each call; nothing when it is missing.
    void dispatchTransportPlayStop() const;
    // Moves the function into the host adapter's progress callback; empty clears it.
    void setRenderProgressCallback(std::function<void(const std::string&)> callback);

  private:
    friend class ReaperProbePanelTestAccess;

    // --- The window ---
    // A raise reads the stored targets back unless a preview or the hand-off uses the list.
    void reloadTargetsForRaise();
    // What closing forgets before the window is released.
    void forgetClosedWindowState();

    // --- Target capture ---
    // The panel's reaction to one capture step; true when the shown state changed.
    bool reactToCapture(const TargetCaptureResult& captured);

    // --- Target row display ---
    // The owning project is the one shown: only there can its rows be read. In another tab,
    // a twin's controls would answer for them.
    bool owningRowsReadable() const;
    // --- Target row edits and gestures ---
    // The gate, the guard and the Adjust-mode rule around one row command, then its finish.
    template <typename Command>
    bool forwardRowCommand(const std::string& rowId, bool suppressCapture, Command&& command);
    // Empties the status on success, else shows the row command's error.
    bool reportGestureStep(bool succeeded);
    bool refuseGestureOutsideAdjust();
    // Forgets the dragged row and handle; answers the row's id.
    std::string endRowGesture();
    // One step of a running drag under a guard of its own; a step cut by a moved ground, or
    // one that left the live value where nothing says, cancels the drag once the guard is gone.
    bool runRowGestureStep(bool completing, const std::function<bool()>& step);
    // A drag step the gates refused while the drag runs cancels it (held, away from its tab).
    bool refuseRowGestureStep();
    // After a failed cancel: a drag whose target is gone from the owning project is dropped,
    // its undo block closed, with a status naming the target.
    bool letGoOfGoneGestureTarget();
    // The row's identity by row id, for a live edit that names the row.
    std::optional<TargetIdentity> rowIdentity(const std::string& rowId) const;

    // --- Search setup edits ---
    std::optional<ResolvedTargetValue> resolvedHostValue(const TargetIdentity& identity,
                                                         double hostValue) const;
    // The live value as the host resolves it; none when it cannot be read or resolved.
    std::optional<ResolvedTargetValue> resolvedLiveValue(const TargetIdentity& identity) const;
    // Gives the host its value from before a failed edit, when there was one; answers false.
    bool restoreLiveTargetValue(const HostAdapter::ControlOperation& operation,
                                const TargetIdentity& identity, std::optional<double> before);
    // The gate, the guard and the row check, then the edit of a copy of the list and its row,
    // with the guard that its writes and its save check.
    template <typename Edit> bool editRowCopy(std::size_t row, Edit&& edit);
    // An edit of the stored setup of one row, by index: the edit answers its result, or none
    // when it refused with its own text.
    template <typename Edit> bool editStoredSearchSetup(std::size_t row, Edit&& edit);
    // An edit of the active discrete setup of one row's stored setup, refused without one.
    template <typename Edit> bool editStoredDiscreteSetup(std::size_t row, Edit&& edit);
    bool setContinuousBound(std::size_t row, double hostValue, bool minimum);
    // An edit that writes the live value, of a row without automation: the edit gets the
    // copied list, its row and the guard.
    template <typename Edit>
    bool editLiveSearchSetup(std::size_t row, const char* automatedRefusal, Edit&& edit);
    // Saves a live edit's setup; on a refusal or a failed save the host gets "before" back.
    bool saveLiveSearchSetup(const HostAdapter::ControlOperation& operation,
                             AdjustTargetList edited, const TargetIdentity& identity,
                             std::optional<double> before, const SearchSetupEditResult& result);
    // The end of a live edit that was saved: a live preview takes the new value over.
    bool finishLiveSetupEdit();

    // --- Held live restores ---
    // What a live edit's restore acts under now.
    LiveRestoreGround liveRestoreGround() const {
        return {lifecycle_.owningProject, lifecycle_.lifecycleChangePending};
    }
    // The row's title of a target in the list, else its track's name, else none.
    std::string heldTargetName(const TargetIdentity& identity);

    // --- Pill suggestions ---
    // Adjust mode, no row drag, new work allowed, and the owning project with nothing pending.
    bool pillSuggestionGateOpen();
    // Hides any preview, then proposes a layout for the row and shows it as ghost pills.
    bool previewPillSuggestion(const TargetRowSnapshot& row,
                               const HostAdapter::ControlOperation& operation);

    // --- Project lifecycle ---
    bool handleProjectChange(std::uint64_t seenProject);
    bool handleUndoCheck(std::uint64_t seenProject);
    bool tickChecksInOwningProject(std::uint64_t seenProject);
    bool owningProjectHoldsState();
    // The host lists the current project but not the owning one, on two reads either side of
    // that, so one failed read never lets go of a project.
    bool owningProjectClosed();
    // Drops the closed owning project's run, drag and recovery state, writing nothing, and
    // adopts the current project with a message saying so.
    bool letGoOfClosedProject();
    // Restores a gesture or preset recovery of the owning project; true when nothing is left.
    bool restoreOwningProjectState();
    void blockSwitch(std::uint64_t blockedProject);
    void tellRunOfReloadedTargets();
    // The active project is the owning one and the one the interrupted load ran in.
    bool presetRecoveryInOwningProject() const;
    bool refusePresetRecovery();
    ListenRunSnapshot runSnapshot() const;

    // --- Run commands and status texts ---
    // The command gate, then the refusal of a blocked project switch where the command has it.
    bool gateRunCommand(bool newWork, bool refuseWhenBlocked);
    // Whether the run engine applied the command; a message naming the product goes to the log.
    bool acceptRunResult(const ListenRunCommandResult& result) const;
    // The run engine may have stored adapted search setups.
    void reloadTargetsAfterRunCommand();
    // The values automated targets hold after a winner or a preview was applied.
    void updateAutomatedTargetAppliedValues();
    bool outputNormal(const ListenRunSnapshot& snapshot) const;
    // The winner-level texts of a presentation whose winner can be applied.
    void describeWinnerLevel(ComparisonPresentation& shown) const;

    // --- Candidate preview ---
    // A preview entry with its follow-up; a refusal's message goes to the log.
    bool enterPreviewFor(ListenRunPreviewChoice choice);
    // The gate and the blocked refusal, and a rendered run to preview from.
    bool renderedForPreview();

    // --- Contextual actions ---
    bool performContextualAction(ContextualActionCommand command, bool replaceConfirmed);
    bool restoreForContextualAction();

    // --- Run preparation and settings ---
    bool setLevelTargetValue(CandidateAppliedGainMode mode,
                             std::optional<double> CandidateAppliedGainRequest::* field,
                             std::optional<double> value);
    // Puts the Level Target back in the panel and the project after a refused review.
    void reinstateLevelTarget(const CandidateAppliedGainRequest& levelTarget);
    bool refuseReview(std::string* errorText, const char* reason);
    std::uint64_t freshPreparationSeed() const;

    reaper_plugin_info_t& pluginInfo_;
    void* moduleInstance_;
    std::unique_ptr<HostAdapter> hostAdapter_;
    std::unique_ptr<FxTargetPresetController> presetController_;
    std::unique_ptr<TargetCaptureSession> captureSession_;
    std::unique_ptr<ListenRunCoordinator> runCoordinator_;
    HeldLiveRestore liveRestore_;
    AdjustTargetList adjustTargets_;
    std::unique_ptr<AdjustTargetRowCommands> rowCommands_;
    std::unique_ptr<ReaperProbePanelWindow> window_;
    // The status line of the edits, the rows and the project, shared by every area.
    std::string editStatus_;
    // Each area's own state, by the sections above.
    PanelCoreState core_;
    PanelCaptureState capture_;
    PanelRowState rows_;
    PanelPresetState presets_;
    PanelLifecycleState lifecycle_;
    PanelRunSettingsState runSettings_;
    // One read of the adjust targets shared by the rows, the preflight and the counts; once
    // for a whole refresh pass, and again only after a project switch.
    const std::vector<TargetRead>& adjustTargetReads() const;
    // The refresh pass and what it reads once: the target reads, the Norm Gain stage's
    // discovery and the row snapshots built from the reads.
    mutable PanelRefreshCaches refresh_;
};

} // namespace tonvik
