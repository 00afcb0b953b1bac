/*
 * Plays seeded random walks of panel commands and host events against a prepared-run scene and
 * checks that the source project ends as it was or as last kept. For each step RandomUser draws a
 * command by weight, lets it take what the panel would read, may arm one host fault, runs it and
 * returns a line for the trail. The test stops a walk early at the first broken rule, then takes
 * the offered recoveries and compares both projects with the values recorded earlier. Those
 * records are renewed whenever a result reports an applied winner or preview, so they have to be
 * taken before the first step.
 */
#include "run/ListenRunCoordinator.h"

#include "tests/run/HeardSideCheck.h"
#include "tests/run/ListenRunPreparationFixtures.h"
#include "tests/run/RunCommandFaultSweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;

constexpr std::uint64_t kOther = fixture::kSweptOtherProject;
constexpr std::int32_t kSteps = 60;
// Each shard is a test of its own. With 12 walks each that is 8 x 12 = 96 walks, of at most 60
// steps.
constexpr std::uint32_t kShards = 8;

// 12 walks a shard; TONVIK_WALKS_PER_SHARD asks for more in a run by hand.
std::uint32_t walksPerShard() {
    // Unset, not a number, zero or negative all give 12: strtol returns 0 for text such as "abc",
    // and only a result above 0 is used.
    const char* asked = std::getenv("TONVIK_WALKS_PER_SHARD");
    const long walks = asked ? std::strtol(asked, nullptr, 10) : 0;
    return walks > 0 ? static_cast<std::uint32_t>(walks) : 12u;
}

// A user at the panel, pressing whatever is on offer or not, in any tab, with the host giving
// way under a command now and then: the project switched, the generation raised or a call
// failing somewhere inside it.
class RandomUser {
  public:
    // Every other walk prepares with a Level Target, so that winners carry an exact gain.
    RandomUser(PreparedRunScene& scene, std::uint32_t seed) : s_(scene), random_(seed) {
        // Odd seeds take the level target: seed 13 does, seed 12 does not. The generator is seeded
        // with the same number, so a seed replays the same draws.
        if (seed % 2 == 1) {
            levelTarget_ = {CandidateAppliedGainMode::lufsIExact, -14.0, std::nullopt, std::nullopt,
                            std::nullopt};
        }
    }

    // One command or one host event, with at most one fault armed under it.
    std::string step() {
        // Away from the source project, half of the steps go straight back. Without this a walk
        // could spend most of its steps where few commands have anything to act on.
        if (s_.host.activeProject().identity != PreparedRunScene::kSourceProject && chance(0.5)) {
            switchTab();
            return "user comes back to the source tab";
        }
        // Read before the draw, because what the panel offers decides the weights.
        const std::uint64_t offered = s_.coordinator->snapshot(false).availableActions;
        std::vector<double> weights;
        for (const Command& command : commands()) {
            // An offered command weighs ten times as much: "vote" goes from 8 to 80, but only when
            // both of its bits are offered. Commands with action 0 must be tested for apart, since
            // 0 masked with anything equals 0 and they would always count as offered.
            weights.push_back(command.action != 0 && (command.action & offered) == command.action
                                  ? 10.0 * command.weight
                                  : command.weight);
        }
        // The weights stay above zero for commands that are not offered, so those are drawn now
        // and then too, and the coordinator has to refuse them properly.
        const Command& command = commands()[std::discrete_distribution<std::size_t>(
            weights.begin(), weights.end())(random_)];
        // Built before the fault is armed, so that this step's fault falls in the command and not
        // in what the panel reads ahead of it.
        std::function<ListenRunCommandResult()> run = command.build(*this);
        const std::string fault = armFault();
        // Has to be created before the command runs, as it compares the vote with what was heard
        // up to then.
        const fixture::HeardSideCheck heard(s_);
        const ListenRunCommandResult result = run();
        // Comes before the checks and before keepSourceProject, so that a switch or generation
        // hook not yet reached cannot go off in the bookkeeping.
        disarm();
        votesRecorded += heard.voteRecorded() ? 1 : 0;
        votesUnheard += heard.votedUnheard() ? 1 : 0;
        if (std::string mismatch = heard.mismatch(); !mismatch.empty()) {
            heardMismatches.push_back(std::string(command.name) + fault + ": " + mismatch);
        }
        // The kept results are recognised by their message. From here on the values now in the
        // source project are the ones the walk must end with.
        if (fixture::reportsWinnerApplied(result.message) ||
            fixture::reportsPreviewApplied(result.message)) {
            keepSourceProject();
        }
        return std::string(command.name) + fault + " -> " + std::to_string(int(result.status)) +
               " " + result.message;
    }

    // Back in the source project as the panel comes back to it, then the recoveries offered.
    void finish() {
        // Several rounds, because a failure left over from an earlier step can still hit a
        // recovery, and the next round then tries it again.
        for (std::int32_t round = 0; round < 3; ++round) {
            fixture::recoverAsOffered(s_);
        }
    }

    // Takes the source project's values, whatever tab is active, as the ones to end with.
    void keepSourceProject() {
        // The scene reads the active project, so the source is made active for the reading and the
        // former tab is put back. This goes round switchTab, which would also raise the generation
        // as for a switch by the user.
        const bool elsewhere = s_.host.activeProject().identity != PreparedRunScene::kSourceProject;
        const std::uint64_t active = s_.host.activeProject().identity;
        if (elsewhere) {
            s_.host.switchToProject(PreparedRunScene::kSourceProject);
        }
        keptValues = s_.projectValues();
        keptStage = s_.stageGain();
        if (elsewhere) {
            s_.host.switchToProject(active);
        }
    }

    // The source project as it was before the walk, or as the last result reported kept left it.
    std::vector<double> keptValues;
    double keptStage = 0.0;
    // Every vote that counted for another render than the one the host played.
    std::vector<std::string> heardMismatches;
    // Counted for the report only; the test fails on mismatches, not on these figures.
    std::int32_t votesRecorded = 0;
    std::int32_t votesUnheard = 0; // recorded while no one side was heard

  private:
    struct Command {
        const char* name;
        // How often the user reaches for it, and far more often when the panel offers its action
        // (all of these bits).
        double weight;
        std::uint64_t action;
        // Takes what the panel reads before the command, then the command itself.
        std::function<std::function<ListenRunCommandResult()>(RandomUser&)> build;
    };

    // Stands for steps that send nothing to the coordinator: pure host events, and commands the
    // panel could not build in the present state.
    static ListenRunCommandResult noCommand() { return {}; }

    // The rows the panel shows: the coordinator's in the source tab; in another tab that tab's
    // own, which the panel reloads from the project on every switch before any new work.
    AdjustTargetList panelRows() const {
        if (s_.host.activeProject().identity == PreparedRunScene::kSourceProject) {
            return s_.access().targets();
        }
        const std::optional<std::string>& stored = s_.host.activeProject().storedTargetsText;
        // A project without stored targets gives an empty list, so a command that needs a row
        // finds none.
        return stored ? deserializeAdjustTargets(*stored) : AdjustTargetList{};
    }

    // The preparation command the panel builds; none while the targets do not resolve, when
    // the panel offers no preparation.
    std::optional<ListenRunPreparationCommand> panelPreparation(std::int32_t count) {
        // The scene throws while the targets do not resolve, and that becomes an empty result.
        // Only std::logic_error and types derived from it are caught; anything else still ends the
        // test.
        try {
            ListenRunPreparationCommand command = s_.preparationCommand(count);
            // Set for every walk; for even seeds it is the default request and so replaces
            // whatever the scene filled in.
            command.levelTarget = levelTarget_;
            return command;
        } catch (const std::logic_error&) {
            return std::nullopt;
        }
    }

    // Gives 0 to n - 1, so below(3) is 0, 1 or 2. n must be at least 1, since 0 - 1 wraps round to
    // the largest size_t.
    std::size_t below(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

    double anyLevel() {
        // Ordinary levels stand beside NaN, infinity and a huge negative number, so the level
        // command also meets input that no sensible control would send.
        const double levels[] = {-18.0,
                                 -14.0,
                                 -60.0,
                                 0.0,
                                 12.0,
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -1e300};
        return levels[below(std::size(levels))];
    }

    double anyElapsed() {
        // The panel tick is listed three times and so comes up in 3 of 8 draws; the rest are zero,
        // long, negative or not a number.
        const double elapsed[] = {fixture::kPanelTick,
                                  fixture::kPanelTick,
                                  fixture::kPanelTick,
                                  0.0,
                                  0.5,
                                  3.0,
                                  -1.0,
                                  std::numeric_limits<double>::quiet_NaN()};
        return elapsed[below(std::size(elapsed))];
    }

    // Now and then a fault under one of the next calls; one that the command ends before
    // reaching is left for a later command, as a host that misbehaves now and then would.
    std::string armFault() {
        // About one step in five gets a fault.
        if (!chance(0.2)) {
            return {};
        }
        // Counts from the start of the host's call log: with 200 calls logged, n lies between 201
        // and 280. The log must therefore not be cleared during a walk, or the numbers would no
        // longer fit.
        const std::size_t n = s_.host.calls.size() + 1 + below(80);
        switch (below(3)) {
        case 0:
            // Never right after an identity read: no check can see that switch before the
            // next write.
            s_.host.afterCall(n, [this, n] {
                // The hook runs after call n, which is entry n - 1 of the log. Whether it is still
                // armed is asked at that moment and not when it is set.
                if (armed_ && s_.host.calls[n - 1] != "currentProjectIdentity") {
                    switchTab();
                }
            });
            armed_ = true;
            return " [switch after " + std::to_string(n) + "]";
        case 1:
            // Raises the generation with the same project still active, so the coordinator meets a
            // changed generation without a changed identity.
            s_.host.afterCall(n, [this] {
                if (armed_) {
                    ++s_.host.generation;
                }
            });
            armed_ = true;
            return " [generation after " + std::to_string(n) + "]";
        default:
            // Does not depend on armed_, so disarm does not take it back; a call number not
            // reached in this step can still fail in a later one.
            s_.host.failCall(n);
            return " [failing " + std::to_string(n) + "]";
        }
    }

    void disarm() { armed_ = false; }

    // A project tab switch as the panel sees it: the other tab, or back to the source.
    void switchTab() {
        const bool inSource = s_.host.activeProject().identity == PreparedRunScene::kSourceProject;
        s_.host.switchToProject(inSource ? kOther : PreparedRunScene::kSourceProject);
        // Raised along with the switch, so a return to the source project does not look as if
        // nothing had happened.
        ++s_.host.generation;
    }

    const std::vector<Command>& commands() {
        using Build = std::function<ListenRunCommandResult()>;
        // Built once and shared by all walks, so the entries capture nothing and get the user as
        // an argument. The functions they build hold a reference to that user and are run within
        // the same step.
        static const std::vector<Command> table = {
            {"prepare", 3.0, kListenActionPrepareCandidates,
             [](RandomUser& u) -> Build {
                 // A preparation is built from the source project's targets, so in another tab the
                 // step does nothing.
                 if (u.s_.host.activeProject().identity != PreparedRunScene::kSourceProject) {
                     return noCommand;
                 }
                 // Asks for 2 to 6 candidates, as below(5) gives 0 to 4.
                 const std::optional<ListenRunPreparationCommand> command =
                     u.panelPreparation(static_cast<std::int32_t>(2 + u.below(5)));
                 if (!command) {
                     return noCommand;
                 }
                 // The command is captured by value: it was fixed when the panel read its rows and
                 // does not follow a change the fault makes while it runs.
                 return [&u, command] { return u.s_.coordinator->prepareCandidates(*command); };
             }},
            {"resume", 3.0, kListenActionResumeAudition,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->resumeAudition(); };
             }},
            {"switch", 4.0, kListenActionSwitchSide,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->switchCandidate(); };
             }},
            {"vote", 8.0, kListenActionResumeAudition | kListenActionDecide,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->voteCurrentCandidate(nullptr); };
             }},
            {"Drop Both", 2.0, kListenActionResumeAudition | kListenActionDecide,
             [](RandomUser& u) -> Build { return [&u] { return u.s_.coordinator->dropBoth(); }; }},
            {"confirm Drop Both", 1.0, kListenActionConfirmTournamentDrop,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->confirmTournamentDropBoth(); };
             }},
            {"cancel Drop Both", 1.0, kListenActionCancelTournamentDrop,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->cancelTournamentDropBoth(); };
             }},
            {"dismiss completion", 1.0, kListenActionDismissTournamentCompletion,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->dismissTournamentCompletion(); };
             }},
            {"start Baseline Match", 2.0, kListenActionStartBaselineMatch,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->startBaselineMatch(); };
             }},
            {"continue Baseline Match", 1.0, kListenActionContinueBaselineMatch,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->continueBaselineMatch(); };
             }},
            {"dismiss conclusion", 1.0, kListenActionDismissBaselineConclusion,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->dismissBaselineMatchConclusion(); };
             }},
            {"tick of any length", 1.0, 0,
             [](RandomUser& u) -> Build {
                 const double elapsed = u.anyElapsed();
                 return [&u, elapsed] {
                     // The transport moves only by a finite, positive time, while the coordinator
                     // is given the drawn value as it is, -1.0 and NaN included.
                     if (std::isfinite(elapsed) && elapsed > 0.0) {
                         u.s_.host.advanceTransport(elapsed);
                     }
                     return u.s_.coordinator->advanceMatchTransition(elapsed);
                 };
             }},
            {"tick", 12.0, 0, [](RandomUser& u) -> Build { return [&u] { return u.s_.tick(); }; }},
            {"enter preview", 2.0, kListenActionPreviewDecisionCandidate,
             [](RandomUser& u) -> Build {
                 // Covers the enumerator values 0 to 2, whether or not that choice can be
                 // previewed at the moment.
                 const auto choice = static_cast<ListenRunPreviewChoice>(u.below(3));
                 return [&u, choice] { return u.s_.coordinator->enterPreview(choice); };
             }},
            {"restore preview", 1.0, kListenActionRestorePreview,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->restorePreview(); };
             }},
            {"promote preview edits", 1.0, 0,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->promoteExternallyEditedPreviewTargets(); };
             }},
            {"apply preview", 1.0, kListenActionKeepPreview,
             [](RandomUser& u) -> Build {
                 // Drawn while building, so the answer is settled before the command runs. Half of
                 // the applies come unconfirmed and can be refused where confirmation is needed.
                 const bool confirmed = u.chance(0.5);
                 return
                     [&u, confirmed] { return u.s_.coordinator->applyPreviewCandidate(confirmed); };
             }},
            {"apply winner", 2.0, kListenActionApplyWinner,
             [](RandomUser& u) -> Build {
                 // Two separate draws, so all four combinations of confirmation and level come up.
                 const bool confirmed = u.chance(0.5);
                 const bool level = u.chance(0.5);
                 return [&u, confirmed, level] {
                     return u.s_.coordinator->applyWinner(confirmed, level);
                 };
             }},
            {"Keep Before", 1.0, kListenActionKeepBefore,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->keepBeforeAndEndRun(); };
             }},
            {"cancel", 0.5, kListenActionCancelRun,
             [](RandomUser& u) -> Build { return [&u] { return u.s_.coordinator->cancelRun(); }; }},
            {"Recover Output", 1.0, kListenActionRecoverOutput,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->recoverOutput(); };
             }},
            {"stop audition", 0.5, kListenActionStopAudition,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->stopAudition(); };
             }},
            {"retry muted", 0.5, kListenActionUnmuteAndRetry,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->retryMutedAudition(); };
             }},
            {"audition level", 1.0, kListenActionAuditionLevel,
             [](RandomUser& u) -> Build {
                 const bool final = u.chance(0.5);
                 const double level = u.anyLevel();
                 return [&u, final, level] {
                     return u.s_.coordinator->setAuditionLevel(final, level);
                 };
             }},
            {"save render", 0.5, kListenActionSaveRender,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->saveCurrentAuditionRender(); };
             }},
            {"hide or unhide a target", 0.5, 0,
             [](RandomUser& u) -> Build {
                 // The rows are read ahead of the command, as the panel does, so a fault in this
                 // step can make them out of date by the time they are used.
                 const AdjustTargetList rows = u.panelRows();
                 const std::size_t row = u.below(4);
                 // The row is drawn from 0 to 3 whatever the list holds; with three rows, row 3
                 // does not exist and the step does nothing.
                 if (row >= rows.targets.size()) {
                     return noCommand;
                 }
                 ListenRunTargetVisibilityCommand command =
                     u.s_.visibilityCommand(rows, row, u.chance(0.7));
                 return [&u, command] {
                     return u.s_.coordinator->changeTargetVisibility(command).result;
                 };
             }},
            {"close decision", 0.3, 0,
             [](RandomUser& u) -> Build {
                 // Any of the values 0 to 3, drawn without regard to whether the run is in a state
                 // that would ask for a decision.
                 const auto decision = static_cast<ListenRunCloseDecision>(u.below(4));
                 const bool confirmed = u.chance(0.5);
                 return [&u, decision, confirmed] {
                     return u.s_.coordinator->handleCloseDecision(decision, confirmed);
                 };
             }},
            {"focus decision", 0.3, 0,
             [](RandomUser& u) -> Build {
                 const auto decision = static_cast<ListenRunFocusDecision>(u.below(4));
                 const bool confirmed = u.chance(0.5);
                 return [&u, decision, confirmed] {
                     return u.s_.coordinator->handleFocusDecision(decision, confirmed);
                 };
             }},
            {"extend the first pass", 1.0, kListenActionExtendIteration,
             [](RandomUser& u) -> Build {
                 // As with a preparation, the command needs the source project's targets, so
                 // nothing is sent from another tab.
                 if (u.s_.host.activeProject().identity != PreparedRunScene::kSourceProject) {
                     return noCommand;
                 }
                 const std::optional<ListenRunPreparationCommand> command = u.panelPreparation(2);
                 if (!command) {
                     return noCommand;
                 }
                 return [&u, command] {
                     return u.s_.coordinator->extendUnfinishedIteration(*command);
                 };
             }},
            {"park the preview for a preparation", 0.5, 0,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->suspendPreviewForPreparation(); };
             }},
            {"bring the parked preview back", 0.5, 0,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->restoreSuspendedPreview(); };
             }},
            {"restore one previewed target", 0.5, 0,
             [](RandomUser& u) -> Build {
                 // One of the first four targets, previewed or not; a target outside the preview
                 // must be handled as well.
                 const std::string id = u.s_.id(u.below(4));
                 return [&u, id] { return u.s_.coordinator->restorePreviewTargets({id}); };
             }},
            {"toggle Norm Gain", 0.3, 0,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->toggleNormGainEnabled(); };
             }},
            {"project reloaded", 0.2, 0,
             [](RandomUser& u) -> Build {
                 // Both forms of the notification come up, with and without a restoration awaited
                 // by the panel.
                 const bool awaiting = u.chance(0.5);
                 return
                     [&u, awaiting] { return u.s_.coordinator->projectLifecycleChange(awaiting); };
             }},
            {"project undo", 0.2, 0,
             [](RandomUser& u) -> Build {
                 const bool restoring = u.chance(0.5);
                 return [&u, restoring] {
                     return u.s_.coordinator->projectUndoNotification(restoring);
                 };
             }},
            {"project about to change", 0.2, 0,
             [](RandomUser& u) -> Build {
                 return [&u] { return u.s_.coordinator->prepareForProjectChange(); };
             }},
            {"user presses play or stop", 1.0, 0,
             [](RandomUser& u) -> Build {
                 return [&u] {
                     // Changes the host's transport past the coordinator, which has to notice it
                     // on a later command. Starting puts the position at the window start and
                     // loops over the window, so that playback stays within it.
                     if (u.s_.host.transport.playing) {
                         u.s_.host.transport.playing = false;
                     } else {
                         u.s_.host.transport = {
                             .readable = true,
                             .playing = true,
                             .position = u.s_.window.start,
                             .loopRange = ListenTimeRange{u.s_.window.start, u.s_.window.end},
                             .repeat = true};
                     }
                     return noCommand();
                 };
             }},
            {"user switches tab", 0.5, 0,
             [](RandomUser& u) -> Build {
                 return [&u] {
                     u.switchTab();
                     return noCommand();
                 };
             }},
            {"snapshot", 1.0, 0,
             [](RandomUser& u) -> Build {
                 return [&u] {
                     // Both results are dropped. The step is there because reading the state at
                     // any moment must not move the project or disturb the run.
                     u.s_.coordinator->snapshot(u.chance(0.5));
                     u.s_.coordinator->visualAuditionPresentation(true);
                     return noCommand();
                 };
             }},
        };
        return table;
    }

    // Held by reference, so the scene has to outlive the user; the test declares it first.
    PreparedRunScene& s_;
    std::mt19937 random_;
    CandidateAppliedGainRequest levelTarget_;
    // Asked by the switch and generation hooks when they go off; one reached while this is false
    // does nothing.
    bool armed_ = false;
};

// The parameter is the shard number, from which the test works out its seeds.
class ListenRunCoordinatorRandomWalk : public testing::TestWithParam<std::uint32_t> {};

// Whatever a user presses in whatever order, and wherever the host gives way: no command leaves
// an undo block open or writes into the other project, no run ends with the source project's
// values moved, and once back in the source project with the offered recoveries taken, the
// project holds what it held before, or the last result reported kept, with nothing of the run
// left behind.
TEST_P(ListenRunCoordinatorRandomWalk, EndsWithTheProjectAsBeforeOrAsLastKept) {
    const std::uint32_t walks = walksPerShard();
    std::int32_t votes = 0;
    std::int32_t unheard = 0;
    std::int32_t mismatches = 0;
    // The heard-side figures of the shard, for a run by hand.
    const auto report = [&] {
        if (std::getenv("TONVIK_WALKS_PER_SHARD")) {
            std::printf("shard %u: %u walks, %d votes recorded (%d with no one side heard), %d "
                        "heard-side mismatches\n",
                        GetParam(), walks, votes, unheard, mismatches);
        }
    };
    for (std::uint32_t walk = 0; walk < walks; ++walk) {
        // Shard 3 with 12 walks covers seeds 36 to 47, so the shards do not overlap. Another
        // number of walks moves a seed to another shard, but the seed alone still fixes its draws.
        const std::uint32_t seed = GetParam() * walks + walk;
        PreparedRunScene scene;
        scene.host.addTwinProject(kOther, "Other");
        // Recorded before the first step. No command may write here, so the comparison stays the
        // same for the whole walk, even after an apply.
        const fake::FakeHostAdapter::ProjectValues other = scene.host.projectValues(kOther);
        RandomUser user(scene, seed);
        // Sets the first values to end with. Without it the record would be empty and the first
        // idle check would fail.
        user.keepSourceProject();
        std::vector<std::string> steps;
        bool idleWithValuesMoved = false;
        for (std::int32_t n = 0; n < kSteps; ++n) {
            steps.push_back(user.step());
            // Stopping at once leaves the offending command as the last line of the trail.
            if (scene.host.openUndoBlocks() != 0 || scene.host.projectValues(kOther) != other) {
                break;
            }
            // With no run left, nothing may be left of one in the project either.
            if (scene.host.activeProject().identity == PreparedRunScene::kSourceProject &&
                scene.snapshot().phase == ListenRunPhase::idle &&
                !scene.snapshot().preview.liveApplyActive &&
                (scene.projectValues() != user.keptValues || scene.stageGain() != user.keptStage)) {
                // Kept in a flag, because the recoveries taken below could put the values back and
                // hide that the run had ended with them moved.
                idleWithValuesMoved = true;
                break;
            }
        }
        // Has to come before the final checks, which assume the source project is active and the
        // offered recoveries are done.
        user.finish();
        std::string trail;
        for (const std::string& step : steps) {
            trail += "\n  " + step;
        }
        // Adds the seed and each step to any failure below, which is what is needed to follow the
        // walk again.
        SCOPED_TRACE("seed " + std::to_string(seed) + trail);
        EXPECT_FALSE(idleWithValuesMoved) << "the run ended with the source project's values moved";
        for (const std::string& mismatch : user.heardMismatches) {
            ADD_FAILURE() << mismatch;
        }
        votes += user.votesRecorded;
        unheard += user.votesUnheard;
        mismatches += static_cast<std::int32_t>(user.heardMismatches.size());
        EXPECT_EQ(scene.host.openUndoBlocks(), 0);
        EXPECT_EQ(scene.host.projectValues(kOther), other);
        EXPECT_EQ(scene.projectValues(), user.keptValues);
        EXPECT_EQ(scene.stageGain(), user.keptStage);
        // Four places can hold remains of a run: the routing, the winner and candidate rollbacks
        // at the host, and the pending rollback in the coordinator. Matching values alone would
        // not show these.
        EXPECT_FALSE(scene.host.audition.routingHandoffActive);
        EXPECT_TRUE(scene.host.winner.rollbacks.empty());
        EXPECT_TRUE(scene.host.media.candidateRollbacks.empty());
        EXPECT_FALSE(scene.access().winnerApply().pendingRollback());
        EXPECT_EQ(scene.snapshot().phase, ListenRunPhase::idle);
        // The shard ends at its first failing walk, so the output holds one trail. The figures are
        // still reported, as the return skips the call at the end.
        if (HasFailure()) {
            report();
            return;
        }
    }
    report();
}

// Range leaves out its end, so the shards are 0 to 7, and each can be run or filtered on its own.
INSTANTIATE_TEST_SUITE_P(Seeds, ListenRunCoordinatorRandomWalk, testing::Range(0u, kShards));

} // namespace
} // namespace tonvik
