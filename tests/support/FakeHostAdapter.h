#pragma once

// FakeHostAdapter: the one in-memory host every test of the platform-neutral code runs on.
//
// Build a scene, run the code under test, then look at what the host saw:
//
//   fake::FakeHostAdapter host;                       // starts with project 1, "Project 1"
//   fake::FakeControl& volume = host.addTrackControl(TargetKind::trackVolume, "T1", "Drums");
//   volume.value = 0.5;
//   fake::FakeControl& cutoff = host.addFxParameter("T1", "F1", 3, "Cutoff", "EQ");
//   host.addProject(2, "Other");                      // several projects; one is active
//   host.addTwinProject(3, "Copy");                   // the same controls, values of its own
//   host.switchToProject(2);                          // what a project tab switch does
//   host.userMovesControl(stableTargetId(...), 0.7);  // a user edit: not logged as a write
//   host.touch(cutoff.capture.stableId);              // the host's last-touched FX parameter
//
// Every operation the fake implements logs its name in `calls` (in order) before it runs;
// target writes land in `writes`. Put an operation's name into `failing` and it answers its
// failure (false, none, empty). Every injection by name (`failing`, `afterNamedCall`, `callCount`)
// throws on a name the fake does not log, so a misspelt name fails the test. `afterCall(n, action)`
// runs an action right after the n-th call (1-based, counted in `calls`) returns,
// `afterNamedCall(name, k, action)` after the k-th call of that name in `calls`; a call made inside
// another returns first; `switchProjectAfterCall` and `raiseGenerationAfterCall` are the usual
// actions, so a test can move the ground under a command at any step. Operations the fake does not
// implement keep the adapter's base behaviour and are not logged. A benchmark turns the log off
// with `logCalls = false`.
//
// Guarded sections, as REAPER's per-call guard has them: inside a section (operationDepth above
// 0) the first currentProjectIdentity records the tab and the generation, an activation inside
// it moves the record to the tab activated, and every project-bound operation answers its
// failure once the active tab or the generation is not the recorded one; only the tab
// questions, the settings, the transport action and the ends of undo blocks go on
// (isUnguardedOperation). So a write cut by a switch never lands in the other tab, here as
// there. `closeProject` closes a tab.
//
// Candidate writes keep one rollback per target in `media.candidateRollbacks` (a second capture
// while one is recorded is refused; restorePendingProjectEdits puts them back, and lets go of
// those whose control is gone, which takeGoneCandidateTargets then answers, as REAPER's adapter
// does; it is no host call and is not logged). The media
// transaction checkpoints the retained renders and rolls them back on a finish without commit.
// `renderEachHandle()` renders every handle of a batch on its own, failing those listed in
// `rendering.failingHandles`, and retains Before with them; `rendering.batchScript` replaces batch
// rendering altogether. Retained renders are known by handle (`media.retainedRenders`, their gains
// in `media.handleGains`, Before in `media.baselineRetained`); `audition.loadedPair` shows the
// loaded pair as 0-based indexes, -1 on A standing for Before.
//
// The transport (`transport`) is read and written by the audition transport operations; a test
// makes it unreadable with `transport.readable = false`; `advanceTransport` lets time pass. Gain
// scales land in `audition.gainScales` by side and in `audition.gainScaleWrites` in order. The
// routing flags in `audition` answer the routing checks. The render context of a project is a text
// of the project, its controls' values and `editCount` (raise it to stand for a user edit), the
// same for either flag; its fingerprint is the project's `trackMixStates`.
//
// Winner writes keep one rollback record per target in `winner.rollbacks`. A winner undo block
// (`beginWinnerApplyUndo` to `endWinnerApplyUndo`) closed as applied joins the project's
// `winnerUndo` log with each control's value before its first write in the block and the stage
// list as it was when the block began; `undoLastWinnerApply()` does what the host's Undo would.
//
// The adjust targets and the vote histograms are stored as their texts, as the REAPER adapter
// stores them, and read back by their readers. A save refuses (false, keeping what was stored)
// a value whose text the reader would refuse; should the writer ever write a text its reader
// refuses or reads differently, the save throws, so no test passes over such a mismatch.
// `storedAdjustTargetsText()` answers the stored text as it is. With `loadResolvesStoredTargets`
// a load re-resolves the stored list against the project (resolvedAdjustTargets) and stores the
// result back when its text differs, as the REAPER adapter's load does.
//
// An automated control with an `envelopeValue` reads as that value, the automation's value in
// force, while writes move only its plain `value`, as the host's envelope overrides the control.
// `resourcePath` is what userResourcePath answers (a test's folder, or none).
//
// Undo blocks: every beginUndoBlock and endUndoBlock lands in `undoLog` in order, an end with its
// label and applied flag, each with the project that was active, so a test can assert that every
// begin has exactly one end and which ends were applied; `openUndoBlocks()` is the depth now.
// `undoBlocks` keeps just the labels of the closed blocks.
//
// Controls are keyed by stableTargetId of their identity; a control belongs to one project.
// Values written are clamped to the legal range and, for stepped controls, snapped to the
// nearest step; a control with a `writeGrid` takes a write at the nearest point of that grid
// instead, with no step identity, so what it reads back differs from the request while it stays
// continuous. Later subsystems extend this host; never fork it.

#include "model/HostAdapter.h"
#include "model/VoteHistogramTextWriter.h"
#include "tests/support/FakeControlMap.h"
#include "tests/support/FakeFxInstance.h"
#include "tests/support/FakeOperationNames.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tonvik::fake {

// One control of a fake project.
struct FakeControl {
    CapturedTarget capture;            // identity, stable id and names, as the host reports them
    std::optional<double> value = 0.0; // none: cannot be read now (a plug-in that failed to load)
    TargetSearchCapabilities capabilities;
    bool automated = false;
    std::int32_t automationWriteCapability = 0;
    std::string automationUnsupportedReason;
    std::vector<double> steps; // a stepped control takes only these values, in host order
    bool decibelScale = false; // distance scale in dB of an amplitude value (volumes)
    bool writable = true;
    bool ignoresWrites = false;          // accepts writes but keeps its value (applies them late)
    std::optional<double> envelopeValue; // read instead of value while automated
    // Above 0: a write lands on the nearest legalMinimum + k * writeGrid (a host that rounds).
    double writeGrid = 0.0;
    // The host's display text of a value; empty function: the value in plain decimal.
    std::function<std::string(double)> label;
};

struct FakeWrite {
    std::uint64_t project = 0;
    std::string stableId;
    double value = 0.0;

    bool operator==(const FakeWrite&) const = default;
};

// One begin or end of a host undo block.
struct FakeUndoEvent {
    bool begin = false;        // beginUndoBlock; else endUndoBlock
    std::string label;         // an end's description
    bool applied = false;      // an end's flag
    std::uint64_t project = 0; // the active project at the call

    bool operator==(const FakeUndoEvent&) const = default;
};

struct FakeNormGainStage {
    NormGainStageIdentity identity;
    NormGainStageState state;
    bool insertedByAdapter = false;
};

// A winner apply as the host's undo history holds it.
struct FakeUndoBlock {
    std::string label;
    // By stable id: each control's value before its first write in the block.
    std::map<std::string, std::optional<double>> priorValues;
    std::vector<FakeNormGainStage> stages; // as they were when the block began
};

struct FakeProject {
    std::uint64_t identity = 0;
    std::string name;
    bool closed = false;             // kept, so that references stay valid, but no longer found
    std::vector<std::string> tracks; // GUIDs, in track order
    std::map<std::string, std::string> trackNames;
    std::map<std::string, std::vector<std::string>> fx;    // track GUID -> FX GUIDs by slot
    std::map<std::string, std::vector<std::string>> sends; // track GUID -> destinations by index
    FakeControlMap controls;                               // by stable id
    std::optional<std::string> touchedId;
    // The texts saveAdjustTargets and saveVoteHistograms last stored; the loads read them back.
    std::optional<std::string> storedTargetsText;
    std::int32_t targetSaves = 0;
    std::string storedHistogramsText;
    std::int32_t histogramSaves = 0; // saveVoteHistograms calls that stored a text
    CandidateAppliedGainRequest levelTarget;
    // What listenWindowCandidates answers: the project's time selection and loop range.
    ListenWindowCandidates listenWindowCandidates;
    std::vector<FakeNormGainStage> normGainStages;
    // The project's record of a temporary bypass: the stage and the enabled state to give back.
    std::optional<std::pair<NormGainStageIdentity, bool>> normGainBypassRecord;
    // The project's record of a live preview: what it must give back.
    std::optional<LivePreviewRestoreRecord> livePreviewRecord;
    // Stages in input, take or container FX: discovery counts them, never finds one.
    std::int32_t nestedNormGainStages = 0;
    std::vector<RenderRelevantTrackMixState> trackMixStates;
    std::int32_t editCount = 0; // part of the render context; a user edit raises it
    // What projectTargetBrowserRevision answers; none: the host offers no change count.
    std::optional<std::uint64_t> targetBrowserRevision;
    std::optional<FakeUndoBlock> openWinnerUndo;
    std::vector<FakeUndoBlock> winnerUndo;   // the winner applies the host can undo, oldest first
    std::vector<FakeFxInstance> fxInstances; // in the order they were added
};

// The global settings, as stored.
struct FakeSettings {
    double listenRenderCapSeconds = 8.0;
    std::int32_t initialContenders = 4;
    std::int32_t furtherContenders = 8;
    bool auditionDiscardWarning = true;
    double matchFadeDurationSeconds = 0.25;
    bool lowerQualityCandidateRendering = false;
    bool visualMode = true;
    DecisionConfirmationStyle decisionConfirmationStyle = DecisionConfirmationStyle::standard;
};

// What the host was asked to render, and how it answers.
struct FakeRendering {
    bool succeeds = true;
    std::vector<LiveCandidateValueLists> requests;
    // When set, renderPreparedCandidateBatch answers this instead of the base behaviour.
    std::function<CandidateRenderBatchResult(const std::vector<std::uint64_t>&,
                                             const LiveCandidateValueLists&, RenderBaselineMode)>
        batchScript;
    std::set<std::uint64_t> failingHandles;
    std::optional<CandidateAppliedGain> gain;
    std::vector<RenderBaselineMode> modes;
    std::vector<std::vector<std::uint64_t>> batches; // the handles of each batch
};

// A candidate write's rollback: the target and its value before the first write.
struct FakeCandidateRollback {
    TargetIdentity target;
    double prior = 0.0;
};

// The retained renders, and the candidate writes and media transaction around them.
struct FakeMedia {
    std::set<std::uint64_t> retainedRenders;                   // by render handle
    std::map<std::uint64_t, CandidateAppliedGain> handleGains; // of retained renders, by handle
    bool baselineRetained = false;                             // the Before render
    // What retainedRenderedBaselineAuditionGain answers while Before is retained.
    std::optional<CandidateAppliedGain> baselineGain;
    std::vector<CandidateAppliedGain> retainedGains; // by 0-based index, for the base batch path
    // Candidate write rollbacks by stable target id: the target and its value before the first
    // write. A second capture while one is recorded is refused.
    std::map<std::string, FakeCandidateRollback> candidateRollbacks; // named in id order
    bool transactionOpen = false;
    std::int32_t commits = 0;
    std::int32_t rollbacks = 0;
};

// One setRetainedAuditionLevel call, with its arguments as they arrived.
struct FakeAuditionLevelChange {
    double previousLevel = 0.0;
    double newLevel = 0.0;
    bool remeasure = false;

    bool operator==(const FakeAuditionLevelChange&) const = default;
};

// The audition tracks and the routing hand-off.
struct FakeAudition {
    bool routingHandoffActive = false;
    bool routingInvariantHolds = true; // answered while a hand-off is active
    bool muteAwaitingConfirmation = false;
    bool tracksDisconnected = false;
    bool staleRecoveryRequired = false; // a restore of the hand-off clears it
    std::optional<ProbeCandidateSide> selectedSide;
    std::optional<std::pair<std::int32_t, std::int32_t>> loadedPair; // -1 on A: Before
    // The side the host makes heard, as REAPER sets the audition tracks' volumes: a hand-off
    // makes A heard, a side selection or a gain write its side; a pair load puts both at unity
    // and a restore of the hand-off gives the output back (none: no one side is heard).
    std::optional<ProbeCandidateSide> audibleSide;
    std::map<ProbeCandidateSide, double> gainScales;
    // Every gain scale the host took, in order (not kept while logCalls is off).
    std::vector<std::pair<ProbeCandidateSide, double>> gainScaleWrites;
    // setRetainedAuditionLevel moves every retained gain by the level difference and, with
    // remeasure, marks them measured.
    std::vector<FakeAuditionLevelChange> levelChanges;
    // saveCandidateAuditionRender adds a muted track "Saved render #N" to the active project,
    // which joins its trackMixStates; the handles saved, in order.
    std::vector<std::uint64_t> savedRenders;
};

// The host transport. A restore refuses a position that is not finite or an invalid loop range
// and writes nothing then.
struct FakeTransport {
    bool readable = true;
    bool playing = false;
    double position = 0.0;
    std::optional<ListenTimeRange> loopRange;
    bool repeat = false;
};

// Winner write rollback records, by stable id: the value when the record was captured.
struct FakeWinnerWrites {
    std::map<std::string, std::optional<double>> rollbacks;
};

class FakeHostAdapter : public HostAdapter {
  public:
    FakeHostAdapter();

    // --- Scene building ---
    FakeProject& addProject(std::uint64_t identity, std::string name);
    // A project whose tracks, FX, sends, controls and Norm Gain stages have the identities of
    // the active project's, each control and stage with a value of its own; a write or a stage
    // change that reaches the wrong project shows in its values.
    FakeProject& addTwinProject(std::uint64_t identity, std::string name);
    // The value of every control of a project, by stable id, the gain and enabled state of
    // each of its stages, and the texts it stores.
    struct ProjectValues {
        std::map<std::string, std::optional<double>> controls;
        std::vector<std::pair<double, bool>> stages;
        std::optional<std::string> storedTargetsText;
        std::string storedHistogramsText;

        bool operator==(const ProjectValues&) const = default;
        // Test failures print the values, not the bytes.
        friend void PrintTo(const ProjectValues& values, std::ostream* out);
    };
    ProjectValues projectValues(std::uint64_t identity);
    // The loaded pair's entry the listener hears (-1: Before): none unless the output is handed
    // over with one side heard.
    std::optional<std::int32_t> heardLoadedIndex() const;
    FakeProject& project(std::uint64_t identity);
    FakeProject& activeProject();
    // Makes another project the active tab. The panel, not the host, raises generation.
    void switchToProject(std::uint64_t identity);
    // What closing a tab does: the project is gone with everything it held, and the tab given
    // becomes the active one.
    void closeProject(std::uint64_t identity, std::uint64_t nextActive);
    void addTrack(const std::string& trackGuid, const std::string& trackName);
    void removeTrack(const std::string& trackGuid); // with its FX, sends and controls
    FakeControl& addTrackControl(TargetKind kind, const std::string& trackGuid,
                                 const std::string& trackName);
    FakeControl& addSendControl(TargetKind kind, const std::string& trackGuid,
                                const std::string& destinationGuid);
    FakeControl& addFxParameter(const std::string& trackGuid, const std::string& fxGuid,
                                std::int32_t parameterIndex, const std::string& parameterName,
                                const std::string& fxName);
    FakeControl& addFxWet(const std::string& trackGuid, const std::string& fxGuid,
                          const std::string& fxName);
    // An FX instance on an ordinary track, at the end of its chain, with a usable processor
    // state; the reference carries the track's name and 1-based number as they are now.
    FakeFxInstance& addFxInstance(const std::string& trackGuid, const std::string& fxGuid,
                                  FxPluginIdentity plugin);
    // An FX instance on the master track: "MASTER", "Master", number 0.
    FakeFxInstance& addMasterFxInstance(const std::string& fxGuid, FxPluginIdentity plugin);
    FakeFxInstance& fxInstance(const std::string& fxGuid); // in the active project
    FakeControl& control(const std::string& stableId);     // in the active project
    FakeControl& control(const TargetIdentity& identity);
    void userMovesControl(const std::string& stableId, double value);
    void touch(const std::string& stableId);
    // Time passing on the host: while playing, the play position moves on by that many seconds,
    // and with repeat on it wraps back into the loop range at the loop's end.
    void advanceTransport(double seconds);

    // --- What the host saw, and how it misbehaves ---
    std::vector<std::string> calls;
    // Off, calls are no longer logged (a benchmark's long runs); hooks and call counts need it on.
    bool logCalls = true;
    std::vector<FakeWrite> writes;
    std::vector<std::string> undoBlocks; // descriptions of closed undo blocks
    std::vector<FakeUndoEvent> undoLog;  // every begin and end, in order
    // Begins minus ends in undoLog: the blocks open now (negative after a stray end).
    std::int64_t openUndoBlocks() const;
    FakeOperationNames failing;
    bool forgetsTouchedTarget = true; // clearCurrentTouchedTarget succeeds
    bool loadResolvesStoredTargets = false;
    std::optional<std::string> resourcePath;
    // activateProject of this identity answers false and leaves the active tab as it is.
    std::optional<std::uint64_t> refusedActivation;
    // activateProject answers true without switching: a tab REAPER did not bring forward.
    bool activationKeepsActiveProject = false;
    FakeSettings settings;
    std::size_t callCount(const std::string& name) const;
    void afterCall(std::size_t callNumber, std::function<void()> action);
    void afterNamedCall(std::string name, std::size_t occurrence, std::function<void()> action);
    void switchProjectAfterCall(std::size_t callNumber, std::uint64_t identity);
    void raiseGenerationAfterCall(std::size_t callNumber);
    // The n-th call (1-based, counted in `calls`) answers its failure as if its name were in
    // `failing`, whatever that name is; an operation that has no failure answer runs as usual.
    void failCall(std::size_t callNumber) { failingCalls_.insert(callNumber); }

    // --- Rendering, media, audition, transport and winner state ---
    FakeRendering rendering;
    FakeMedia media;
    FakeAudition audition;
    FakeTransport transport;
    FakeWinnerWrites winner;
    // Installs a batch script that renders each handle on its own: handles listed in
    // rendering.failingHandles fail, the others join media.retainedRenders with rendering.gain;
    // a rendered batch retains Before too. Each handle's render is reported to renderProgress.
    void renderEachHandle();
    // What the host's Undo does after a winner apply in the active project: every control and
    // the stage list go back to what the block recorded. False when there is nothing to undo.
    bool undoLastWinnerApply();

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

    // --- Project ---
    std::uint64_t currentProjectIdentity() override;
    std::string projectDisplayName(std::uint64_t projectIdentity) override;
    bool activateProject(std::uint64_t projectIdentity) override;
    std::string currentTrackName(const TargetIdentity& target) override;
    ProjectTargetBrowserTopology enumerateProjectTargetBrowser() override;
    std::optional<std::uint64_t> projectTargetBrowserRevision() override;
    void beginUndoBlock() override;
    void endUndoBlock(const std::string& description, bool flag) override;

    // --- Values ---
    std::optional<double> getTargetValue(const TargetIdentity& target) override;
    std::string targetValueLabel(const TargetIdentity& target, double value) override;
    // A control without a label of its own is labelled as REAPER labels a value it has no
    // format for: six significant digits ("0.4", not "0.40000000000000002").
    static std::string plainValueLabel(double value);
    TargetSearchCapabilities targetSearchCapabilities(const TargetIdentity& target) override;
    std::optional<ResolvedTargetValue> resolveTargetSearchValue(const TargetIdentity& target,
                                                                double value) override;
    std::optional<ResolvedTargetValue>
    resolveTargetSearchDistanceCoordinate(const TargetIdentity& target, double distance) override;
    std::vector<ResolvedTargetValue>
    reliableDiscreteTargetValues(const TargetIdentity& target) override;
    bool setTargetValue(const TargetIdentity& target, double value) override;
    bool applyWinnerValue(const TargetIdentity& target, double value, AutomationTargetPolicy policy,
                          const ResolvedListenWindow& window) override;
    bool captureWinnerValueRollback(const TargetIdentity& target, AutomationTargetPolicy policy,
                                    const ResolvedListenWindow& window) override;
    bool restoreWinnerValue(const TargetIdentity& target, double value,
                            AutomationTargetPolicy policy,
                            const ResolvedListenWindow& window) override;
    void discardWinnerValueRollback(const TargetIdentity& target, AutomationTargetPolicy policy,
                                    const ResolvedListenWindow& window) override;

    // --- Settings ---
    ListenWindowCandidates listenWindowCandidates() override;
    double listenRenderCapSeconds() override;
    std::int32_t preparationCount(bool further) override;
    bool savePreparationCount(bool further, std::int32_t count) override;
    bool auditionDiscardWarningVisible() override;
    bool saveAuditionDiscardWarningVisible(bool visible) override;
    bool saveListenRenderCapSeconds(double seconds) override;
    double matchFadeDurationSeconds() override;
    bool saveMatchFadeDurationSeconds(double seconds) override;
    bool lowerQualityCandidateRendering() override;
    bool saveLowerQualityCandidateRendering(bool enabled) override;
    bool visualModeEnabled() override;
    bool saveVisualModeEnabled(bool enabled) override;
    DecisionConfirmationStyle decisionConfirmationStyle() override;
    bool saveDecisionConfirmationStyle(DecisionConfirmationStyle style) override;

    // --- Render context ---
    std::vector<RenderRelevantTrackMixState> renderRelevantProjectStateFingerprint() override;
    std::optional<std::string> renderRelevantProjectContext(const ResolvedListenWindow& window,
                                                            bool allowAudioStart) override;
    std::optional<std::string> projectChangeKey(const ResolvedListenWindow& window) override;

    // --- Candidate writes, pending edits and the media transaction ---
    bool captureCandidateValueRollback(const TargetIdentity& target, double value,
                                       AutomationTargetPolicy policy,
                                       const ResolvedListenWindow& window) override;
    void discardCandidateValueRollback(const TargetIdentity& target) override;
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

    // --- Persistence ---
    AdjustTargetList loadAdjustTargets() override;
    std::optional<std::string> storedAdjustTargetsText() override;
    VoteHistogramMap loadVoteHistograms() override;
    std::optional<std::string> storedVoteHistogramsText() override;
    bool saveVoteHistograms(const VoteHistogramMap& histograms) override;
    bool saveAdjustTargets(const AdjustTargetList& list) override;
    CandidateAppliedGainRequest loadOptimizerLevelTarget() override;
    bool saveOptimizerLevelTarget(const CandidateAppliedGainRequest& levelTarget) override;

    // --- Audition ---
    bool applyAuditionRoutingHandoff(const ResolvedListenWindow& window) override;
    bool restoreAuditionRoutingHandoff() override;
    bool auditionRoutingHandoffActive() override;
    bool auditionRoutingInvariantHolds() override;
    bool auditionMuteAwaitingConfirmation() override;
    bool auditionTracksDisconnected() override;
    bool staleAuditionRecoveryRequired() override;
    std::optional<AuditionTransportSnapshot> captureAuditionTransport() override;
    bool restoreAuditionTransport(const AuditionTransportSnapshot& snapshot) override;
    bool stopAuditionPlayback() override;
    bool selectAuditionCandidate(ProbeCandidateSide side) override;
    bool setAuditionCandidateGainScale(ProbeCandidateSide side, double scale) override;
    bool prepareAuditionTransportStart(ProbeCandidateSide side,
                                       const ResolvedListenWindow& window) override;

    // --- Rendering and retained media ---
    using HostAdapter::renderProbeCandidates;
    bool renderProbeCandidates(const LiveCandidateValueLists& candidates,
                               const ResolvedListenWindow& window) override;
    CandidateRenderBatchResult
    renderPreparedCandidateBatch(const std::vector<std::uint64_t>& handles,
                                 const LiveCandidateValueLists& candidates, RenderBaselineMode mode,
                                 const CandidateAppliedGainRequest& levelTarget,
                                 const ResolvedListenWindow& window) override;
    bool loadAuditionCandidatePair(std::int32_t first, std::int32_t second) override;
    bool loadAuditionCandidateHandles(std::uint64_t first, std::uint64_t second) override;
    bool loadAuditionCandidateHandlesSilenced(std::uint64_t first, std::uint64_t second,
                                              ProbeCandidateSide silencedSide) override;
    bool loadAuditionBaselineCandidatePair(std::int32_t candidate) override;
    bool loadAuditionBaselineCandidateHandle(std::uint64_t handle) override;
    bool retainOnlyCandidateAuditions(const std::vector<std::uint64_t>& handles) override;
    std::optional<CandidateAppliedGain>
    retainedRenderedCandidateAppliedGain(std::int32_t candidate) override;
    std::optional<CandidateAppliedGain>
    retainedRenderedCandidateAppliedGainHandle(std::uint64_t handle) override;
    bool candidateAuditionAvailable(std::uint64_t handle) override;
    bool baselineAuditionAvailable() override;
    std::optional<CandidateAppliedGain> retainedRenderedBaselineAuditionGain() override;
    std::optional<std::string> saveCandidateAuditionRender(std::uint64_t handle) override;
    using HostAdapter::setRetainedAuditionLevel;
    bool setRetainedAuditionLevel(double previousLevel, double newLevel, bool remeasure) override;
    bool clearAuditionRenderMedia() override;

  private:
    void refuseKnownIdentity(std::uint64_t identity) const;
    // One logged call; runs the hooks due after it when the operation returns.
    class Call {
      public:
        // The name is the caller's and outlives the call.
        Call(FakeHostAdapter& host, const char* name, std::size_t number, bool fails)
            : host_(host), name_(name), number_(number), fails_(fails) {}
        ~Call() {
            if (!host_.hooks_.empty()) {
                host_.afterCallReturned(number_, name_);
            }
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

        bool fails() const { return fails_; }

      private:
        FakeHostAdapter& host_;
        const char* name_;
        std::size_t number_;
        bool fails_;
    };
    Call enter(const char* name);
    void afterCallReturned(std::size_t callNumber, const char* name);
    template <typename T> T readSetting(const char* name, const T& setting);
    template <typename T> bool storeSetting(const char* name, T& setting, T value);
    FakeControl* findControl(const TargetIdentity& identity);
    FakeNormGainStage* findStage(const NormGainStageIdentity& identity);
    FakeFxInstance& placeFxInstance(const std::string& chainKey, FxInstanceReference reference,
                                    FxPluginIdentity plugin);
    FakeFxInstance* findFxInstance(const FxInstanceReference& fx);
    FakeControl* findFxControl(const FxInstanceReference& fx, std::int32_t parameterIndex);
    std::optional<std::string> currentParameterIdent(const FakeFxInstance& fx,
                                                     std::int32_t parameterIndex);
    bool writeStageGain(const char* name, const NormGainStageIdentity& identity, double gainDb);
    bool writeStageEnabled(const char* name, const NormGainStageIdentity& identity, bool enabled);
    void noteWinnerUndoWrite(const FakeControl& control);
    void addTrackIfMissing(const std::string& trackGuid);
    FakeControl& addControl(TargetIdentity identity, std::string controlName,
                            std::string controlDetail);

    std::deque<FakeProject> projects_; // stable references for tests
    std::uint64_t activeProject_ = 0;
    std::map<std::string, double> mixerWatch_;
    struct MediaCheckpoint {
        std::set<std::uint64_t> retainedRenders;
        std::map<std::uint64_t, CandidateAppliedGain> handleGains;
        bool baselineRetained = false;
    };
    MediaCheckpoint mediaCheckpoint_;
    std::vector<TargetIdentity> goneCandidateTargets_;
    struct Hook {
        std::size_t callNumber = 0; // 0: by name
        std::string name;
        std::size_t occurrence = 0;
        std::function<void()> action;
    };
    std::vector<Hook> hooks_;
    std::set<std::size_t> failingCalls_;
    // Operation names are the callers' literals: each is checked against the fake's table once,
    // and a name checked lately is known again by its address alone.
    std::unordered_set<const char*> checkedNames_;
    std::array<const char*, 32> recentNames_{};
    // The tab and generation the caller's guarded section checked first, kept as the REAPER
    // adapter keeps them.
    struct CheckedProject {
        std::uint64_t project = 0;
        std::uint64_t generation = 0;
    };
    std::optional<CheckedProject> checkedProject_;
    VoteHistogramTextWriter voteHistogramWriter_; // as REAPER's adapter writes the text
    // Inside a guarded section (operationDepth above 0), an operation that REAPER's per-call
    // guard covers refuses once the active tab or the generation is not the checked one.
    bool guardRefuses(const char* name);
};

} // namespace tonvik::fake
