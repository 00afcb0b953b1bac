#pragma once

// A coordinator on a small project of FX parameters, with the run's states reached through the
// test access: candidates committed by the real preparation transaction, pairs loaded and the
// audition begun by the real audition session, Live Previews entered by the real Candidate
// Preview session. No test framework, so the benchmarks use it too; a step that fails throws.

#include "candidates/CandidateTargetPlan.h"
#include "candidates/PreviewResolution.h"
#include "model/AdjustTargetText.h"
#include "preparation/CandidatePreparationTransaction.h"
#include "run/ListenRunCoordinator.h"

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
    PreparedListenRun& run() { return access().run(); }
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

    // Commits a batch of `count` candidates as the run's preparation does, and loads the first
    // pair (Before and the reserved candidate when the run starts with the Baseline Match).
    void prepare(std::int32_t count = 4, bool exhausted = false) {
        const CandidatePreparationTransactionInput input = preparationInput(count);
        CandidatePreparationTransactionResult result =
            CandidatePreparationTransaction{}.execute(host, input);
        require(result.committedState.has_value(), "the preparation did not commit");
        ListenRunCoordinatorTestAccess a = access();
        a.committed() = std::move(*result.committedState);
        a.preparationBindings() = input.bindings;
        a.preparationOutcome() =
            exhausted ? CandidatePreparationStatus::exhausted : result.preparationStatus;
        a.runNotice() = result.message;
        a.renderShortfall() = result.renderShortfall;
        a.statusText() = result.message;
        a.probe().setSourceProject(host.activeProject().identity);
        a.probe().preparedCandidates(std::nullopt, false);
        loadCurrentPair();
    }

    // A first preparation of `count` candidates over the coordinator's adjust targets.
    CandidatePreparationTransactionInput preparationInput(std::int32_t count) {
        CandidatePreparationTransactionInput input;
        input.seed = 0x5eed;
        input.iteration = 1;
        input.requestedCount = count;
        input.firstCandidateId = 1;
        input.firstCandidateNumber = 1;
        input.listenWindow = window;
        for (const CapturedTarget& target : access().targets().targets) {
            const std::optional<CandidateTargetPlan> plan =
                resolveCandidateTargetPlan(target, host);
            require(plan.has_value(), "a target plan does not resolve");
            input.bindings.push_back({*plan, target.identity, target.automationPolicy});
        }
        return input;
    }

    const CandidateRecord& record(std::int32_t index) {
        return access().committed().records.at(static_cast<std::size_t>(index));
    }

    // Loads the pair the run is at, as the audition commands do.
    void loadCurrentPair() {
        PreparedListenRun& r = run();
        AuditionPair pair;
        if (r.baselineMatchActive()) {
            pair = {AuditionPairKind::beforeAndCandidate, std::nullopt,
                    record(r.baselineMatchCandidateIndex()).renderHandle};
        } else if (r.tournamentActive()) {
            pair = {AuditionPairKind::candidates,
                    record(r.currentTournamentMatchIndexA()).renderHandle,
                    record(r.currentTournamentMatchIndexB()).renderHandle};
        } else {
            pair = {AuditionPairKind::candidates, record(r.currentMatchIndexA()).renderHandle,
                    record(r.currentMatchIndexB()).renderHandle};
        }
        pair.side = static_cast<ProbeCandidateSide>(r.currentSide());
        ListenProbeSession& probe = access().probe();
        require(probe.loadPair(pair, false), "the pair does not load");
        probe.setState(ListenProbeState::pairLoaded);
    }

    // Hands the output over to the loaded pair.
    void beginAudition() {
        ListenProbeSession& probe = access().probe();
        require(probe.begin(window, [] { return true; }), "the audition does not begin");
        probe.setState(ListenProbeState::auditioning);
    }

    // Makes the candidate the one heard (-1: Before in the Baseline Match) and votes for it.
    void voteFor(std::int32_t candidateIndex) {
        PreparedListenRun& r = run();
        if (r.currentCandidateIndex() != candidateIndex) {
            r.toggleCurrentCandidate();
        }
        require(r.currentCandidateIndex() == candidateIndex, "the candidate is not in the match");
        require(r.voteCurrentCandidate(), "the vote is refused");
    }

    // Votes for side A of every first-pass match; four candidates leave two contenders and the
    // tournament running.
    void finishFirstPass() {
        PreparedListenRun& r = run();
        while (r.hasActiveMatch() && !r.tournamentActive() && !r.baselineMatchActive()) {
            voteFor(r.currentMatchIndexA());
        }
    }

    // The first match is won, the second dropped: one contender is left.
    void leaveSoleContender() {
        voteFor(run().currentMatchIndexA());
        require(run().dropBoth(), "Drop Both is refused");
    }

    // The run's own start of the Baseline Match, with its pair loaded.
    void startBaselineMatch() {
        require(run().startBaselineMatch(), "the Baseline Match does not start");
        loadCurrentPair();
    }

    void startSoleContendersBaselineMatch() {
        leaveSoleContender();
        startBaselineMatch();
    }

    // In the sole contender's Baseline Match, the candidate (or Before) is selected, and with
    // confirm the selection decides the match.
    void selectInSoleContendersBaselineMatch(bool candidate, bool confirm = false) {
        startSoleContendersBaselineMatch();
        voteFor(candidate ? run().baselineMatchCandidateIndex() : -1);
        if (confirm) {
            require(run().confirmBaselineMatchSelection(), "the selection is not confirmed");
        }
    }

    // Two contenders meet twice: the first becomes the tournament's winner.
    void decideTournament() {
        finishFirstPass();
        const std::int32_t winner = run().tournamentCandidateIndices().at(0);
        voteFor(winner);
        voteFor(winner);
        require(run().tournamentWinnerDecisionAvailable(), "the tournament has no winner");
    }

    void enterLivePreview(PreviewKind kind = PreviewKind::candidate,
                          PreviewDecisionState decision = PreviewDecisionState::none) {
        require(enterPreview(kind, decision).status == CandidatePreviewStatus::done,
                "the preview is not entered");
    }

    // A winner write that fails and cannot be rolled back: the first target keeps the winner's
    // value and its rollback stays pending in the coordinator's winner apply.
    void leaveWinnerRollbackPending() {
        host.afterNamedCall("applyWinnerValue", 1, [this] {
            host.failing.insert("applyWinnerValue");
            controls[0]->writable = false;
        });
        access().winnerApply().applyPreviewValues(values({0.6, 0.7}), window);
        host.failing.erase("applyWinnerValue");
        controls[0]->writable = true;
        require(access().winnerApply().pendingRollback().has_value(), "no rollback is pending");
    }

    // A Live Preview, entered as the run would, of the candidate the decision on screen is about
    // (the one heard in a match), or of Before.
    CandidatePreviewResult enterPreview(PreviewKind kind = PreviewKind::candidate,
                                        PreviewDecisionState decision = PreviewDecisionState::none,
                                        bool transportStopped = true) {
        ListenRunCoordinatorTestAccess a = access();
        const PreparedListenRun& r = a.run();
        std::int32_t index = r.currentCandidateIndex();
        if (decision == PreviewDecisionState::tournamentWinnerDecision) {
            index = r.tournamentWinnerCandidateIndex();
        } else if (decision == PreviewDecisionState::baselineMatch ||
                   decision == PreviewDecisionState::singleContender) {
            index = r.baselineMatchCandidateIndex();
        }
        const CandidateRecord source =
            kind == PreviewKind::before ? r.baselineCandidateRecord().value() : record(index);
        PreviewOrigin origin;
        origin.candidateId = source.candidateId;
        origin.auditionRevision = source.auditionRevision;
        origin.kind = kind;
        origin.decisionState = decision;
        origin.sourceMode = r.tournamentActive() || r.tournamentWinnerDecisionAvailable()
                                ? PreviewSourceMode::tournament
                                : PreviewSourceMode::outsideTournament;
        origin.decisionIdentity = r.currentDecisionIdentity();
        origin.tournamentRound =
            origin.sourceMode == PreviewSourceMode::tournament ? r.tournamentRoundNumber() : 0;
        origin.side = static_cast<ProbeCandidateSide>(r.currentSide());
        origin.transportStopped = transportStopped;
        PreviewResolutionResult resolution =
            resolveCandidatePreview(source, a.committed().plans, origin);
        require(resolution.resolution.has_value(), "the preview does not resolve");
        const CandidatePreviewEnvironment environment{
            a.preparationBindings(), a.auditionLevel().mode, a.committed().normGainStage, source};
        return a.preview().enter(std::move(*resolution.resolution), environment,
                                 [] { return CandidatePreviewResult{}; });
    }
};

} // namespace tonvik::fixture
