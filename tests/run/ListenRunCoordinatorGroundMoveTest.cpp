/*
 * Hands coordinator commands to fixture::sweepGroundMoves, one arrangement for each pairing of a
 * command and a starting state. An arrangement brings a PreparedRunScene to that state and returns
 * a closure that runs only the command, which keeps the setup steps out of what is swept. The
 * closures hold the scene by reference, so none may outlive the scene it was made from. The tests
 * state no expectations on results themselves.
 */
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
        // The command is built during arranging and captured by value, so calling the closure runs
        // prepareCandidates alone.
        return [&s, command = s.preparationCommand()] {
            return s.coordinator->prepareCandidates(command);
        };
    });
}

TEST(ListenRunCoordinatorGroundMove, CancelWithOutputAndPreview) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepare();
        s.beginAudition();
        s.enterLivePreview();
        return [&s] { return s.coordinator->cancelRun(); };
    });
}

TEST(ListenRunCoordinatorGroundMove, Resume) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepare();
        return [&s] { return s.coordinator->resumeAudition(); };
    });
}

TEST(ListenRunCoordinatorGroundMove, Stop) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepare();
        s.beginAudition();
        return [&s] { return s.coordinator->stopAudition(); };
    });
}

TEST(ListenRunCoordinatorGroundMove, RecoverOutput) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepare();
        s.beginAudition();
        return [&s] { return s.coordinator->recoverOutput(); };
    });
}

TEST(ListenRunCoordinatorGroundMove, Extension) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepare();
        return [&s, command = s.preparationCommand(2)] {
            return s.coordinator->extendUnfinishedIteration(command);
        };
    });
}

TEST(ListenRunCoordinatorGroundMove, AuditionLevelAndSaveRender) {
    sweep([](PreparedRunScene& s) -> Command {
        s.prepare();
        s.beginAudition();
        return [&s] { return s.coordinator->setAuditionLevel(true, -21.0); };
    });
    sweep([](PreparedRunScene& s) -> Command {
        // Set before prepare(), so the zero fade is in place for both the preparation and the
        // resume.
        s.host.settings.matchFadeDurationSeconds = 0.0;
        s.prepare();
        fixture::require(s.coordinator->resumeAudition().status == ListenRunCommandStatus::applied,
                         "the audition does not resume");
        return [&s] { return s.coordinator->saveCurrentAuditionRender(); };
    });
}

// A vote and the ticks of its fades, as one command: the first answer that is not a success.
TEST(ListenRunCoordinatorGroundMove, VoteWithItsFades) {
    sweep([](PreparedRunScene& s) -> Command {
        s.playAudition(0.5);
        return [&s] {
            ListenRunCommandResult result = s.coordinator->voteCurrentCandidate(nullptr);
            // A tick is taken only while the last answer is applied and a transition is still
            // running, so a failing tick ends the loop and its result is the one returned. The
            // step of 0.25 is half the 0.5 fade, so the sweep also covers ticks in mid-fade.
            while (result.status == ListenRunCommandStatus::applied &&
                   s.coordinator->matchTransitionInProgress()) {
                result = s.tick(0.25);
            }
            return result;
        };
    });
}

TEST(ListenRunCoordinatorGroundMove, DecidingVoteAndBaselineMatch) {
    sweep([](PreparedRunScene& s) -> Command {
        s.playAudition(0.0);
        s.finishFirstPass();
        // Stops one vote short, so that the deciding vote is the swept command and not part of the
        // setup.
        while (!s.nextVoteDecidesTournament()) {
            s.voteForSide(s.run().currentSide());
        }
        return [&s] { return s.coordinator->voteCurrentCandidate(nullptr); };
    });
    sweep([](PreparedRunScene& s) -> Command {
        s.prepare();
        s.leaveSoleContender();
        return [&s] { return s.coordinator->startBaselineMatch(); };
    });
    // The same vote call as in the first sweep, but made from Live Preview.
    sweep([](PreparedRunScene& s) -> Command {
        s.prepare();
        s.enterLivePreview();
        return [&s] { return s.coordinator->voteCurrentCandidate(nullptr); };
    });
}

} // namespace
} // namespace tonvik
