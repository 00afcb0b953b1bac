#pragma once

// The simulated host's objects. The extension sees ReaProject and MediaTrack only as opaque
// pointers; the stand-in defines them, and tests read them to inspect a scene.

#include "reaper/ReaperExtensionApi.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tonvik::standin {

struct Parameter {
    std::string name;
    std::string ident;  // REAPER's stable parameter ident, such as ":wet"
    double value = 0.0; // normalised 0..1
};

struct Fx {
    GUID guid{};
    bool guidReadable = true;
    std::string name;  // display name
    std::string ident; // "fx_ident": the plug-in's file or identifier
    std::string type;  // "fx_type": "VST", "JS", ...
    // The plug-in's own parameters, then "Wet" (":wet") and "Bypass" (":bypass").
    std::vector<Parameter> parameters;
};

struct Send {
    MediaTrack* destination = nullptr;
    std::string name; // REAPER's send name; the destination's name is preferred by readers
    std::map<std::string, double> info{
        {"D_VOL", 1.0}, {"D_PAN", 0.0}, {"B_PHASE", 0.0}, {"B_MUTE", 0.0}};
};

struct UndoState {
    std::string description;
    int flags = 0;
    // What the project-config save callbacks wrote.
    std::vector<std::string> lines;
};

using ExtStateKey = std::pair<std::string, std::string>; // section, key

} // namespace tonvik::standin

struct MediaTrack {
    ReaProject* project = nullptr;
    bool master = false;
    bool deleted = false;
    GUID guid{};
    bool guidReadable = true;
    std::string name;
    std::map<std::string, double> info{
        {"D_VOL", 1.0}, {"D_PAN", 0.0}, {"B_PHASE", 0.0}, {"B_MUTE", 0.0}, {"I_SOLO", 0.0}};
    std::map<std::string, std::string> strings; // "P_EXT:..." and other string values
    std::vector<tonvik::standin::Send> sends;
    std::vector<tonvik::standin::Fx> fx;
};

struct ReaProject {
    std::string path; // empty for an unsaved project
    bool closed = false;
    MediaTrack* master = nullptr;
    std::vector<MediaTrack*> tracks;
    std::map<tonvik::standin::ExtStateKey, std::string> extState;
    int changeCount = 0;
    bool dirty = false;
    int undoBlockDepth = 0;
    std::vector<tonvik::standin::UndoState> undoStates;
    int undoPosition = -1; // the state the project is in now
};
