#pragma once

// A Listen Run that REAPER's autosave saves at one moment and a crash ends at another, and the
// fresh REAPER that opens the saved project afterwards. The two halves run in separate
// processes and meet only through files in a work folder:
//   project/        the project's own folder (renders the extension makes go here)
//   output/         what the run leaves (sources, copies of the renders)
//   profile.txt     a run without save or kill: "calls phase" for each idle point
//   before.rpp      the project as the user left it before the run
//   reference.txt   the project state the user knows at the save: before the run, or the
//                   applied winner ("key TAB value" lines, line breaks escaped); a save inside
//                   a command finds the state of the last point the user knew
//   settled-N.txt   in the run without save or kill, the Nth such state; settled.txt says how
//                   many idle points came before each ("N idles"): a save inside the command
//                   that ends at one may give that one back as well
//   save-point.txt  how many such states and idle points came before a save inside a command
//   saved.rpp       what the autosave wrote
//   save.txt, kill.txt  "calls phase" of the save and of the kill

#include "runner/ListenScene.h"

#include <cstdint>
#include <string>

namespace tonvik::host {

struct CrashPlan {
    std::int64_t saveAtIdle = -1; // the idle point (1 the first) of the autosave; -1 none
    // Or the REAPER call after which the autosave runs, counted from the host's start: inside
    // a command, a render's settling question included; -1 none.
    std::int64_t saveAtCall = -1;
    // The REAPER call after which the process is killed, counted from the host's start; 0
    // right after the save; -1 never.
    std::int64_t killAtCall = -1;
};

// Runs the scene under the plan; returns only when no kill came.
int runCrashChild(const ListenScene& scene, const std::string& workFolder, const CrashPlan& plan);

struct ReopenOutcome {
    bool passed = false;
    std::string restoreMessage; // what the run engine answered to the restore
    std::string difference;     // what is not as the user knew it
};

// Opens the saved project (beside the project from before the run, as another tab) in a fresh
// host, runs the restore a project holding a stale audition needs, and compares what it holds
// (values, routing, envelopes, items, render settings, that no audition track reaches the
// outputs, and the extension's state as saved but for the records the restore clears) with the
// projects the user knew at the save.
ReopenOutcome reopenAfterCrash(const std::string& workFolder);

} // namespace tonvik::host
