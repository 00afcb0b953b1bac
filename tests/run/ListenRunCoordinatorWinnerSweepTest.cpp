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
using EndingCommand = fixture::SweptRunCommand<WinnerScene>;

// In audition with a Level Target, so that the winner carries its exact gain, and the winner
// (or Before) selected in the Baseline Match.
void arrangeSelection(WinnerScene& scene, bool candidate) {
    scene.access().auditionLevel() = {CandidateAppliedGainMode::lufsIExact, -14.0, std::nullopt,
                                      std::nullopt, std::nullopt};
    scene.selectInBaselineMatch(candidate);
    scene.beginAudition();
}

const std::vector<EndingCommand> kEndingCommands = {
    {"Apply Winner at the audition level", [](WinnerScene& s) { arrangeSelection(s, true); },
     [](WinnerScene& s) { return s.coordinator->applyWinner(false, true); }, reportsWinnerApplied,
     [](WinnerScene& s) { return s.winnerProjectValues(); },
     [](WinnerScene&) { return kWinnerGain; }},
    {"Keep Before", [](WinnerScene& s) { arrangeSelection(s, false); },
     [](WinnerScene& s) { return s.coordinator->keepBeforeAndEndRun(); }},
};

class ListenRunCoordinatorWinnerSweep
    : public testing::TestWithParam<fixture::SweptFault<WinnerScene>> {};

TEST_P(ListenRunCoordinatorWinnerSweep,
       AFaultAfterAnyHostCallLeavesBeforeOrTheWholeReportedWinner) {
    fixture::sweepFault(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Endings, ListenRunCoordinatorWinnerSweep,
                         testing::ValuesIn(fixture::sweptFaults(kEndingCommands)),
                         [](const auto& info) { return fixture::sweptFaultTestName(info.param); });

} // namespace
} // namespace tonvik
