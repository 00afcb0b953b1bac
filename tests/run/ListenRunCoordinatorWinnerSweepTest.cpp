/*
 * Runs the two commands that end a listen run, applying the winner and keeping Before, against the
 * faults swept for them. Each table entry pairs an arrangement with a command; the fixture expands
 * the entries into single faults, and every one of those becomes a parameterized test that
 * arranges a scene of its own kind and checks what is left in the project.
 */
#include "run/ListenRunCoordinator.h"

#include "tests/run/RunCommandFaultSweep.h"
#include "tests/run/WinnerFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::kWinnerGain;
using fixture::reportsWinnerApplied;
using fixture::WinnerScene;

// A Level Target, so that the winner carries its exact gain.
struct LevelTargetScene : WinnerScene {
    LevelTargetScene() : WinnerScene(fixture::withLevelTarget) {}
};
using EndingCommand = fixture::SweptRunCommand<LevelTargetScene>;

// In audition with the winner (or Before) selected in the Baseline Match.
void arrangeSelection(WinnerScene& scene, bool candidate) {
    // The selection is made first and the audition begun last, so the command starts with the
    // output still handed over and has it to give back.
    scene.selectInBaselineMatch(candidate);
    scene.beginAudition();
}

// Only the apply names a success check, expected values and an expected gain, as Keep Before
// writes no winner.
const std::vector<EndingCommand> kEndingCommands = {
    {"Apply Winner at the audition level", [](WinnerScene& s) { arrangeSelection(s, true); },
     [](WinnerScene& s) { return s.coordinator->applyWinner(false, true); }, reportsWinnerApplied,
     [](WinnerScene& s) { return s.winnerProjectValues(); },
     [](WinnerScene&) { return kWinnerGain; }},
    {"Keep Before", [](WinnerScene& s) { arrangeSelection(s, false); },
     [](WinnerScene& s) { return s.coordinator->keepBeforeAndEndRun(); }},
};

class ListenRunCoordinatorWinnerSweep
    : public testing::TestWithParam<fixture::SweptFault<LevelTargetScene>> {};

TEST_P(ListenRunCoordinatorWinnerSweep,
       AFaultAfterAnyHostCallLeavesBeforeOrTheWholeReportedWinner) {
    fixture::sweepFault(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Endings, ListenRunCoordinatorWinnerSweep,
                         testing::ValuesIn(fixture::sweptFaults(kEndingCommands)),
                         [](const auto& info) { return fixture::sweptFaultTestName(info.param); });

} // namespace
} // namespace tonvik
