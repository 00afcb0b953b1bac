#include "runner/ListenRunDriver.h"

#include "candidates/CandidateTargetPlan.h"
#include "model/ResolvedTargetValue.h"
#include "model/TargetCaptureSession.h"
#include "reaper/ReaperHostAdapter.h"
#include "run/ListenRunCoordinator.h"
#include "runner/OutputListener.h"
#include "runner/RunRecording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

namespace tonvik::host {

namespace fs = std::filesystem;

namespace {

// One tick of the panel's timer in seconds. Playback and fades advance by this same step, which
// keeps them in time with each other.
constexpr double kPanelTick = 1.0 / 30.0;

// The text is more than a label: heardWinner, baselineSidesCheck and keptBeforeRefusal compare a
// match's decision with "Baseline Match" letter by letter, so a change here has to be made there
// too.
std::string decisionText(ListenRunDecisionKind kind) {
    switch (kind) {
    case ListenRunDecisionKind::firstPassMatch:
        return "first pass";
    case ListenRunDecisionKind::poolChallenge:
        return "pool challenge";
    case ListenRunDecisionKind::tournamentMatch:
        return "tournament";
    case ListenRunDecisionKind::baselineMatch:
        return "Baseline Match";
    default:
        return "other";
    }
}

// The listener's switch and vote as the run's own commands.
// A switch plays its match fade through before the listener hears the other side.
class CoordinatorControls final : public ListenerControls {
  public:
    // `settle` leads back into the Driver, which alone can advance the playback that a fade needs
    // to end.
    CoordinatorControls(ListenRunCoordinator& coordinator, std::function<void()> settle)
        : coordinator_(coordinator), settle_(std::move(settle)) {}
    // The side asked for is ignored, because the coordinator's command only changes over to the
    // other one. A refused switch returns false without playing any fade.
    bool switchSide(int) override {
        if (coordinator_.switchCandidate().status != ListenRunCommandStatus::applied) {
            return false;
        }
        settle_();
        return true;
    }
    ListenRunCommandResult vote() override { return coordinator_.voteCurrentCandidate(nullptr); }

  private:
    ListenRunCoordinator& coordinator_;
    std::function<void()> settle_;
};

// Keeps references to the scene, the log and the observer, which have to outlive it. The run's
// steps share `phase_`, `run_` and `batch_`, and they rely on captureTargets and listenWindow
// having filled `targets_` and `window_`.
class Driver {
  public:
    Driver(const ListenScene& scene, const std::string& output, RunLog& log,
           const RunObserver& observer)
        : scene_(scene), log_(log), observer_(observer), folder_(observer.projectFolder),
          recorder_(host_, scene_, output, folder_.path(), log_), built_(recorder_.project()),
          adapter_(makeReaperHostAdapter(*host_.api())) {}

    // The listener's callback holds `this`, and several members refer to others, so a copy would
    // go on driving the first Driver's host.
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    std::vector<std::string> lastCalls() const { return recorder_.lastCalls(); }

    void run() {
        // Before's values and measure are taken here, ahead of any touch or run, so that they
        // describe the project as the scene built it.
        log_.beforeValues = projectValues();
        log_.goalMeasure = windowMeasure(&scene_.listener.goal);
        log_.beforeMeasure = windowMeasure(nullptr);
        require(log_.goalMeasure && log_.beforeMeasure, "the Listen window is silent");
        // The listener's time is the shortest of the three: a selection of 12 s, a cap of 8 s and
        // 20 s of listening give 8 s. It so never exceeds the part of the window that is rendered.
        listener_ = std::make_unique<OutputListener>(
            host_, recorder_.listenerGoal(scene_.listener.goal),
            std::min({scene_.timeSelectionEnd - scene_.timeSelectionStart, scene_.renderCapSeconds,
                      scene_.listener.listenSeconds}),
            [this](const std::function<bool()>& done, double seconds) {
                return playFor(done, seconds);
            });
        // Stored in the project through the adapter and also kept as a member, because each
        // preparation command carries it.
        levelTarget_.mode = CandidateAppliedGainMode::lufsIExact;
        levelTarget_.lufsIExactTarget = scene_.levelTargetLufs;
        require(adapter_->saveOptimizerLevelTarget(levelTarget_), "the Level Target is not stored");
        require(adapter_->saveMatchFadeDurationSeconds(scene_.fadeSeconds),
                "the match fade is not stored");
        captureTargets();
        coordinator_ = std::make_unique<ListenRunCoordinator>(*adapter_);
        window_ = listenWindow();

        // Taken after the level target, the fade and the targets are stored, so that the setup
        // does not count as a change made by the run.
        const ProjectState beforeRun = state();
        settledPoint();
        playRun(scene_.iterations);
        const bool candidateSelected =
            selection() == ListenRunDecisionKind::baselineCandidateSelected;
        if (candidateSelected) {
            applyAndUndo();
        } else {
            // When the listener kept Before there is nothing to apply, and the check is logged as
            // failed rather than left out.
            command("Keep Before", coordinator_->keepBeforeAndEndRun());
            log_.checks.push_back({"Apply Winner holds the winner's values as one undo step", false,
                                   "the listener kept Before: nothing was applied"});
        }
        const ProjectState afterRun = state();
        const std::string given = stateDifference(beforeRun, afterRun, kResultEntries);
        log_.checks.push_back({"After the applied run, routing and hardware outputs, render "
                               "settings, solo and mute, transport, loop and repeat are as before "
                               "and the project folder holds nothing new",
                               given.empty(), given});
        // Comes last because it starts from the project as the first run left it, with the winner
        // in place if one was applied.
        keepBeforeRun();
    }

  private:
    std::vector<double> projectValues() const { return recorder_.projectValues(); }
    std::optional<HeardMeasure> windowMeasure(const std::vector<double>* values) {
        return recorder_.windowMeasure(values);
    }
    ProjectState state() const { return recorder_.state(); }

    // --- What the observer follows ---

    void idle() {
        // Before the first settled point the observer hears nothing, so the setup of the project
        // stays out of its view.
        if (observer_.idle && following_) {
            observer_.idle(host_, built_.project, phase_);
        }
    }

    // Turns following on for good; later calls only report another settled state.
    void settledPoint() {
        following_ = true;
        if (observer_.settled) {
            observer_.settled(host_, built_.project);
        }
    }

    // The observer is told only of a change. Setting the phase already in force, as settle does
    // when there was no fade, passes unnoticed.
    void setPhase(const std::string& phase) {
        if (phase != phase_ && observer_.phase) {
            observer_.phase(phase);
        }
        phase_ = phase;
    }

    // The run's phase while a match is at hand.
    void matchPhase() {
        setPhase(decision() == ListenRunDecisionKind::baselineMatch ? "Baseline Match"
                                                                    : "audition");
    }

    // --- The panel's part ---

    // A command that leaves the project as the user knows it tells the observer so before
    // control goes back to REAPER.
    void command(const std::string& name, const ListenRunCommandResult& result,
                 bool settles = false) {
        // The coordinator's call was already made as the argument, so this logs its outcome, and a
        // refusal is in the events before the next line stops the run.
        log_.events.push_back(name + ": " + result.message);
        require(result.status == ListenRunCommandStatus::applied,
                name + " was refused: " + result.message);
        if (settles) {
            settledPoint();
        }
        idle();
    }

    // The scene's range around the control's value, or its pills with the control's value as
    // the current one.
    template <typename Resolve>
    static TargetSearchSetup searchSetup(const SceneTarget& target,
                                         const ResolvedTargetValue& current,
                                         const Resolve& resolve) {
        // A continuous target takes its two ends and the current value. A discrete one takes a
        // pill for each value, and `current` need not be among them.
        if (!target.discrete()) {
            return {
                TargetSearchMode::continuous,
                ContinuousSearchSetup{resolve(target.minimum), resolve(target.maximum), current},
                std::nullopt};
        }
        DiscreteSearchSetup pills{{}, current};
        // Pills are named from 1: two values give "pill-1" and "pill-2". The target's weights need
        // an entry for each of its values.
        for (std::size_t v = 0; v < target.values.size(); ++v) {
            pills.pills.push_back({"pill-" + std::to_string(v + 1), resolve(target.values[v]),
                                   target.weights[v], false});
        }
        return {TargetSearchMode::discrete, std::nullopt, std::move(pills)};
    }

    // The user touches each target's control in Adjust mode; the search setup is then set.
    void captureTargets() {
        // Touches one control at a time and ticks the capture straight after it, so each result
        // belongs to the touch just made. Built targets and scene targets are paired by index.
        TargetCaptureSession capture(*adapter_);
        capture.enterAdjust();
        capture.setCaptureEnabled(true);
        for (std::size_t k = 0; k < built_.targets.size(); ++k) {
            const TargetPlace& place = built_.targets[k];
            const SceneTarget& target = scene_.targets[k];
            const std::string name = target.track + " / " + target.fx + " / " + target.parameter;
            host_.touchParameter(place.track, place.fx, place.parameter);
            // Anything but a newly added target stops the scene, since each of the scene's targets
            // must have its own entry in the list.
            const TargetCaptureResult result =
                capture.tick(targets_, AutomationTargetPolicy::excludeAutomated);
            require(result.status == TargetCaptureStatus::added && result.stableId,
                    "touching " + name + " added no target: " + capture.lastRefusal());
            // Found by id, so its place in the list does not matter. The reference is used only
            // within this turn; the next tick may add to the vector and move its elements.
            CapturedTarget& captured = *std::find_if(
                targets_.targets.begin(), targets_.targets.end(),
                [&](const CapturedTarget& t) { return t.stableId == *result.stableId; });
            // Turns a value of the scene into the adapter's resolved form for this very target;
            // one that does not resolve stops the scene.
            const auto resolve = [&](double value) {
                const auto resolved = adapter_->resolveTargetSearchValue(captured.identity, value);
                require(resolved.has_value(), "the range of " + name + " does not resolve");
                return *resolved;
            };
            captured.searchSetup = searchSetup(target, resolve(targetValue(place)), resolve);
            ids_.push_back(*result.stableId);
            log_.events.push_back("Captured " + name);
        }
        capture.leaveAdjust();
        // The list reads top down in the order the targets were touched.
        std::stable_sort(targets_.targets.begin(), targets_.targets.end(),
                         [&](const CapturedTarget& a, const CapturedTarget& b) {
                             // Ranks each target by its place in `ids_`, which was filled in touch
                             // order. An id not found there would rank last.
                             return std::find(ids_.begin(), ids_.end(), a.stableId) <
                                    std::find(ids_.begin(), ids_.end(), b.stableId);
                         });
        // Stored only now, with the search setups filled in and the order final.
        require(adapter_->saveAdjustTargets(targets_), "the adjust targets are not stored");
    }

    // The Listen window from the time selection, cut to the render cap.
    ResolvedListenWindow listenWindow() {
        // Example: a selection from 10 to 40 s with a cap of 20 s keeps 10 to 40 as the selection,
        // renders 10 to 30 and sets the last field to true. If the selection ends at 25 s, 10 to
        // 25 is rendered and the field is false.
        const ListenWindowCandidates candidates = adapter_->listenWindowCandidates();
        require(candidates.timeSelection && validListenTimeRange(*candidates.timeSelection),
                "the project has no time selection");
        const ListenTimeRange selection = *candidates.timeSelection;
        const double cap = scene_.renderCapSeconds;
        return {ListenWindowSource::timeSelection,
                selection.start,
                selection.end,
                selection.start,
                std::min(selection.start + cap, selection.end),
                cap,
                selection.start + cap < selection.end};
    }

    ListenRunPreparationCommand preparationCommand(bool refine) {
        ListenRunPreparationCommand command;
        // Each run gets its own seed, and every preparation within a run sends the same one: scene
        // seed 7 gives 8 in the first run and 9 in the second.
        command.seed = scene_.seed + static_cast<std::uint64_t>(run_);
        command.requestedCount = scene_.candidates;
        command.listenWindow = window_;
        command.levelTarget = levelTarget_;
        // The plans are resolved anew for each preparation, and one target without a plan stops
        // the run.
        for (const CapturedTarget& target : targets_.targets) {
            const std::optional<CandidateTargetPlan> plan =
                resolveCandidateTargetPlan(target, *adapter_);
            require(plan.has_value(), "the target " + target.controlDetail + " has no plan");
            command.bindings.push_back({*plan, target.identity, target.automationPolicy});
        }
        command.adjustTargets = targets_;
        command.refine = refine;
        return command;
    }

    // Used for a run's first preparation and for each refinement. The recorder gets the new batch
    // number before the command runs, so that what the command renders falls under it.
    void prepare(bool refine) {
        recorder_.batch = ++batch_;
        setPhase("preparation");
        command(refine ? "Refine" : "Prepare candidates",
                coordinator_->prepareCandidates(preparationCommand(refine)));
        resumeListening();
    }

    // The order matters: the audition is resumed, the transport then runs, and only then are fades
    // ticked to their end over moving playback.
    void resumeListening() {
        command("Resume audition", coordinator_->resumeAudition());
        startTransport();
        settle();
    }

    // The user presses play in the Listen window, unless REAPER plays already.
    void startTransport() {
        // Bit 1 of REAPER's play state means playing. The coordinator is told of the start before
        // the play command goes out.
        if ((host_.playState & 1) == 0) {
            command("Start transport", coordinator_->prepareAuditionTransportStart());
            host_.runCommand(reaperapi::kTransportPlay, 0);
            idle();
        }
    }

    // The panel's timer at 30 Hz while the transport plays on, until no fade is left.
    void settle() {
        // Remembers the caller's phase, because the loop shows "fades" in its place and the phase
        // has to come back afterwards.
        const std::string phase = phase_;
        for (int n = 0; coordinator_->matchTransitionInProgress(); ++n) {
            // A bound against waiting forever: 2000 ticks at 30 Hz are about 67 s of playback.
            require(n < 2000, "a match fade does not end");
            setPhase("fades");
            host_.advancePlayback(kPanelTick);
            const ListenRunCommandResult tick = coordinator_->advanceMatchTransition(kPanelTick);
            idle();
            // Only a recovery status stops the run; after any other the loop asks again whether a
            // fade is still in progress.
            require(tick.status != ListenRunCommandStatus::recovery,
                    "a match fade failed: " + tick.message);
        }
        setPhase(phase);
    }

    // REAPER plays on while the listener hears it, the panel's timer ticking any fade along.
    bool playFor(const std::function<bool()>& done, double seconds) {
        // Asks done() before each tick and once more after the last, so a condition met by the
        // final tick still counts. With 0 seconds nothing plays and done() is asked once.
        for (double played = 0.0; played < seconds; played += kPanelTick) {
            if (done()) {
                return true;
            }
            host_.advancePlayback(kPanelTick);
            if (coordinator_->matchTransitionInProgress()) {
                coordinator_->advanceMatchTransition(kPanelTick);
                idle();
            }
        }
        return done();
    }

    // The side the run plays now, as the strip marks it: 0 A, 1 B.
    int activeSide() const { return coordinator_->snapshot(false).heardSide; }

    // The user hears the candidate at hand live in the project, then goes back to the match.
    void livePreview() {
        // Enters the preview and restores it at once, then takes the audition up again.
        setPhase("Live Preview");
        command("Live Preview", coordinator_->enterPreview(ListenRunPreviewChoice::heardSide));
        command("Restore Live Preview", coordinator_->restorePreview());
        previewed_ = true;
        // Has to come before resumeListening: settle goes back to the phase it found, which would
        // otherwise still be "Live Preview".
        matchPhase();
        resumeListening();
    }

    ListenRunDecisionKind decision() const { return coordinator_->snapshot(false).decisionKind; }

    // The listener decides the match at hand; what the panel shows of it is kept for the report.
    void listenToMatch() {
        // Collects what the panel shows, lets the listener decide, then files the match. The
        // presentation is read before the vote because the vote moves the run on to its next
        // decision.
        matchPhase();
        MatchRecord match;
        match.run = run_;
        match.batch = batch_;
        match.decision = decisionText(decision());
        const VisualAuditionPresentation shown = coordinator_->visualAuditionPresentation(true);
        match.candidateNumbers = shown.candidateNumbers;
        match.valuesA = shown.renderedValuesA;
        match.valuesB = shown.renderedValuesB;
        // The listener hears only what REAPER plays.
        startTransport();
        settle();
        CoordinatorControls controls(*coordinator_, [this] { settle(); });
        // For the record of the renders: side A plays audition track A.
        const std::array<std::string, 2> files = {auditionFile(host_, 0), auditionFile(host_, 1)};
        // Number 0 marks Before, so this is its side in a Baseline Match and none between two
        // candidates: numbers {4, 0} give side 1.
        const std::optional<int> beforeSide = shown.candidateNumbers[0] == 0   ? std::optional(0)
                                              : shown.candidateNumbers[1] == 0 ? std::optional(1)
                                                                               : std::nullopt;
        const std::optional<ListenerVote> vote =
            listener_->decide(controls, activeSide(), beforeSide);
        idle();
        require(vote.has_value(), "the listener could not hear both sides of the match");
        // The listener's vote replaces the whole struct, so the file names have to be filled in
        // after it.
        match.vote = *vote;
        match.vote.a.file = files[0];
        match.vote.b.file = files[1];
        log_.events.push_back("Vote (" + match.decision + "): " + vote->result.message);
        require(vote->result.status == ListenRunCommandStatus::applied,
                "the vote was refused: " + vote->result.message);
        recordMatch(log_, recorder_, std::move(match));
    }

    // From the first preparation to a selection in the Baseline Match.
    void playRun(std::int32_t iterations) {
        // Each run counts its batches from 0, which makes its first preparation batch 1.
        recorder_.batch = batch_ = 0;
        prepare(false);
        // Each step reads a fresh snapshot and does what its decision asks for. The bound ends a
        // run that never arrives at a selection.
        for (int step = 0; step < 1000; ++step) {
            const ListenRunSnapshot snapshot = coordinator_->snapshot(false);
            switch (snapshot.decisionKind) {
            case ListenRunDecisionKind::tournamentMatch:
                // Refines before listening while batches remain: with 3 iterations, batches 2 and
                // 3 are prepared at a tournament match, provided the run offers the action. With 1
                // iteration there is no refinement.
                if (batch_ < iterations &&
                    (snapshot.availableActions & kListenActionFurtherRefinement) != 0) {
                    prepare(true);
                    continue;
                }
                // Happens at the first tournament match that is not refined, and once for the
                // whole Driver.
                if (observer_.livePreview && !previewed_) {
                    livePreview();
                }
                listenToMatch();
                break;
            case ListenRunDecisionKind::firstPassMatch:
            case ListenRunDecisionKind::poolChallenge:
            case ListenRunDecisionKind::baselineMatch:
                listenToMatch();
                break;
            case ListenRunDecisionKind::soleSelection:
            case ListenRunDecisionKind::tournamentWinner:
                setPhase("Baseline Match");
                command("Start Baseline Match", coordinator_->startBaselineMatch());
                settle();
                break;
            // Returns with the selection still standing in the coordinator; the callers read it
            // there to choose between applying and keeping Before.
            case ListenRunDecisionKind::baselineCandidateSelected:
            case ListenRunDecisionKind::baselineBeforeSelected:
                return;
            default:
                throw RunStopped("the run stopped at \"" + snapshot.statusText + "\"");
            }
        }
        throw RunStopped("the run did not reach a decision");
    }

    ListenRunDecisionKind selection() const { return decision(); }

    void applyAndUndo() {
        // Counted before the second run adds its matches, so it covers the first run alone, its
        // Baseline Match included.
        log_.votesToWinner = static_cast<std::int32_t>(log_.matches.size());
        // The expected values come from the log and are read before applying, so the check
        // compares the project with what was auditioned and not with itself.
        const std::vector<double> winner = baselineCandidateValues(log_);
        const ProjectState beforeApply = state();
        const std::size_t undoStates = built_.project->undoStates.size();
        setPhase("Apply Winner");
        command("Apply Winner", coordinator_->applyWinner(false, true), true);
        log_.winnerApplied = true;
        log_.winnerValues = projectValues();
        log_.winnerMeasure = windowMeasure(nullptr);
        const ProjectState applied = state();
        log_.checks.push_back(applyWinnerCheck(undoStates, built_.project->undoStates.size(),
                                               log_.winnerValues, winner, beforeApply, applied));

        // The undo happens in the host first and the coordinator hears of it afterwards. The state
        // is then compared with the one taken just before Apply.
        host_.undo(built_.project);
        command("Undo notification", coordinator_->projectUndoNotification(false), true);
        const std::string undone = stateDifference(beforeApply, state(), kTimelineAndFiles);
        log_.checks.push_back(
            {"Undo gives back every value and the Norm Gain gain", undone.empty(), undone});
        host_.redo(built_.project);
        command("Redo notification", coordinator_->projectUndoNotification(false), true);
        // Compared with the state right after Apply, not with the one before it.
        const std::string redone = stateDifference(applied, state(), kTimelineAndFiles);
        log_.checks.push_back({"Redo applies the winner again", redone.empty(), redone});
    }

    // A second run on the applied project, ended with Keep Before: the project stays as it was.
    void keepBeforeRun() {
        // The recorder and the Driver change run together. The number keeps these matches apart
        // from the applied run's in the log and also shifts the preparation seed.
        recorder_.run = run_ = 2;
        const ProjectState before = state();
        playRun(1);
        // Needed only when the listener chose the candidate; if it chose Before itself, the run
        // can be ended directly.
        if (decision() == ListenRunDecisionKind::baselineCandidateSelected) {
            // The user keeps what the project holds: Before selected in the Baseline Match.
            command("Continue Baseline Match", coordinator_->continueBaselineMatch());
            // The vote below goes to the side now playing, so playback is first brought to side 0.
            if (activeSide() != 0) {
                command("Switch to Before", coordinator_->switchCandidate());
                settle();
            }
            // This vote is logged as an event but not as a match, so the log's matches hold only
            // the listener's own choices.
            command("Select Before", coordinator_->voteCurrentCandidate(nullptr));
            settle();
        }
        command("Keep Before", coordinator_->keepBeforeAndEndRun());
        const std::string kept = stateDifference(before, state());
        log_.checks.push_back({"After a run ended with Keep Before the project is as before, "
                               "values, routing, render settings, transport and folder alike",
                               kept.empty(), kept});
    }

    const ListenScene& scene_;
    RunLog& log_;
    const RunObserver& observer_;
    // These members are initialised in the order declared here: the folder and the host have to
    // exist before the recorder, and the host before the adapter. Destruction runs the other way,
    // so the listener and the coordinator go before the adapter and the host they use.
    ProjectFolder folder_;
    standin::ReaperStandin host_;
    RunRecorder recorder_;
    const SceneProject& built_;
    std::unique_ptr<HostAdapter> adapter_;
    std::unique_ptr<ListenRunCoordinator> coordinator_;
    std::unique_ptr<OutputListener> listener_;
    CandidateAppliedGainRequest levelTarget_;
    AdjustTargetList targets_;
    // The targets' ids in the order they were touched, which the list is sorted by.
    std::vector<std::string> ids_;
    ResolvedListenWindow window_;
    // The first run is 1, the number keptBeforeRefusal looks for as the applied run.
    std::int32_t run_ = 1;
    std::int32_t batch_ = 0;
    std::string phase_ = "preparation";
    bool following_ = false; // from the settled project before the run on
    bool previewed_ = false;
};

} // namespace

RunLog runListenScene(const ListenScene& scene, const std::string& outputFolder,
                      const RunObserver& observer) {
    RunLog log;
    // Two handlers, because the last calls can be read only while the Driver lives. The inner one
    // serves a run that stopped midway, the outer one a Driver whose construction stopped, where
    // there are no calls to fetch.
    try {
        Driver driver(scene, outputFolder, log, observer);
        try {
            driver.run();
        } catch (const RunStopped& stopped) {
            log.failure = stopped.what();
            log.lastCalls = driver.lastCalls();
        }
    } catch (const RunStopped& stopped) {
        log.failure = stopped.what();
    }
    // Added after a stopped run as well, so a failed scene also carries a result.
    addResultCheck(log);
    return log;
}

} // namespace tonvik::host
