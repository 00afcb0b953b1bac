#pragma once

// A Listen Run that REAPER's autosave saves at one moment and a crash ends at another, and the
// fresh REAPER that opens the saved project afterwards. The two halves run in separate
// processes and meet only through files in a work folder:
//   project/        the project's own folder (renders the extension makes go here)
//   output/         what the run leaves (sources, copies of the renders)
//   profile.txt     a run without save or kill: "calls phase" for each idle point
//   changes.txt     and "call name" for each REAPER call that may have changed the project
//   steps/N.txt     and the project as it stood at its Nth idle point
//   before.rpp      the project as the user left it before the run
//   reference.txt   the project state the user knows at the save: before the run, or the
//                   applied winner ("key TAB value" lines, line breaks escaped); a save inside
//                   a command finds the state of the last point the user knew
//   settled-N.txt   in the run without save or kill, the Nth such state; settled.txt says how
//                   many idle points came before each ("N idles"): a save inside the command
//                   that ends at one may give that one back as well
//   step-before-save.txt, step-after-save.txt  the project as it stood at the last idle point
//                   before the save and at the first after it, written as the run got there:
//                   the stored texts as the user may know them
//   at-save.txt, at-kill.txt  the project as it stood at the save and at the kill (the records
//                   a restore must act on)
//   save-point.txt  how many such states and idle points came before a save inside a command
//   saved.rpp       what the autosave wrote
//   save.txt, kill.txt  "calls phase" of the save and of the kill
// An earlier autosave has a folder of its own beside the work folder, with the same files as
// they stood then (the project's and the output's linked) and a project that names them.

#include "runner/ListenScene.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tonvik::host {

struct CrashPlan {
    std::int64_t saveAtIdle = -1; // the idle point (1 the first) of the autosave; -1 none
    // Or the REAPER call after which the autosave runs, counted from the host's start: inside
    // a command, a render's settling question included; -1 none.
    std::int64_t saveAtCall = -1;
    // The REAPER call after which the process is killed, counted from the host's start; 0
    // right after the save; -1 never.
    std::int64_t killAtCall = -1;
    // Earlier autosaves, each after a REAPER call before the kill: the project a crash right
    // after one would leave, kept with the files as they stood in a folder of its own beside
    // the work folder (its name + ".save-N").
    std::vector<std::int64_t> autosavesAtCall;
    // And right after the Nth write of a record a restore rests on, or of a stored text, from
    // the first idle point on (1 the first).
    std::vector<std::int64_t> autosavesAtRecordWrite;
    std::vector<std::int64_t> autosavesAtTextWrite;
};

// Runs the scene under the plan; returns only when no kill came.
int runCrashChild(const ListenScene& scene, const std::string& workFolder, const CrashPlan& plan);

struct ReopenOutcome {
    bool passed = false;
    std::string restoreMessage; // what the run engine answered to the restore
    std::string difference;     // what is not as the user knew it
    std::string records;        // the restore records the project held at the save and the kill
};

// Opens the saved project (beside the project from before the run, as another tab) in a fresh
// host, runs the restore a project holding a stale audition needs, and compares what it holds
// with the projects the user knew at the save: values, routing, envelopes, items and that the
// files they name are still there, render settings, that no audition track reaches the outputs,
// no record left, and every stored text as it stood before the command the save fell in or as
// the command left it, as the run reported them (never as the save itself holds them).
ReopenOutcome reopenAfterCrash(const std::string& workFolder);

} // namespace tonvik::host
