#pragma once

// The moves of the ground that the panel's sweeps over the REAPER side place after one of a
// command's REAPER calls, the user's way back to the owning tab afterwards, and what every
// judge checks once the user is back.

#include "tests/support/SimulatedReaperPanel.h"

namespace tonvik::fixture {

enum class SweepMove { switchToCopy, closeOwning, raiseGeneration, failCall };
inline constexpr SweepMove kSweepMoves[] = {SweepMove::switchToCopy, SweepMove::closeOwning,
                                            SweepMove::raiseGeneration, SweepMove::failCall};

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
    }
    return "";
}

// A tab moves while REAPER runs a call that does something, never right after a guard's own
// read of the active tab.
inline bool sweepMovePlaceable(SweepMove move, const std::string& call) {
    const bool tabMoves = move == SweepMove::switchToCopy || move == SweepMove::closeOwning;
    return !(tabMoves && call == "EnumProjects");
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
    }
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
