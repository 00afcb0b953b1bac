#pragma once

#include "model/AdjustTargetList.h"
#include "run/ListenRunCommandResult.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tonvik {

// What changed in the adjust targets while a run exists.
enum class ListenRunTargetSettingsChange : std::int32_t {
    synchronize = 0,      // the list changed: plans, bindings and adaptation follow it
    rebaseTarget = 1,     // one target's search setting was edited
    fillCompatible = 2,   // the committed records take the Before values of the given targets
    hideHeardTargets = 3, // targets whose variation was heard are hidden or left out
};

// The adjust targets after a change, for the run to follow.
struct ListenRunTargetSettingsCommand {
    AdjustTargetList targets;
    ListenRunTargetSettingsChange change = ListenRunTargetSettingsChange::synchronize;
    std::string targetId;                    // the edited target, for rebaseTarget
    std::vector<std::string> fillTargetIds;  // for fillCompatible
    std::vector<std::string> staleTargetIds; // for hideHeardTargets
};

// Rows hidden or unhidden as one undoable, saved change of the project's targets.
struct ListenRunTargetVisibilityCommand {
    // The full list after the change: the rows of targetIds already carry the requested flag.
    AdjustTargetList targets;
    std::vector<std::string> targetIds;
    // Those of targetIds whose variation is in a rendered candidate of the run.
    std::vector<std::string> heardTargetIds;
    bool hide = true;
    // With hide: named as clearing the targets in the Undo history; nothing else differs.
    bool clearTargets = false;
};

struct ListenRunTargetVisibilityResult {
    ListenRunCommandResult result;
    // The list was written to the project; the panel then takes it as its own.
    bool saved = false;
};

} // namespace tonvik
