#pragma once

#include "model/AdjustTargetList.h"
#include "preparation/CandidatePreparationTransaction.h"
#include "run/ListenRunSafety.h"
#include "run/ListenRunSnapshot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tonvik {

enum class ListenRunCommandStatus : std::int32_t {
    applied = 0,
    rejected = 1, // the command changed nothing
    recovery = 2, // interrupted, or it left state that must be restored
};

// What every Listen Run command answers: the panel shows the message in its status line and
// redraws from the snapshot.
struct ListenRunCommandResult {
    ListenRunCommandStatus status = ListenRunCommandStatus::applied;
    ListenRunSnapshot snapshot;
    std::string message; // may be empty
};

// What the panel hands to a preparation or an extension of the unfinished iteration: the
// user's choices. The run engine derives the rest of the transaction's input from the run.
struct ListenRunPreparationCommand {
    // A fresh seed and the Listen window shown; a run that carries on keeps its own.
    std::uint64_t seed = 0;
    ResolvedListenWindow listenWindow;
    std::int32_t requestedCount = 0;
    CandidateAppliedGainRequest levelTarget;
    std::vector<CandidatePreparationTargetBinding> bindings; // in row order
    // When it holds a target, it replaces the coordinator's adjust targets before preparing.
    AdjustTargetList adjustTargets;
    // Break the tournament for a refinement iteration, processing the adaptation first.
    bool refine = false;
};

} // namespace tonvik
