#pragma once

#include <cstdint>

namespace tonvik {

// The safety class given with every recovery of a Listen Run.
enum class ListenRunSafety : std::int32_t {
    none = 0,                // no recovery is pending
    restorationRequired = 1, // output, comparison, preview or winner state must be restored
    staleRouting = 2,        // the audition routing is stale
};

// What a pending recovery must restore.
enum class ListenRunRecoveryKind : std::int32_t {
    none = 0,
    restoration = 1,
    staleRouting = 2,
    // A failed winner write left a rollback pending; retrying it successfully clears the kind.
    winnerRollbackPending = 3,
    // A project change or a project Undo waits for target or preset restoration in the run's
    // source project.
    projectChangePending = 4,
};

} // namespace tonvik
