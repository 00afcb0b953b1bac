// Each panel command that writes to the project, run over the REAPER side on the simulated
// REAPER: once calm, then once for each of its REAPER calls with the ground moving right after
// that call (a switch to the copy tab, the owning tab closed, a raised generation) or with that
// call failing; and once for each of its calls that change something with the ground moving
// within the owning tab (the target's track or plug-in deleted, a plug-in put before it,
// REAPER's undo, the tab reloaded, its rate forced). Judged by what the tabs hold: the owning
// tab as before the command unless it answered true, or a held restore with its message; the
// copy and any plug-in put in untouched; no pointer to a closed tab or deleted track used; and
// once the user is back, the panel free for new work with no undo block open, its rows the
// stored list and every held restore done.

#include "reaper/ReaperUndo.h"
#include "reaper/projectstate/ReaperProjectState.h"
#include "tests/panel/ReaperPanelSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

using fixture::SimulatedReaperPanel;
using Scene = SimulatedReaperPanel;

// The steps of a drag, each judged as it answers: a false step says why at that moment, even
// where a later step (the user's cancel) answers true and clears the status.
struct Steps {
    bool falseAnswered = false;
    bool silentFalse = false;
    bool groundMoves = false; // the tab's tracks and plug-ins are no longer those of before
};
Steps steps;

bool silent(ReaperProbePanel& panel, bool answered) {
    return !answered && panel.searchSetupEditStatus().empty() && panel.activeSafetyStatus().empty();
}

bool step(ReaperProbePanel& panel, bool answered) {
    steps.falseAnswered |= !answered;
    steps.silentFalse |= silent(panel, answered);
    return answered;
}

struct Command {
    const char* name;
    std::function<bool(Scene&)> run;
    std::function<void(Scene&)> prepare = [](Scene&) {}; // what the view did before, calm
};

std::vector<Command> commands() {
    return {
        {"centre move", [](Scene& s) { return s.panel->moveAdjustTargetCenter(0, 0.6); }},
        {"nudge", [](Scene& s) { return s.panel->nudgeTopAdjustTarget(0.05); }},
        {"current pill move",
         [](Scene& s) { return s.panel->moveAdjustTargetCurrentPill(1, 0.6); }},
        {"pill select", [](Scene& s) { return s.panel->selectAdjustTargetPill(1, "pill-2"); }},
        {"row pill select",
         [](Scene& s) { return s.panel->selectAdjustTargetRowPill(s.modeId(), "pill-3"); }},
        {"row pill add",
         [](Scene& s) { return s.panel->addAdjustTargetRowPill(s.modeId(), 0.9, 1.0); }},
        {"browser add",
         [](Scene& s) {
             return s.panel->setProjectTargetBrowserLeafChecked(s.guitarVolumeId(), true);
         },
         [](Scene& s) { s.panel->refreshProjectTargetBrowser(); }},
        {"range minimum",
         [](Scene& s) { return s.panel->setAdjustTargetContinuousMinimum(0, 0.2); }},
        {"search mode",
         [](Scene& s) {
             return s.panel->setAdjustTargetSearchMode(1, TargetSearchMode::continuous);
         }},
        {"pill weight",
         [](Scene& s) { return s.panel->setAdjustTargetPillWeight(1, "pill-2", 2.0); }},
        {"hide",
         [](Scene& s) { return s.panel->setAdjustTargetRowHidden(s.gainId(), true, true); }},
        {"clear", [](Scene& s) { return s.panel->clearAdjustTargets(true); }},
        {"participation",
         [](Scene& s) { return s.panel->setAdjustTargetRowParticipation(s.gainId(), false); }},
        {"range follows centre",
         [](Scene& s) { return s.panel->setAdjustRangeFollowsCenter(false); }},
        {"automation policy",
         [](Scene& s) {
             return s.panel->setAdjustTargetAutomationPolicy(
                 0, AutomationTargetPolicy::writeListenWindow);
         }},
        // Answers true when the touched control became a row, or the tick took in a change of
        // the project without a word of refusal. A tick that met a moving ground and saw
        // nothing leaves the touch to the next tick.
        {"capture tick with a touch",
         [](Scene& s) {
             s.reaper.touchParameter(s.guitar, 0, 0);
             const std::string touched = stableTargetId(s.fxParameter(s.guitar, 0));
             // A row of the panel, or stored in the owning tab for the panel to take in.
             const auto captured = [&] {
                 const std::vector<CapturedTarget>& rows = s.panel->adjustTargets().targets;
                 const auto stored =
                     s.owning->extState.find({kExtensionSection, kAdjustTargetsKey});
                 return std::any_of(
                            rows.begin(), rows.end(),
                            [&](const CapturedTarget& row) { return row.stableId == touched; }) ||
                        (!s.owning->closed && stored != s.owning->extState.end() &&
                         stored->second.find(touched) != std::string::npos);
             };
             bool shown = s.panel->tickTargetCaptureForAdjust();
             if (!shown && s.panel->searchSetupEditStatus().empty()) {
                 shown = s.panel->tickTargetCaptureForAdjust();
             }
             return captured() || (shown && s.panel->searchSetupEditStatus().empty());
         },
         [](Scene& s) {
             s.panel->setTouchedTargetCaptureEnabled(true);
             (void)s.panel->tickTargetCaptureForAdjust();
         }},
        {"range maximum",
         [](Scene& s) { return s.panel->setAdjustTargetContinuousMaximum(0, 0.8); }},
        {"pill add", [](Scene& s) { return s.panel->addAdjustTargetPill(1, 0.9, 1.0); }},
        {"pill remove", [](Scene& s) { return s.panel->removeAdjustTargetPill(1, "pill-2"); }},
        {"pills to a range",
         [](Scene& s) {
             return s.panel->setAdjustTargetSearchMode(0, TargetSearchMode::discrete);
         }},
        {"mode segment", [](Scene& s) { return s.panel->setSelectedModeSegment(1); }},
        // A drag as the view runs it: once begun, every move and the release (or the cancel)
        // reach the panel whatever the one before answered. A move cut on the way says so
        // itself; the drag is what its release answers.
        {"centre drag",
         [](Scene& s) {
             ReaperProbePanel& p = *s.panel;
             if (!step(p, p.beginAdjustTargetRowGesture(s.gainId(),
                                                        ContinuousTargetGesture::Center))) {
                 return false;
             }
             (void)step(p, p.updateAdjustTargetRowGesture(0.6));
             (void)step(p, p.updateAdjustTargetRowGesture(0.7));
             return step(p, p.completeAdjustTargetRowGesture());
         }},
        // A cancel answers true only when the tab is back as it was (where no track or plug-in
        // came or went under it).
        {"centre drag cancelled",
         [](Scene& s) {
             ReaperProbePanel& p = *s.panel;
             const std::vector<double> before = Scene::values(s.owning);
             if (!step(p, p.beginAdjustTargetRowGesture(s.gainId(),
                                                        ContinuousTargetGesture::Center))) {
                 return false;
             }
             const bool moved = step(p, p.updateAdjustTargetRowGesture(0.6));
             return step(p, p.cancelAdjustTargetRowGesture()) && moved &&
                    (steps.groundMoves || Scene::values(s.owning) == before);
         }},
        {"pill drag",
         [](Scene& s) {
             ReaperProbePanel& p = *s.panel;
             if (!step(p, p.beginAdjustTargetRowPillValueGesture(s.modeId(), "pill-2"))) {
                 return false;
             }
             (void)step(p, p.updateAdjustTargetRowPillValueGesture(0.6));
             return step(p, p.completeAdjustTargetRowPillValueGesture());
         }},
        {"pill drag cancelled",
         [](Scene& s) {
             ReaperProbePanel& p = *s.panel;
             const std::vector<double> before = Scene::values(s.owning);
             if (!step(p, p.beginAdjustTargetRowPillValueGesture(s.modeId(), "pill-2"))) {
                 return false;
             }
             const bool moved = step(p, p.updateAdjustTargetRowPillValueGesture(0.6));
             return step(p, p.cancelAdjustTargetRowGesture()) && moved &&
                    (steps.groundMoves || Scene::values(s.owning) == before);
         }},
        {"pill weight drag",
         [](Scene& s) {
             ReaperProbePanel& p = *s.panel;
             if (!step(p, p.beginAdjustTargetRowPillWeightGesture(s.modeId(), "pill-2"))) {
                 return false;
             }
             (void)step(p, p.updateAdjustTargetRowPillWeightGesture(0.6));
             return step(p, p.completeAdjustTargetRowPillWeightGesture());
         }},
    };
}

using Move = fixture::SweepMove;
using fixture::kSweepMoves;

const char* moveName(Move move) {
    return fixture::sweepMoveName(move);
}

// What the judge counts over one shard of a command's sweep.
struct Tally {
    int moves = 0;
    int answeredTrue = 0;
    int heldRestores = 0;
    int keptWithMessage = 0;         // false answered, the edit stored, a message of it
    int storedButSaysNot = 0;        // false answered "could not be saved", yet it was stored
    int movedWithoutHeldRestore = 0; // the owning tab's controls moved, nothing held or stored
    int copyWrites = 0;
    int blockedForGood = 0;
    int leftMovedAfterReturn = 0; // once back, the owning tab's controls are still moved
    int rowsDisagree = 0;         // once back, the panel's rows are not the stored list
    int closedTabUses = 0;        // pointers to the closed tab handed to REAPER
    int silentFalse = 0;          // false answered without a word of why
    int undoBlocksOpen = 0;       // once back, an undo block is still open in some tab

    Tally& operator+=(const Tally& o) {
        for (auto [mine, theirs] : {std::pair{&moves, o.moves},
                                    {&answeredTrue, o.answeredTrue},
                                    {&heldRestores, o.heldRestores},
                                    {&keptWithMessage, o.keptWithMessage},
                                    {&storedButSaysNot, o.storedButSaysNot},
                                    {&movedWithoutHeldRestore, o.movedWithoutHeldRestore},
                                    {&copyWrites, o.copyWrites},
                                    {&blockedForGood, o.blockedForGood},
                                    {&leftMovedAfterReturn, o.leftMovedAfterReturn},
                                    {&rowsDisagree, o.rowsDisagree},
                                    {&closedTabUses, o.closedTabUses},
                                    {&silentFalse, o.silentFalse},
                                    {&undoBlocksOpen, o.undoBlocksOpen}}) {
            *mine += theirs;
        }
        return *this;
    }
};

// The shards this process ran, summed by move and by command, printed once they are all done.
struct Totals {
    std::map<std::string, Tally> byMove;
    std::map<std::string, Tally> byCommand;
};
Totals totals;

class PrintTotals : public ::testing::Environment {
  public:
    void TearDown() override {
        for (const auto& [title, table] :
             {std::pair{"move", &totals.byMove}, {"command", &totals.byCommand}}) {
            if (table->empty()) {
                continue;
            }
            std::printf("| %s | moves | true | false over stored | wrong FX | stuck | undo open | "
                        "false, no text |\n",
                        title);
            for (const auto& [name, t] : *table) {
                std::printf("| %s | %d | %d | %d | %d | %d | %d | %d |\n", name.c_str(), t.moves,
                            t.answeredTrue, t.keptWithMessage + t.storedButSaysNot, t.copyWrites,
                            t.blockedForGood, t.undoBlocksOpen, t.silentFalse);
            }
        }
    }
};
[[maybe_unused]] ::testing::Environment* const printTotals =
    ::testing::AddGlobalTestEnvironment(new PrintTotals);

// A live edit's held value, or a drag's held restore, each with its message.
bool heldWithMessage(ReaperProbePanel& panel) {
    const std::string& status = panel.searchSetupEditStatus();
    return !panel.newWorkAvailable() && (status.find("could not restore") != std::string::npos ||
                                         status.find("did not restore") != std::string::npos ||
                                         status.find("before restoring") != std::string::npos);
}

bool says(ReaperProbePanel& panel, const char* text) {
    return panel.searchSetupEditStatus().find(text) != std::string::npos;
}

bool groundMove(Move move) {
    return std::find(std::begin(fixture::kGroundMoves), std::end(fixture::kGroundMoves), move) !=
           std::end(fixture::kGroundMoves);
}

// The value of the plug-in the order swap put before the target's, if it is there.
std::optional<double> swappedInValue(const Scene& s) {
    for (const MediaTrack* track : s.owning->tracks) {
        for (const standin::Fx& fx : track->fx) {
            if (fx.name == "Comp") {
                return fx.parameters.at(0).value;
            }
        }
    }
    return std::nullopt;
}

// What a move needs in place before the command, in the calm run alike: undo points that carry
// the stored texts, as the extension's undo chunk does.
void prepareForMove(Scene& s, Move move) {
    if (move == Move::reaperUndo) {
        s.reaper.undoExtStateFlags = kUndoAll;
        s.reaper.makeUndoState(s.owning, "Open", kUndoAll);
        s.reaper.makeUndoState(s.owning, "Before the command", kUndoAll);
    }
}

void judgeOne(const Command& command, Move move, int nth, const std::string& call, Tally& tally) {
    Scene s;
    ReaperProbePanel& panel = s.open();
    command.prepare(s);
    steps = {};
    steps.groundMoves = groundMove(move);
    prepareForMove(s, move);
    s.reaper.clearCallLog();
    const std::vector<double> owningBefore = Scene::values(s.owning);
    const standin::ExtStateMap owningTexts = s.owning->extState;
    const std::vector<double> copyBefore = Scene::values(s.copy);
    const standin::ExtStateMap copyTexts = s.copy->extState;
    fixture::armSweepMove(s, move, nth);
    const bool answered = command.run(s);
    s.reaper.clearCallFaults();
    const bool closed = s.owning->closed;
    const bool ground = groundMove(move);
    const auto where = [&] {
        return std::string(moveName(move)) + " after call " + std::to_string(nth) + " (" + call +
               ")";
    };
    if (!fixture::sweptLikeCalm(s, nth, call)) {
        ADD_FAILURE() << where() << ": the command strayed from the calm run before the move";
        return;
    }
    ++tally.moves;
    tally.answeredTrue += answered ? 1 : 0;
    const bool held = heldWithMessage(panel);
    tally.heldRestores += held ? 1 : 0;
    // An edit stored in the owning tab is whole there whatever the follow-up answered; a move
    // that rewrites the tab's texts itself (an undo, a reload) tells nothing of the command.
    const bool rewritten = move == Move::reaperUndo || move == Move::reloaded;
    const bool stored = !closed && !rewritten && s.owning->extState != owningTexts;
    if (!answered && stored) {
        ++(says(panel, "could not be saved") ? tally.storedButSaysNot : tally.keptWithMessage);
        ADD_FAILURE() << where() << ": false over a stored change ("
                      << panel.searchSetupEditStatus() << ")";
    }
    if (steps.falseAnswered ? steps.silentFalse : silent(panel, answered)) {
        ++tally.silentFalse;
        ADD_FAILURE() << where() << ": false without a word of why";
    }
    if (!ground && !closed && !answered && !held && !stored &&
        Scene::values(s.owning) != owningBefore) {
        ++tally.movedWithoutHeldRestore;
        ADD_FAILURE() << where() << ": moved, nothing held (" << panel.searchSetupEditStatus()
                      << ")";
    }
    fixture::comeBackAfterSweepMove(s, closed);
    if (Scene::values(s.copy) != copyBefore || s.copy->extState != copyTexts ||
        swappedInValue(s).value_or(fixture::kSwappedInValue) != fixture::kSwappedInValue) {
        ++tally.copyWrites;
        ADD_FAILURE() << where() << ": another tab or plug-in was written";
    }
    // Neither a closed tab nor one of its tracks reaches REAPER.
    if (s.reaper.closedProjectUses() != 0 || s.reaper.deletedTrackUses() != 0) {
        ++tally.closedTabUses;
        ADD_FAILURE() << where() << ": the closed tab was handed to REAPER ("
                      << s.reaper.closedProjectUses() << " projects, "
                      << s.reaper.deletedTrackUses() << " tracks)";
    }
    // REAPER tells no one whether an end of a block took: one that failed leaves it open.
    const bool endFailed = move == Move::failCall && call == "Undo_EndBlock2";
    if (!endFailed && fixture::openUndoBlocks(s) != 0) {
        ++tally.undoBlocksOpen;
        ADD_FAILURE() << where() << ": an undo block stays open";
    }
    if (panel.projectSwitchBlocked() || !panel.requireNewWork()) {
        ++tally.blockedForGood;
        ADD_FAILURE() << where() << ": still blocked (" << panel.searchSetupEditStatus() << ")";
        return;
    }
    if (!ground && !closed && !answered && !stored && Scene::values(s.owning) != owningBefore) {
        ++tally.leftMovedAfterReturn;
        ADD_FAILURE() << where() << ": moved after the return (" << panel.searchSetupEditStatus()
                      << ")";
    }
    if (!fixture::rowsAreTheStoredList(s)) {
        ++tally.rowsDisagree;
        ADD_FAILURE() << where() << ": rows disagree";
    }
}

// A shard: one command, one kind of move, one half of the calm run's calls.
using Shard = std::tuple<std::size_t, Move, int>;

class ReaperProbePanelReaperSweep : public ::testing::TestWithParam<Shard> {};

TEST_P(ReaperProbePanelReaperSweep, TheOwningTabIsWholeWhateverMovesAfterAnyCall) {
    const auto [index, move, half] = GetParam();
    const Command command = commands().at(index);
    SCOPED_TRACE(command.name);
    std::vector<std::string> log;
    {
        Scene calm;
        calm.open();
        command.prepare(calm);
        prepareForMove(calm, move);
        calm.reaper.clearCallLog();
        ASSERT_TRUE(command.run(calm)) << calm.panel->searchSetupEditStatus();
        log = calm.reaper.callLog();
    }
    const std::size_t calls = log.size();
    Tally tally;
    const std::size_t first = half == 0 ? 1 : calls / 2 + 1;
    const std::size_t last = half == 0 ? calls / 2 : calls;
    for (std::size_t nth = first; nth <= last; ++nth) {
        if (!fixture::sweepMovePlaceable(move, log[nth - 1])) {
            continue;
        }
        judgeOne(command, move, static_cast<int>(nth), log[nth - 1], tally);
    }
    std::printf("| %s | %s | %zu-%zu of %zu | %d | %d | %d | %d | %d | %d | %d | %d | %d | %d | %d "
                "| %d | %d |\n",
                command.name, moveName(move), first, last, calls, tally.moves, tally.answeredTrue,
                tally.heldRestores, tally.keptWithMessage, tally.storedButSaysNot,
                tally.movedWithoutHeldRestore, tally.copyWrites, tally.blockedForGood,
                tally.leftMovedAfterReturn, tally.rowsDisagree, tally.closedTabUses,
                tally.silentFalse, tally.undoBlocksOpen);
    totals.byMove[moveName(move)] += tally;
    totals.byCommand[command.name] += tally;
}

std::string shardName(const ::testing::TestParamInfo<Shard>& info) {
    std::string name = commands().at(std::get<0>(info.param)).name;
    name += std::string("_") + moveName(std::get<1>(info.param)) + "_" +
            std::to_string(std::get<2>(info.param));
    std::erase_if(name, [](char c) { return c == ' ' || c == '\''; });
    return name;
}

INSTANTIATE_TEST_SUITE_P(EachCommand, ReaperProbePanelReaperSweep,
                         ::testing::Combine(::testing::Range<std::size_t>(0, commands().size()),
                                            ::testing::ValuesIn(kSweepMoves),
                                            ::testing::Values(0, 1)),
                         shardName);
INSTANTIATE_TEST_SUITE_P(EachCommandOnMovingGround, ReaperProbePanelReaperSweep,
                         ::testing::Combine(::testing::Range<std::size_t>(0, commands().size()),
                                            ::testing::ValuesIn(fixture::kGroundMoves),
                                            ::testing::Values(0, 1)),
                         shardName);

} // namespace
} // namespace tonvik
