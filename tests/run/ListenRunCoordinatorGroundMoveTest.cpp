#include "tests/run/ListenRunGroundMoveSweep.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;

using Command = fixture::SweptCommand;

void sweep(const fixture::SweepArrangement& arrange) {
    fixture::sweepGroundMoves(arrange);
}

TEST(ListenRunCoordinatorGroundMove, Preparation) {
    sweep([](PreparedRunScene& s) -> Command {
        return [&s, command = s.preparationCommand()] {
            return s.coordinator->prepareCandidates(command);
        };
    });
}

TEST(ListenRunCoordinatorGroundMove, CancelWithOutputAndPreview) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepareCommitted();
        s.beginAudition();
        s.enterLivePreview();
        return [&s] { return s.coordinator->cancelRun(); };
    });
}

TEST(ListenRunCoordinatorGroundMove, Resume) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepareCommitted();
        return [&s] { return s.coordinator->resumeAudition(); };
    });
}

TEST(ListenRunCoordinatorGroundMove, Stop) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepareCommitted();
        s.beginAudition();
        return [&s] { return s.coordinator->stopAudition(); };
    });
}

TEST(ListenRunCoordinatorGroundMove, RecoverOutput) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepareCommitted();
        s.beginAudition();
        return [&s] { return s.coordinator->recoverOutput(); };
    });
}

TEST(ListenRunCoordinatorGroundMove, Extension) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepareCommitted();
        return [&s, command = s.preparationCommand(2)] {
            return s.coordinator->extendUnfinishedIteration(command);
        };
    });
}

TEST(ListenRunCoordinatorGroundMove, AuditionLevelAndSaveRender) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepareCommitted();
        s.beginAudition();
        return [&s] { return s.coordinator->setAuditionLevel(true, -21.0); };
    });
    sweep([](PreparedRunScene& s) -> Command {
        s.host.settings.matchFadeDurationSeconds = 0.0;
        s.prepareCommitted();
        fixture::require(s.coordinator->resumeAudition().status == ListenRunCommandStatus::applied,
                         "the audition does not resume");
        return [&s] { return s.coordinator->saveCurrentAuditionRender(); };
    });
}

} // namespace
} // namespace tonvik
