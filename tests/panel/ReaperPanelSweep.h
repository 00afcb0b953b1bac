#pragma once

// The moves of the ground that the panel's sweeps over the REAPER side place after one of a
// command's REAPER calls, the user's way back to the owning tab afterwards, and what every
// judge checks once the user is back.

#include "tests/support/SimulatedReaperPanel.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tonvik::fixture {

enum class SweepMove {
    switchToCopy,
    closeOwning,
    raiseGeneration,
    failCall,
    // The ground moves within the owning tab: the target's track or plug-in deleted, a plug-in
    // put before it, REAPER's undo, the tab reloaded from its file, the project's rate forced.
    trackDeleted,
    fxDeleted,
    fxOrderSwapped,
    reaperUndo,
    reloaded,
    sampleRateChanged,
};
inline constexpr SweepMove kSweepMoves[] = {SweepMove::switchToCopy, SweepMove::closeOwning,
                                            SweepMove::raiseGeneration, SweepMove::failCall};
inline constexpr SweepMove kGroundMoves[] = {
    SweepMove::trackDeleted, SweepMove::fxDeleted, SweepMove::fxOrderSwapped,
    SweepMove::reaperUndo,   SweepMove::reloaded,  SweepMove::sampleRateChanged};
// The parameter value of the plug-in the order swap puts before the target's.
inline constexpr double kSwappedInValue = 0.25;

inline const char* sweepMoveName(SweepMove move) {
    switch (move) {
    case SweepMove::switchToCopy:
        return "switch to the copy";
    case SweepMove::closeOwning:
        return "owning tab closed";
    case SweepMove::raiseGeneration:
        return "generation raised";
    case SweepMove::failCall:
        return "call fails";
    case SweepMove::trackDeleted:
        return "track deleted";
    case SweepMove::fxDeleted:
        return "FX deleted";
    case SweepMove::fxOrderSwapped:
        return "FX order swapped";
    case SweepMove::reaperUndo:
        return "REAPER's undo";
    case SweepMove::reloaded:
        return "reloaded";
    case SweepMove::sampleRateChanged:
        return "sample rate changed";
    }
    return "";
}

// A tab moves while REAPER runs a call that does something, never right after a guard's own
// read of the active tab.
// The ground within the tab moves as a control surface or a script moves it: inside a call that
// changes something, where REAPER tells them of the change, never inside a pure read (whose
// answer, a GUID or a track, stays what it was when it was read).
inline bool sweepMovePlaceable(SweepMove move, const std::string& call) {
    if (move == SweepMove::failCall || move == SweepMove::raiseGeneration) {
        return true;
    }
    if (move == SweepMove::switchToCopy || move == SweepMove::closeOwning) {
        return call != "EnumProjects";
    }
    const bool read = call.starts_with("Get") || call.starts_with("Count");
    return (!read && call.find("Set") != std::string::npos) || call.starts_with("Undo_") ||
           call.starts_with("Delete") || call.starts_with("Insert") ||
           call.find("Add") != std::string::npos || call == "Main_OnCommand";
}

// What a move of the ground within the owning tab does, right after a call of the command.
inline void moveGround(SimulatedReaperPanel& s, SweepMove move, const standin::ProjectFile& saved) {
    MediaTrack* vocals = s.owning->tracks.at(0);
    switch (move) {
    case SweepMove::trackDeleted:
        s.reaper.deleteTrack(vocals);
        break;
    case SweepMove::fxDeleted:
        vocals->fx.erase(vocals->fx.begin());
        s.reaper.touch(s.owning);
        break;
    case SweepMove::fxOrderSwapped:
        s.reaper.addFx(vocals, "Comp", {{"Ratio", "ratio", kSwappedInValue}});
        std::rotate(vocals->fx.begin(), vocals->fx.end() - 1, vocals->fx.end());
        s.reaper.touch(s.owning);
        break;
    case SweepMove::reaperUndo:
        if (s.reaper.undo(s.owning)) {
            s.panel->notifyProjectUndo();
        }
        break;
    case SweepMove::reloaded:
        (void)s.reaper.openProject(saved, s.owning);
        s.panel->notifyProjectLifecycleChange();
        break;
    case SweepMove::sampleRateChanged:
        s.owning->renderNumbers["PROJECT_SRATE"] = 96000.0;
        s.owning->renderNumbers["PROJECT_SRATE_USE"] = 1.0;
        s.reaper.projectRateChanged(s.owning);
        s.reaper.touch(s.owning);
        break;
    default:
        break;
    }
}

inline void armSweepMove(SimulatedReaperPanel& s, SweepMove move, int nth) {
    switch (move) {
    case SweepMove::switchToCopy:
        s.reaper.switchProjectAfterCall("", nth, s.copy);
        break;
    case SweepMove::closeOwning:
        // REAPER shows Other: the copy stays a tab nothing may write.
        s.reaper.afterCall("", nth, [&s] {
            s.reaper.closeProject(s.owning);
            s.reaper.selectProject(s.other);
        });
        break;
    case SweepMove::raiseGeneration:
        s.reaper.afterCall("", nth, [&s] { ++s.panel->hostAdapter().generation; });
        break;
    case SweepMove::failCall:
        s.reaper.failCall("", nth);
        break;
    default:
        s.reaper.afterCall("", nth, [&s, move, saved = s.reaper.saveProject(s.owning)] {
            moveGround(s, move, saved);
        });
        break;
    }
}

// Whether the swept run made the calm run's calls up to the move's, so the move landed on the
// call it is named by.
inline bool sweptLikeCalm(const SimulatedReaperPanel& s, int nth, const std::string& call) {
    const std::vector<std::string>& swept = s.reaper.callLog();
    return swept.size() >= static_cast<std::size_t>(nth) && swept[nth - 1] == call;
}

// The user comes back to the owning tab (or, once it is closed, stays where REAPER is).
inline void comeBackAfterSweepMove(SimulatedReaperPanel& s, bool closed) {
    if (!closed) {
        s.reaper.selectProject(s.owning);
    }
    s.panel->notifyProjectLifecycleChange();
    s.panel->refreshProjectStateIfChanged(true);
    if (s.panel->projectSwitchBlocked()) {
        s.panel->returnToSourceProject();
    }
    // A drag whose start could not be given back says to press Escape.
    if (s.panel->adjustTargetRowGestureActive()) {
        s.panel->cancelAdjustTargetRowGesture();
    }
}

// Undo blocks left open in any tab.
inline int openUndoBlocks(const SimulatedReaperPanel& s) {
    int open = 0;
    for (const ReaProject* tab : {s.owning, s.copy, s.other}) {
        open += tab->closed ? 0 : tab->undoBlockDepth;
    }
    return open;
}

// The panel's rows are the list the active tab stores. Once the owning tab is closed, the
// panel has adopted Other, which stores no targets.
inline bool rowsAreTheStoredList(SimulatedReaperPanel& s) {
    const std::optional<std::string> text =
        makeReaperHostAdapter(*s.reaper.api())->storedAdjustTargetsText();
    const AdjustTargetList list = text ? deserializeAdjustTargets(*text) : AdjustTargetList{};
    return serializeAdjustTargets(list) == serializeAdjustTargets(s.panel->adjustTargets());
}

} // namespace tonvik::fixture
