#pragma once

// A coordinator on a small project of FX parameters, with the run's states reached through its
// commands, as the panel reaches them, and read through the snapshot; the test access only reads
// what no snapshot shows (which candidate is on which side). No test framework, so the
// benchmarks use it too; a step that fails throws.

#include "candidates/CandidateTargetPlan.h"
#include "model/AdjustTargetText.h"
#include "preparation/CandidatePreparationTransaction.h"
#include "run/ListenRunCoordinator.h"
#include "run/ListenRunTargetCommands.h"

#include "tests/run/ListenRunCoordinatorTestAccess.h"
#include "tests/support/LivePreviewFixtures.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tonvik::fixture {

inline std::vector<double> spreadStartValues(std::size_t count) {
    std::vector<double> values;
    for (std::size_t k = 0; k < count; ++k) {
        values.push_back(0.3 + 0.4 * static_cast<double>(k) / static_cast<double>(count));
    }
    return values;
}

inline void require(bool holds, const char* what) {
    if (!holds) {
        throw std::logic_error(what);
    }
}

inline constexpr double kPanelTick = 1.0 / 30.0;

inline constexpr const char* kComparisonInterrupted =
    "Comparison interrupted; restore it in its source project.";

// Whether a snapshot is the fixed one shown for another project's run: the run status says so
// and the panel is offered only the way back.
inline bool isInterruptedSnapshot(const ListenRunSnapshot& snapshot) {
    ListenRunPresentation presentation;
    presentation.runStatus = kComparisonInterrupted;
    const std::uint64_t back = kListenActionCancelRun | kListenActionRecoverOutput;
    return snapshot.phase == ListenRunPhase::recoveryPending &&
           snapshot.recoverySafety == ListenRunSafety::restorationRequired &&
           snapshot.statusText == kComparisonInterrupted &&
           snapshot.recoveryText == kComparisonInterrupted && snapshot.statusIsAttention &&
           snapshot.presentation == presentation &&
           snapshot.decisionKind == ListenRunDecisionKind::none &&
           snapshot.targetFeedback.empty() && !snapshot.targetBrowserRevision &&
           (snapshot.availableActions & ~kListenActionRetryWinnerRollback) == back;
}

struct CoordinatorScene : LivePreviewScene {
    static constexpr std::uint64_t kSourceProject = 1;

    ResolvedListenWindow window{ListenWindowSource::timeSelection, 2.0, 6.0, 2.0, 6.0, 8.0, false};
    std::unique_ptr<ListenRunCoordinator> coordinator;

    // The targets, searched over 0.1 to 0.9, are the project's stored adjust targets.
    explicit CoordinatorScene(
        std::size_t targetCount = 4,
        AutomationTargetPolicy policy = AutomationTargetPolicy::excludeAutomated)
        : LivePreviewScene(spreadStartValues(targetCount)) {
        host.renderEachHandle();
        host.rendering.gain = CandidateAppliedGain{0.0, true};
        AdjustTargetList list;
        for (fake::FakeControl* control : controls) {
            CapturedTarget target = control->capture;
            target.automationPolicy = policy;
            target.searchSetup = TargetSearchSetup{
                TargetSearchMode::continuous,
                ContinuousSearchSetup{resolved(target, 0.1), resolved(target, 0.9),
                                      resolved(target, *control->value)},
                std::nullopt};
            list.targets.push_back(std::move(target));
        }
        host.activeProject().storedTargetsText = serializeAdjustTargets(list);
        host.calls.clear();
        coordinator = std::make_unique<ListenRunCoordinator>(host);
    }

    using Arrangement = std::function<void(CoordinatorScene&)>;

    // A table case's state: prepared or not, then its own steps.
    void arrange(bool prepared, const Arrangement& steps) {
        if (prepared) {
            prepare();
        }
        if (steps) {
            steps(*this);
        }
    }

    ListenRunCoordinatorTestAccess access() { return ListenRunCoordinatorTestAccess(*coordinator); }
    const PreparedListenRun& run() { return access().run(); }
    ListenRunSnapshot snapshot(bool diagnostics = false) const {
        return coordinator->snapshot(diagnostics);
    }

    // The values of the source project's controls, whatever tab is active.
    std::vector<double> projectValues() const {
        std::vector<double> values;
        for (std::size_t k = 0; k < controls.size(); ++k) {
            values.push_back(value(k));
        }
        return values;
    }

    ResolvedTargetValue resolved(const CapturedTarget& target, double value) {
        return host.resolveTargetSearchValue(target.identity, value).value();
    }

    // The command the panel builds for a first preparation of `count` candidates.
    ListenRunPreparationCommand preparationCommand(std::int32_t count = 4) {
        ListenRunPreparationCommand command;
        command.seed = 0x5eed;
        command.requestedCount = count;
        command.listenWindow = window;
        for (const CapturedTarget& target : access().targets().targets) {
            const std::optional<CandidateTargetPlan> plan =
                resolveCandidateTargetPlan(target, host);
            require(plan.has_value(), "a target plan does not resolve");
            command.bindings.push_back({*plan, target.identity, target.automationPolicy});
        }
        return command;
    }

    ListenRunCommandResult prepareRun(std::int32_t count = 4) {
        return coordinator->prepareCandidates(preparationCommand(count));
    }

    // Prepares `count` candidates through the preparation command and requires the run to be
    // committed with its first pair loaded (and its first fade-in armed).
    void prepare(std::int32_t count = 4) {
        require(prepareRun(count).status == ListenRunCommandStatus::applied,
                "the preparation is refused");
    }

    // Target k searches only the pills at these host values, each of weight 1, in this order:
    // the panel's target settings change, made before the run is prepared.
    void useDiscreteTarget(std::size_t k, const std::vector<double>& pillValues) {
        ListenRunTargetSettingsCommand command;
        command.targets = access().targets();
        CapturedTarget& target = command.targets.targets.at(k);
        DiscreteSearchSetup discrete;
        for (std::size_t p = 0; p < pillValues.size(); ++p) {
            discrete.pills.push_back(
                {"pill-" + std::to_string(p + 1), resolved(target, pillValues[p]), 1.0, false});
        }
        discrete.current = resolved(target, value(k));
        target.searchSetup->activeMode = TargetSearchMode::discrete;
        target.searchSetup->discrete = std::move(discrete);
        require(coordinator->targetSettingsChanged(command).status ==
                    ListenRunCommandStatus::applied,
                "the discrete target is refused");
    }

    // Target 0 searches `count` values besides its own (at most four), the others only their
    // own: a search so small that a preparation of more candidates exhausts it.
    void narrowTheSearch(std::size_t count) {
        std::vector<double> pills = {value(0)};
        for (std::size_t n = 0; n < count; ++n) {
            pills.push_back(0.5 + 0.1 * static_cast<double>(n));
        }
        useDiscreteTarget(0, pills);
        for (std::size_t k = 1; k < controls.size(); ++k) {
            useDiscreteTarget(k, {value(k)});
        }
    }

    const CandidateRecord& record(std::int32_t index) {
        return access().committed().records.at(static_cast<std::size_t>(index));
    }

    // --- The match fades, driven the way the panel drives them: the transport moves on and
    // the run is ticked alike ---

    // One tick of the panel's timer.
    ListenRunCommandResult tick(double seconds = kPanelTick) {
        host.advanceTransport(seconds);
        return coordinator->advanceMatchTransition(seconds);
    }

    // Ticks until no transition is left; the last tick's result (none ticked: an empty one).
    ListenRunCommandResult tickThrough(double seconds = kPanelTick) {
        ListenRunCommandResult last;
        for (std::int32_t n = 0; coordinator->matchTransitionInProgress(); ++n) {
            require(n < 1000, "the transition does not end");
            last = tick(seconds);
        }
        return last;
    }

    // Ticks until the match transition a decision began is through; a first fade-in armed with
    // the transport stopped stays armed.
    void tickThroughMatchTransition() {
        for (std::int32_t n = 0; snapshot().transitionPhase != ListenRunTransitionPhase::none;
             ++n) {
            require(n < 1000, "the match transition does not end");
            tick();
        }
    }

    // Starts the transport in the Listen window, looping it.
    void playTransport() {
        host.transport = {.readable = true,
                          .playing = true,
                          .position = window.start,
                          .loopRange = ListenTimeRange{window.start, window.end},
                          .repeat = true};
    }

    // Hands the output over to the loaded pair through Resume and hears the first fade-in
    // through with the transport playing; the listener then stops the transport where it was,
    // so that the next decisions load their pair at once.
    void beginAudition() {
        require(coordinator->resumeAudition().status == ListenRunCommandStatus::applied,
                "the audition does not resume");
        if (coordinator->matchTransitionInProgress()) {
            const fake::FakeTransport stopped = host.transport;
            playTransport();
            tickThrough();
            host.transport = stopped;
        }
    }

    // --- Decisions through the commands, each transition played through ---

    // Hears side A (0) or B (1) of the match at hand, votes for it and plays the fades through.
    ListenRunCommandResult voteForSide(std::int32_t side) {
        if (run().currentSide() != side) {
            require(coordinator->switchCandidate().status == ListenRunCommandStatus::applied,
                    "the side does not switch");
        }
        ListenRunCommandResult result = coordinator->voteCurrentCandidate(nullptr);
        tickThroughMatchTransition();
        return result;
    }

    // Votes for the candidate (-1: Before in the Baseline Match), which must be in the match.
    void voteFor(std::int32_t candidateIndex) {
        const PreparedListenRun& r = run();
        const bool heard = r.currentCandidateIndex() == candidateIndex;
        const std::int32_t side = heard ? r.currentSide() : 1 - r.currentSide();
        require(voteForSide(side).status == ListenRunCommandStatus::applied, "the vote is refused");
    }

    void dropBoth() {
        require(coordinator->dropBoth().status == ListenRunCommandStatus::applied,
                "Drop Both is refused");
        tickThroughMatchTransition();
    }

    // Side A wins every first-pass match; four candidates leave two contenders and the
    // tournament running.
    void finishFirstPass() {
        const PreparedListenRun& r = run();
        while (r.hasActiveMatch() && !r.tournamentActive() && !r.baselineMatchActive()) {
            voteFor(r.currentMatchIndexA());
        }
    }

    // The first match is won, the second dropped: one contender is left.
    void leaveSoleContender() {
        voteFor(run().currentMatchIndexA());
        dropBoth();
    }

    // The Baseline Match, through its command: it hands the output over to Before and the
    // candidate.
    void startBaselineMatch() {
        require(coordinator->startBaselineMatch().status == ListenRunCommandStatus::applied,
                "the Baseline Match does not start");
    }

    void startSoleContendersBaselineMatch() {
        leaveSoleContender();
        startBaselineMatch();
    }

    // In the sole contender's Baseline Match, the candidate (or Before) is selected.
    void selectInSoleContendersBaselineMatch(bool candidate) {
        startSoleContendersBaselineMatch();
        voteFor(candidate ? run().baselineMatchCandidateIndex() : -1);
    }

    // Two contenders meet twice: the first becomes the tournament's winner.
    void decideTournament() {
        finishFirstPass();
        const std::int32_t winner = run().tournamentCandidateIndices().at(0);
        voteFor(winner);
        voteFor(winner);
        require(run().tournamentWinnerDecisionAvailable(), "the tournament has no winner");
    }

    // A Live Preview entered through its command: of the side heard, of the candidate the
    // decision is about, or of Before.
    ListenRunCommandResult
    enterPreview(ListenRunPreviewChoice choice = ListenRunPreviewChoice::heardSide) {
        return coordinator->enterPreview(choice);
    }

    void enterLivePreview(ListenRunPreviewChoice choice = ListenRunPreviewChoice::heardSide) {
        require(enterPreview(choice).status == ListenRunCommandStatus::applied,
                "the preview is not entered");
    }

    // The host mutes the audition as too loud: the routing check stops the output, and the run
    // waits for Unmute and retry.
    void muteAudition() {
        beginAudition();
        host.audition.muteAwaitingConfirmation = true;
        require(coordinator->validateAuditionRouting().message ==
                    "Audition muted; confirm Unmute and retry.",
                "the audition is not muted");
        host.audition.muteAwaitingConfirmation = false;
    }

    // The coordinator's targets with target k hidden (or unhidden), as the panel sends them;
    // the heard ids are those the run says were varied in a rendered candidate.
    ListenRunTargetVisibilityCommand visibilityCommand(std::size_t k, bool hide = true) {
        return visibilityCommand(access().targets(), k, hide);
    }

    // The panel's rows with row k hidden (or unhidden).
    ListenRunTargetVisibilityCommand visibilityCommand(const AdjustTargetList& rows, std::size_t k,
                                                       bool hide) {
        ListenRunTargetVisibilityCommand command;
        command.targets = rows;
        command.targets.targets.at(k).hidden = hide;
        command.targetIds = {rows.targets.at(k).stableId};
        command.heardTargetIds = coordinator->preparedVariationTargetIds(command.targetIds);
        command.hide = hide;
        return command;
    }

    // Hides target k, varied in the prepared candidates: the prepared set goes stale.
    void hideHeardTarget(std::size_t k = 0) {
        const ListenRunTargetVisibilityCommand command = visibilityCommand(k);
        require(!command.heardTargetIds.empty(), "the target was not heard");
        require(coordinator->changeTargetVisibility(command).saved,
                "the hidden target is not saved");
        require(snapshot().preparedSetStale, "the prepared set is not stale");
    }

    // Stop Audition that cannot give the output back: a recovery is pending with the output
    // still handed over.
    void failStopAudition() {
        if (!snapshot().outputActive) {
            beginAudition();
        }
        host.failing.insert("restoreAuditionRoutingHandoff");
        require(coordinator->stopAudition().status == ListenRunCommandStatus::recovery,
                "the stop does not fail");
        host.failing.erase("restoreAuditionRoutingHandoff");
    }

    // A restore of the Live Preview that cannot write: the preview stays live and a recovery is
    // pending.
    void failPreviewRestore() {
        host.failing.insert("setTargetValue");
        require(coordinator->restorePreview().status == ListenRunCommandStatus::recovery,
                "the restore does not fail");
        host.failing.erase("setTargetValue");
    }

    // A kept Live Preview whose write fails and cannot be rolled back: the first target keeps
    // the previewed value and the rollback stays pending in the coordinator's winner apply.
    void leaveWinnerRollbackPending() {
        if (!access().preview().liveApply().active()) {
            enterLivePreview();
        }
        host.afterNamedCall("applyWinnerValue", 1, [this] {
            host.failing.insert("applyWinnerValue");
            controls[0]->writable = false;
        });
        coordinator->applyPreviewCandidate(true);
        host.failing.erase("applyWinnerValue");
        controls[0]->writable = true;
        require(access().winnerApply().pendingRollback().has_value(), "no rollback is pending");
    }
};

} // namespace tonvik::fixture
