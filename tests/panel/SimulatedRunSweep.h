#pragma once

// A run command swept over the simulated REAPER: once calm, then once for each sampled REAPER
// call of it with the ground moving right after that call (or that call failing). Judged once
// the user is back: the panel free for new work, no undo block open, the rows the stored list,
// no false answer while the owning tab holds a change meant to stand, and what the run held
// back given back once the run ends; no write into the copy tab or a plug-in put in, and no
// closed tab or deleted track handed to REAPER, after a call inside which REAPER could move
// them; no false answer without a text.

#include "tests/panel/ReaperPanelSweep.h"
#include "tests/panel/SimulatedRunPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tonvik::fixture {

struct SweptRunCommand {
    const char* name;
    std::function<bool(SimulatedRunPanel&)> arrange; // calm, before the command
    std::function<bool(SimulatedRunPanel&)> run;
    // The change the command makes is meant to stand (a winner), or every value it moves comes
    // back (a preparation's candidates).
    bool changeStands = true;
};

struct RunSweepTally {
    int moves = 0;
    int answeredTrue = 0;
    int falseOverChange = 0; // false answered, the owning tab holds the command's change
    int leftMoved = 0;       // a value moved and held back is still moved once the run ends
    int silentFalse = 0;     // false answered without a word of why
    int foreignWrites = 0;   // the copy tab or the plug-in put in was written
    int closedTabUses = 0;
    int blockedForGood = 0;
    int undoBlocksOpen = 0;
    int rowsDisagree = 0;
};

inline constexpr SweepMove kRunSweepMoves[] = {
    SweepMove::switchToCopy,     SweepMove::closeOwning,  SweepMove::raiseGeneration,
    SweepMove::failCall,         SweepMove::trackDeleted, SweepMove::fxDeleted,
    SweepMove::fxOrderSwapped,   SweepMove::reaperUndo,   SweepMove::reloaded,
    SweepMove::sampleRateChanged};

inline std::string runSweepMoveName(const ::testing::TestParamInfo<SweepMove>& info) {
    std::string name = sweepMoveName(info.param);
    std::erase_if(name, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; });
    return name;
}

inline bool sweepGroundMove(SweepMove move) {
    return std::find(std::begin(kGroundMoves), std::end(kGroundMoves), move) !=
           std::end(kGroundMoves);
}

// The value of the plug-in the order swap put before the target's, if it is there.
inline std::optional<double> swappedInValue(const SimulatedReaperPanel& s) {
    for (const MediaTrack* track : s.owning->tracks) {
        for (const standin::Fx& fx : track->fx) {
            if (fx.name == "Comp") {
                return fx.parameters.at(0).value;
            }
        }
    }
    return std::nullopt;
}

// The controls of the scene's own two tracks: a run adds audition tracks of its own.
inline std::vector<double> sceneTrackValues(const SimulatedReaperPanel& s) {
    std::vector<double> all;
    for (const MediaTrack* track : {s.vocals, s.guitar}) {
        all.push_back(track->info.at("D_VOL"));
        for (const standin::Fx& fx : track->fx) {
            for (const standin::Parameter& parameter : fx.parameters) {
                all.push_back(parameter.value);
            }
        }
    }
    return all;
}

// What a move needs in place before the command, in the calm run alike: REAPER's undo steps back
// over an undo point that carries the stored texts, as the extension's undo chunk does.
inline void prepareForSweepMove(SimulatedRunPanel& s, SweepMove move) {
    if (move == SweepMove::reaperUndo) {
        s.reaper.undoExtStateFlags = kUndoAll;
        s.reaper.makeUndoState(s.owning, "Before the command", kUndoAll);
    }
}

inline void judgeRunCommand(const SweptRunCommand& command, SweepMove move, int nth,
                            const std::string& call, RunSweepTally& tally) {
    SimulatedRunPanel s;
    ReaperProbePanel& panel = s.openOnManualClock();
    if (!command.arrange(s)) {
        ADD_FAILURE() << "the scene does not arrange";
        return;
    }
    prepareForSweepMove(s, move);
    const std::vector<double> owningBefore = sceneTrackValues(s);
    const std::vector<double> copyBefore = SimulatedReaperPanel::values(s.copy);
    const standin::ExtStateMap copyTexts = s.copy->extState;
    s.reaper.clearCallLog();
    armSweepMove(s, move, nth);
    const bool answered = command.run(s);
    s.reaper.clearCallFaults();
    const bool closed = s.owning->closed;
    const std::string where =
        std::string(sweepMoveName(move)) + " after call " + std::to_string(nth) + " " + call;
    if (!sweptLikeCalm(s, nth, call)) {
        ADD_FAILURE() << where << ": the run strayed from the calm one before the move";
        return;
    }
    ++tally.moves;
    tally.answeredTrue += answered ? 1 : 0;
    const bool told = !s.snapshot().statusText.empty() || !panel.activeSafetyStatus().empty() ||
                      !panel.searchSetupEditStatus().empty();
    if (!answered && !told) {
        ++tally.silentFalse;
        ADD_FAILURE() << where << ": false without a text (" << s.snapshot().statusText << ")";
    }
    // A winner cut before it was whole rolls back, and says it waits for its source project.
    const bool rollbackPending =
        s.snapshot().recoveryKind == ListenRunRecoveryKind::winnerRollbackPending;
    const bool moved = !closed && !sweepGroundMove(move) && sceneTrackValues(s) != owningBefore;
    if (command.changeStands && !answered && moved && !rollbackPending) {
        ++tally.falseOverChange;
        ADD_FAILURE() << where << ": false while the tab holds the change ("
                      << s.snapshot().statusText << ")";
    }
    comeBackAfterSweepMove(s, closed);
    // What the run holds back comes back once the user ends the run in the owning tab.
    if (!answered && moved && (!command.changeStands || rollbackPending)) {
        (void)panel.endListenRun();
        if (sceneTrackValues(s) != owningBefore) {
            ++tally.leftMoved;
            ADD_FAILURE() << where << ": moved after the run ended (" << s.snapshot().statusText
                          << ")";
        }
    }
    // Inside a pure read REAPER runs no one else's code, so what it answered there (a track, an
    // FX's GUID) stands until the next call; a move placed there is counted, not judged.
    const bool reaperCouldMove = sweepMovePlaceable(move, call);
    if (SimulatedReaperPanel::values(s.copy) != copyBefore || s.copy->extState != copyTexts ||
        swappedInValue(s).value_or(kSwappedInValue) != kSwappedInValue) {
        ++tally.foreignWrites;
        if (reaperCouldMove) {
            ADD_FAILURE() << where << ": the copy tab or the plug-in put in was written";
        }
    }
    if (s.reaper.closedProjectUses() != 0 || s.reaper.deletedTrackUses() != 0) {
        ++tally.closedTabUses;
        if (reaperCouldMove) {
            ADD_FAILURE() << where << ": a closed tab or deleted track reached REAPER";
        }
    }
    // REAPER tells no one whether an end of a block took: one that failed leaves it open.
    const bool endFailed = move == SweepMove::failCall && call == "Undo_EndBlock2";
    if (!endFailed && openUndoBlocks(s) != 0) {
        ++tally.undoBlocksOpen;
        ADD_FAILURE() << where << ": an undo block stays open";
    }
    if (panel.projectSwitchBlocked() || !panel.requireNewWork()) {
        ++tally.blockedForGood;
        ADD_FAILURE() << where << ": still blocked (" << s.snapshot().statusText << ")";
        return;
    }
    if (!rowsAreTheStoredList(s)) {
        ++tally.rowsDisagree;
        ADD_FAILURE() << where << ": rows disagree";
    }
}

// The target's track or plug-in deleted right after the command's first write of a value: the
// value went with it, so nothing is left to give back, the run ends and the panel takes new
// work.
inline void expectDeletedTargetLetGo(const SweptRunCommand& command) {
    for (const SweepMove move : {SweepMove::trackDeleted, SweepMove::fxDeleted}) {
        SCOPED_TRACE(sweepMoveName(move));
        SimulatedRunPanel s;
        ReaperProbePanel& panel = s.openOnManualClock();
        ASSERT_TRUE(command.arrange(s));
        s.reaper.afterCall(
            "TrackFX_SetParamNormalized", 1,
            [&s, move, saved = s.reaper.saveProject(s.owning)] { moveGround(s, move, saved); });
        EXPECT_FALSE(command.run(s));
        s.reaper.clearCallFaults();
        EXPECT_FALSE(s.snapshot().statusText.empty());
        comeBackAfterSweepMove(s, false);
        EXPECT_TRUE(panel.endListenRun()) << s.snapshot().statusText;
        EXPECT_TRUE(panel.requireNewWork()) << s.snapshot().statusText;
        EXPECT_EQ(openUndoBlocks(s), 0);
    }
}

// One shard: every stride-th call of the calm run, from the offset on, with one kind of move.
inline void sweepRunCommand(const SweptRunCommand& command, SweepMove move, std::size_t stride) {
    std::vector<std::string> log;
    {
        SimulatedRunPanel calm;
        calm.openOnManualClock();
        ASSERT_TRUE(command.arrange(calm));
        prepareForSweepMove(calm, move);
        calm.reaper.clearCallLog();
        ASSERT_TRUE(command.run(calm)) << calm.snapshot().statusText;
        log = calm.reaper.callLog();
    }
    RunSweepTally tally;
    for (std::size_t nth = 1; nth <= log.size(); nth += stride) {
        // The ground within the tab moves after any call: what REAPER handed out before stays
        // valid while its track or FX lives.
        if (sweepGroundMove(move) || sweepMovePlaceable(move, log[nth - 1])) {
            judgeRunCommand(command, move, static_cast<int>(nth), log[nth - 1], tally);
        }
    }
    std::printf("| %s | %s | %zu calls | %d | %d | %d | %d | %d | %d | %d | %d | %d | %d |\n",
                command.name, sweepMoveName(move), log.size(), tally.moves, tally.answeredTrue,
                tally.falseOverChange, tally.leftMoved, tally.silentFalse, tally.foreignWrites,
                tally.closedTabUses, tally.blockedForGood, tally.undoBlocksOpen,
                tally.rowsDisagree);
}

} // namespace tonvik::fixture
