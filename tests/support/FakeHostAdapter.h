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
// implement keep the adapter's base behaviour and are not logged.
//
// Candidate writes keep one rollback per target in `media.candidateRollbacks` (a second capture
// while one is recorded is refused; restorePendingProjectEdits puts them back). The media
// transaction checkpoints `media.retainedRenders` and rolls them back on a finish without commit.
// `renderEachHandle()` renders every handle of a batch on its own, failing those listed in
// `rendering.failingHandles`; `rendering.batchScript` replaces batch rendering altogether.
//
// Controls are keyed by stableTargetId of their identity; a control belongs to one project.
// Values written are clamped to the legal range and, for stepped controls, snapped to the
// nearest step. Later subsystems extend this host; never fork it.

#include "model/HostAdapter.h"
#include "tests/support/FakeOperationNames.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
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
    bool ignoresWrites = false; // accepts writes but keeps its value (applies them late)
    // The host's display text of a value; empty function: the value in plain decimal.
    std::function<std::string(double)> label;
};

struct FakeWrite {
    std::uint64_t project = 0;
    std::string stableId;
    double value = 0.0;

    bool operator==(const FakeWrite&) const = default;
};

struct FakeNormGainStage {
    NormGainStageIdentity identity;
    NormGainStageState state;
    bool insertedByAdapter = false;
};

struct FakeProject {
    std::uint64_t identity = 0;
    std::string name;
    std::vector<std::string> tracks; // GUIDs, in track order
    std::map<std::string, std::string> trackNames;
    std::map<std::string, std::vector<std::string>> fx;    // track GUID -> FX GUIDs by slot
    std::map<std::string, std::vector<std::string>> sends; // track GUID -> destinations by index
    std::map<std::string, FakeControl> controls;           // by stable id
    std::optional<std::string> touchedId;
    std::optional<AdjustTargetList> storedTargets; // what saveAdjustTargets last stored
    std::int32_t targetSaves = 0;
    VoteHistogramMap histograms;
    CandidateAppliedGainRequest levelTarget;
    std::vector<FakeNormGainStage> normGainStages;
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

// The retained renders, and the candidate writes and media transaction around them.
struct FakeMedia {
    std::set<std::uint64_t> retainedRenders;
    std::vector<CandidateAppliedGain> retainedGains;
    // Candidate write rollbacks by stable target id: the value before the first write. A second
    // capture while one is recorded is refused.
    std::map<std::string, double> candidateRollbacks;
    bool transactionOpen = false;
    std::int32_t commits = 0;
    std::int32_t rollbacks = 0;
};

// The audition tracks, the routing hand-off and the transport.
struct FakeAudition {
    bool routingHandoffActive = false;
    bool playing = false;
    std::optional<ProbeCandidateSide> selectedSide;
    std::optional<std::pair<std::int32_t, std::int32_t>> loadedPair;
    std::map<ProbeCandidateSide, double> gainScales;
};

class FakeHostAdapter : public HostAdapter {
  public:
    FakeHostAdapter();

    // --- Scene building ---
    FakeProject& addProject(std::uint64_t identity, std::string name);
    FakeProject& project(std::uint64_t identity);
    FakeProject& activeProject();
    // Makes another project the active tab. The panel, not the host, raises generation.
    void switchToProject(std::uint64_t identity);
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
    FakeControl& control(const std::string& stableId); // in the active project
    FakeControl& control(const TargetIdentity& identity);
    void userMovesControl(const std::string& stableId, double value);
    void touch(const std::string& stableId);

    // --- What the host saw, and how it misbehaves ---
    std::vector<std::string> calls;
    std::vector<FakeWrite> writes;
    std::vector<std::string> undoBlocks; // descriptions of closed undo blocks
    FakeOperationNames failing;
    bool forgetsTouchedTarget = true; // clearCurrentTouchedTarget succeeds
    FakeSettings settings;
    std::size_t callCount(const std::string& name) const;
    void afterCall(std::size_t callNumber, std::function<void()> action);
    void afterNamedCall(std::string name, std::size_t occurrence, std::function<void()> action);
    void switchProjectAfterCall(std::size_t callNumber, std::uint64_t identity);
    void raiseGenerationAfterCall(std::size_t callNumber);

    // --- Rendering, media and audition state ---
    FakeRendering rendering;
    FakeMedia media;
    FakeAudition audition;
    // Installs a batch script that renders each handle on its own: handles listed in
    // rendering.failingHandles fail, the others join media.retainedRenders with rendering.gain.
    void renderEachHandle();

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
    std::optional<std::int32_t> resolveNormGainStage(const NormGainStageIdentity& stage) override;
    std::optional<NormGainStageState>
    readNormGainStageState(const NormGainStageIdentity& stage) override;
    bool setNormGainStageGainDb(const NormGainStageIdentity& stage, double gainDb) override;
    bool restoreNormGainStageGainAfterTemporaryPreview(const NormGainStageIdentity& stage,
                                                       double gainDb) override;
    bool setNormGainStageEnabled(const NormGainStageIdentity& stage, bool enabled) override;
    bool restoreNormGainStageEnabledAfterTemporaryBypass(const NormGainStageIdentity& stage,
                                                         bool enabled) override;

    // --- Project ---
    std::uint64_t currentProjectIdentity() override;
    std::string projectDisplayName(std::uint64_t projectIdentity) override;
    bool activateProject(std::uint64_t projectIdentity) override;
    std::string currentTrackName(const TargetIdentity& target) override;
    void beginUndoBlock() override;
    void endUndoBlock(const std::string& description, bool flag) override;

    // --- Values ---
    std::optional<double> getTargetValue(const TargetIdentity& target) override;
    std::string targetValueLabel(const TargetIdentity& target, double value) override;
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

    // --- Settings ---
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

    // --- Candidate writes, pending edits and the media transaction ---
    bool captureCandidateValueRollback(const TargetIdentity& target, double value,
                                       AutomationTargetPolicy policy,
                                       const ResolvedListenWindow& window) override;
    void discardCandidateValueRollback(const TargetIdentity& target) override;
    bool restorePendingProjectEdits() override;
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
    VoteHistogramMap loadVoteHistograms() override;
    bool saveVoteHistograms(const VoteHistogramMap& histograms) override;
    bool saveAdjustTargets(const AdjustTargetList& list) override;
    CandidateAppliedGainRequest loadOptimizerLevelTarget() override;
    bool saveOptimizerLevelTarget(const CandidateAppliedGainRequest& levelTarget) override;

    // --- Audition ---
    bool applyAuditionRoutingHandoff(const ResolvedListenWindow& window) override;
    bool restoreAuditionRoutingHandoff() override;
    bool auditionRoutingHandoffActive() override;
    bool selectAuditionCandidate(ProbeCandidateSide side) override;
    bool setAuditionCandidateGainScale(ProbeCandidateSide side, double scale) override;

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
    bool retainOnlyCandidateAuditions(const std::vector<std::uint64_t>& handles) override;
    std::optional<CandidateAppliedGain>
    retainedRenderedCandidateAppliedGain(std::int32_t candidate) override;
    bool clearAuditionRenderMedia() override;

  private:
    // One logged call; runs the hooks due after it when the operation returns.
    class Call {
      public:
        Call(FakeHostAdapter& host, std::string name, std::size_t number, bool fails)
            : host_(host), name_(std::move(name)), number_(number), fails_(fails) {}
        ~Call() { host_.afterCallReturned(number_, name_); }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

        bool fails() const { return fails_; }

      private:
        FakeHostAdapter& host_;
        std::string name_;
        std::size_t number_;
        bool fails_;
    };
    Call enter(const char* name);
    void afterCallReturned(std::size_t callNumber, const std::string& name);
    template <typename T> T readSetting(const char* name, const T& setting);
    template <typename T> bool storeSetting(const char* name, T& setting, T value);
    FakeControl* findControl(const TargetIdentity& identity);
    FakeNormGainStage* findStage(const NormGainStageIdentity& identity);
    bool writeStageGain(const char* name, const NormGainStageIdentity& identity, double gainDb);
    bool writeStageEnabled(const char* name, const NormGainStageIdentity& identity, bool enabled);
    void addTrackIfMissing(const std::string& trackGuid);
    FakeControl& addControl(TargetIdentity identity, std::string controlName,
                            std::string controlDetail);

    std::deque<FakeProject> projects_; // stable references for tests
    std::uint64_t activeProject_ = 0;
    std::map<std::string, double> mixerWatch_;
    std::set<std::uint64_t> mediaCheckpoint_;
    struct Hook {
        std::size_t callNumber = 0; // 0: by name
        std::string name;
        std::size_t occurrence = 0;
        std::function<void()> action;
    };
    std::vector<Hook> hooks_;
};

} // namespace tonvik::fake
