#pragma once

// What a run must give back, read from the simulated REAPER itself: the project's tracks with
// their values, FX, sends and hardware outputs, solo and mute, the render settings, the
// transport, loop and repeat, and the files in the project folder.

#include "standin/reaper/ReaperStandin.h"

#include <map>
#include <string>
#include <vector>

namespace tonvik::host {

struct CheckResult {
    std::string name;
    bool passed = false;
    std::string detail; // what differed, when it failed
};

struct ProjectState {
    std::map<std::string, std::string> entries; // "Track/what" -> value text
};

// Everything but the audition tracks the extension keeps.
ProjectState readProjectState(const standin::ReaperStandin& host, const ReaProject& project,
                              const std::string& folder);

// A number as the state's entries write it: every digit a double keeps, in any locale.
std::string stateNumber(double value);

// The key of an FX parameter's entry in the state.
std::string parameterEntryKey(const ReaProject& project, const MediaTrack& track, int fx,
                              int parameter);

// The entries that differ, but for those whose key starts with a prefix in the list, as "key: a ->
// b", at most a few.
std::string stateDifference(const ProjectState& a, const ProjectState& b,
                            const std::vector<std::string>& excludedPrefixes = {});

} // namespace tonvik::host
