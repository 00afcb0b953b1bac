/*
 * Feeds a table of coordinator commands to a shared fault sweep as one parameterized test. A row
 * pairs a setup, which brings a scene to the state the command starts from, with the command
 * itself; the two share state only through that scene. Setup steps checked with require throw when
 * refused, so a broken arrangement is not mistaken for the outcome of the swept command.
 */
#include "run/ListenRunCoordinator.h"

#include "tests/run/ListenRunPreparationFixtures.h"
#include "tests/run/RunCommandFaultSweep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik {
namespace {

// A prepared-run scene that holds the preparation command the panel has built: the command
// reads the project, so it is built before the fault is armed.
struct CommandSweepScene : fixture::PreparedRunScene {
    // Filled by the setup of the "prepare" row and read by its command; the other rows leave it
    // default-constructed.
    ListenRunPreparationCommand preparation;
};

using PreparedRunScene = CommandSweepScene;
using RunCommand = fixture::SweptRunCommand<PreparedRunScene>;
using Status = ListenRunCommandStatus;

// At the fixtures' panel tick of 1/30 second, a fade this long spans about six ticks, far below
// the 100 that ticked allows.
constexpr double kFadeSeconds = 0.2;

// The command's result, or the first tick after it that is not applied: the fades it started
// are played through as the panel ticks them.
ListenRunCommandResult ticked(PreparedRunScene& s, ListenRunCommandResult result) {
    // The bound ends the loop even if a fault leaves the transition stuck; the command's own
    // result is then returned. A command that starts no transition is not ticked at all.
    for (std::int32_t n = 0; n < 100 && s.coordinator->matchTransitionInProgress(); ++n) {
        const ListenRunCommandResult tick = s.tick();
        // A fault can surface in a fade's tick after the command itself was applied, so the first
        // such result is the one reported and no later tick runs over it.
        if (tick.status != Status::applied) {
            return tick;
        }
    }
    return result;
}

void hearAudition(PreparedRunScene& s) {
    s.playAudition(kFadeSeconds);
}

// The heard candidate live in the project, the output handed back.
void previewHeardSide(PreparedRunScene& s) {
    hearAudition(s);
    fixture::require(s.coordinator->enterPreview(ListenRunPreviewChoice::heardSide).status ==
                         Status::applied,
                     "the preview is refused");
}

// The sole contender's Baseline Match, heard through the coordinator.
void startSoleContendersMatch(PreparedRunScene& s) {
    // Side A wins the first match and the second is dropped, which leaves one contender for the
    // Baseline Match.
    hearAudition(s);
    s.voteForSide(0);
    fixture::require(s.coordinator->dropBoth().status == Status::applied, "Drop Both is refused");
    // The coordinator's command only begins the transition, so it is played through here before
    // the swept command runs.
    s.tickThrough();
}

const std::vector<RunCommand> kRunCommands = {
    {"prepare", [](PreparedRunScene& s) { s.preparation = s.preparationCommand(); },
     [](PreparedRunScene& s) { return s.coordinator->prepareCandidates(s.preparation); }},
    {"resume", [](PreparedRunScene& s) { s.prepare(); },
     [](PreparedRunScene& s) { return s.coordinator->resumeAudition(); }},
    {"switch", hearAudition, [](PreparedRunScene& s) { return s.coordinator->switchCandidate(); }},
    {"vote with its ticks", hearAudition,
     [](PreparedRunScene& s) { return ticked(s, s.coordinator->voteCurrentCandidate(nullptr)); }},
    {"Drop Both", hearAudition,
     [](PreparedRunScene& s) { return ticked(s, s.coordinator->dropBoth()); }},
    {"start the Baseline Match", startSoleContendersMatch,
     [](PreparedRunScene& s) { return s.coordinator->startBaselineMatch(); }},
    {"continue the Baseline Match",
     [](PreparedRunScene& s) {
         startSoleContendersMatch(s);
         s.coordinator->startBaselineMatch();
         s.coordinator->voteCurrentCandidate(nullptr);
     },
     [](PreparedRunScene& s) { return s.coordinator->continueBaselineMatch(); }},
    {"enter a preview", hearAudition,
     [](PreparedRunScene& s) {
         return s.coordinator->enterPreview(ListenRunPreviewChoice::heardSide);
     }},
    {"apply a preview", previewHeardSide,
     [](PreparedRunScene& s) { return s.coordinator->applyPreviewCandidate(false); },
     fixture::reportsPreviewApplied, [](PreparedRunScene& s) { return s.projectValues(); },
     [](PreparedRunScene& s) { return s.stageGain(); }},
    {"cancel", hearAudition, [](PreparedRunScene& s) { return s.coordinator->cancelRun(); }},
    {"Recover Output", hearAudition,
     [](PreparedRunScene& s) { return s.coordinator->recoverOutput(); }},
    {"hide a heard target", hearAudition,
     [](PreparedRunScene& s) {
         return s.coordinator->changeTargetVisibility(s.visibilityCommand(0)).result;
     }},
    {"toggle Norm Gain", [](PreparedRunScene&) {},
     [](PreparedRunScene& s) { return s.coordinator->toggleNormGainEnabled(); }},
};

class ListenRunCoordinatorCommandSweep
    : public testing::TestWithParam<fixture::SweptFault<PreparedRunScene>> {};

TEST_P(ListenRunCoordinatorCommandSweep, AFaultAfterAnyHostCallLeavesTheProjectAsBeforeTheRun) {
    fixture::sweepFault(GetParam());
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so labels with
// spaces such as "Drop Both" cannot serve as they are.
INSTANTIATE_TEST_SUITE_P(Commands, ListenRunCoordinatorCommandSweep,
                         testing::ValuesIn(fixture::sweptFaults(kRunCommands)),
                         [](const auto& info) { return fixture::sweptFaultTestName(info.param); });

} // namespace
} // namespace tonvik
