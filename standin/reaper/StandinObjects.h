#pragma once

// The simulated host's objects. The extension sees ReaProject and MediaTrack only as opaque
// pointers; the stand-in defines them, and tests read them to inspect a scene.

#include "reaper/ReaperExtensionApi.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TrackEnvelope;

namespace tonvik::standin {

struct Parameter {
    std::string name;
    std::string ident;            // REAPER's stable parameter ident, such as ":wet"
    double value = 0.0;           // normalised 0..1
    std::optional<double> step{}; // a stepped parameter's step, normalised
    bool toggle = false;
    // The raw scale: minimum, maximum and the raw value at normalised 0.5.
    double minimum = 0.0;
    double maximum = 1.0;
    double mid = 0.5;
    std::string section{}; // the plug-in's parameter group, empty for none
    // The last write on the host's clock and the value before it, for FX that follow a new
    // value only after a while; none: the value has always been there.
    std::optional<std::chrono::steady_clock::time_point> writtenAt{};
    double valueBeforeWrite = 0.0;
};

// How a plug-in writes its values as text.
enum class Formatting {
    anyValue,         // any value, with its unit
    currentValueOnly, // only the current value; other values give an empty text
    bareNumbers,      // any value, as a bare number
};

struct Fx {
    GUID guid{};
    bool guidReadable = true;
    std::string name;       // display name
    std::string pluginName; // "fx_name": the plug-in's own name; empty answers false
    std::string ident;      // "fx_ident": the plug-in's file or identifier
    std::string type;       // "fx_type": "VST", "JS", ...
    Formatting formatting = Formatting::anyValue;
    // The plug-in's own parameters, then "Wet" (":wet"), "Bypass" (":bypass") and
    // "Delta" (":delta").
    std::vector<Parameter> parameters;
    // A container holds FX of its own, reached at REAPER's nested FX indexes.
    bool container = false;
    std::vector<Fx> children;
    // Processor states by their named config parameter ("vst_chunk", ...), base64 text.
    std::map<std::string, std::string> states;
    bool enabled = true; // not bypassed
    // A JSFX's serialised state: the one line of its "<JS_SER" block in the track chunk.
    std::optional<std::string> serializedState;
    // The FX's window lines in the chain's chunk ("FLOATPOS 0 0 0 0", ...), before its FXID.
    std::vector<std::string> windowLines;
    // Named config parameters "parallel" and "channel_config"; none answers false.
    std::optional<std::string> parallel;
    std::optional<std::string> channelConfig;
};

// One envelope point as REAPER keeps it.
struct EnvelopePoint {
    double time = 0.0;
    double value = 0.0; // raw: in the envelope's scaling
    int shape = 0;      // 0 linear, 1 square (holds until the next point), others linear here
    double tension = 0.0;
    bool selected = false;

    bool operator==(const EnvelopePoint&) const = default;
};

// An automation item on an envelope, with points of its own.
struct AutomationItem {
    double position = 0.0;
    double length = 1.0;
    std::vector<EnvelopePoint> points;
};

// A track send (category 0) or a hardware output (category 1, no destination track).
struct Send {
    MediaTrack* destination = nullptr;
    std::string name; // REAPER's send name; the destination's name is preferred by readers
    std::map<std::string, double> info{
        {"D_VOL", 1.0}, {"D_PAN", 0.0}, {"B_PHASE", 0.0}, {"B_MUTE", 0.0}};
};

// A hardware output as REAPER makes one: every key it is read and written by.
Send newHardwareOutput(std::string name);

using ExtStateKey = std::pair<std::string, std::string>; // section, key
using ExtStateMap = std::map<ExtStateKey, std::string>;

// Everything of a project's tracks an undo state carries (StandinUndoContent.cpp).
struct ProjectContent;

struct UndoState {
    std::string description;
    int flags = 0;
    // What the project-config save callbacks wrote.
    std::vector<std::string> lines;
    // The project's extension state, when this kind of undo point carries it.
    std::optional<ExtStateMap> extState;
    // The tracks with their values, FX, sends, envelopes and items, as REAPER's undo states
    // hold the whole project.
    std::shared_ptr<const ProjectContent> content;
};

// A tempo or time signature marker, as GetTempoTimeSigMarker reports it.
struct TempoMarker {
    double time = 0.0;
    int measure = 0;
    double beat = 0.0;
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
    bool linear = false;
};

// A media item as a project file holds it: its place, its active take's volume and the file
// that take plays (empty for a take without a file source).
struct SavedItem {
    double position = 0.0;
    double length = 0.0;
    double takeVolume = 1.0;
    std::string sourceFile;
};

// A track as a project file holds it. Sends name their destination by track index, -1 for
// the master.
struct SavedTrack {
    GUID guid{};
    std::string name;
    std::map<std::string, double> info;
    std::map<std::string, std::string> strings;
    std::vector<Fx> fx;
    std::vector<std::pair<int, Send>> sends;
    std::vector<Send> hardwareOutputs;
    std::vector<SavedItem> items;
    // The track's envelopes with their points and automation items; no track pointer.
    std::vector<::TrackEnvelope> envelopes;
};

// A saved project: opened twice, it gives two tabs with the same GUIDs.
struct ProjectFile {
    std::string path;
    SavedTrack master;
    std::vector<SavedTrack> tracks;
    ExtStateMap extState;
    // The render settings and the timeline, which a project file carries as REAPER's do.
    std::map<std::string, double> renderNumbers;
    std::map<std::string, std::string> renderTexts;
    double timeSelectionStart = 0.0;
    double timeSelectionEnd = 0.0;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    bool repeat = false;
    // The edit cursor, saved only from the active project (the simulation keeps one cursor).
    std::optional<double> cursor;
    // What the project-config save callbacks wrote for an ordinary save.
    std::vector<std::string> extensionLines;
};

} // namespace tonvik::standin

// REAPER's action section; the extension only passes it around.
struct KbdSectionInfo {
    int uniqueId = 0;
    std::string name;
};

struct MediaTrack {
    ReaProject* project = nullptr;
    bool master = false;
    bool deleted = false;
    GUID guid{};
    bool guidReadable = true;
    std::string name;
    std::map<std::string, double> info{
        {"D_VOL", 1.0},       {"D_PAN", 0.0},         {"B_PHASE", 0.0},
        {"B_MUTE", 0.0},      {"I_SOLO", 0.0},        {"B_MAINSEND", 1.0},
        {"B_SHOWINTCP", 1.0}, {"B_SHOWINMIXER", 1.0}, {"I_FOLDERDEPTH", 0.0}};
    std::map<std::string, std::string> strings; // "P_EXT:..." and other string values
    std::vector<tonvik::standin::Send> sends;
    std::vector<tonvik::standin::Send> hardwareOutputs;
    std::vector<tonvik::standin::Fx> fx;
    // Record-input FX, or the master's monitoring FX: REAPER's FX indexes with bit 24 set.
    std::vector<tonvik::standin::Fx> inputFx;
    // The track's envelopes in REAPER's order: its own, its sends' and its FX parameters'.
    std::vector<TrackEnvelope*> envelopes;
    std::vector<MediaItem*> items;
    // Lines of the track's state chunk that nothing here models (layout and display); a test
    // may change them, and a chunk written back keeps what it says.
    std::vector<std::string> uiLines{
        "PEAKCOL 16576", "SHOWINMIX 1 0.6667 0.5 1 0.5 0 0 0",
        "TRACKHEIGHT 0 0 0 0 0 0"}; // The FX chain's own window lines in the track chunk.
    std::vector<std::string> fxChainWindowLines{"SHOW 0", "LASTSEL 0", "DOCKED 0"};
};

// An envelope of a track's control, of one of its sends or of an FX parameter. An FX
// envelope follows its FX by GUID.
struct TrackEnvelope {
    MediaTrack* track = nullptr;
    std::string chunkName; // "<VOLENV2", "<PANENV", "<PARMENV", ...
    int send = -1;         // the send's index for a send envelope
    std::optional<GUID> fxGuid;
    int parameter = -1;
    GUID guid{};
    bool deleted = false;
    int scalingMode = 0;       // 1: the fader's scaling (volume envelopes)
    double defaultValue = 0.0; // the raw value of an envelope without points
    std::vector<tonvik::standin::EnvelopePoint> points;
    std::vector<tonvik::standin::AutomationItem> automationItems;
};

struct MediaItem_Take {
    MediaItem* item = nullptr;
    std::vector<tonvik::standin::Fx> fx;
    std::map<std::string, double> info{{"D_VOL", 1.0}};
    std::unique_ptr<PCM_source> source; // the take owns its source
};

struct MediaItem {
    MediaTrack* track = nullptr;
    std::vector<std::unique_ptr<MediaItem_Take>> takes;
    std::map<std::string, double> info{{"D_POSITION", 0.0}, {"D_LENGTH", 0.0}};
    int activeTake = 0;
    bool deleted = false;
    // What the item's state chunk shows besides its place and its active take's source: its
    // notes and lines nothing here models, which a test may change.
    std::string notes;
    std::vector<std::string> uiLines{"SEL 0", "COLOR 0 B", "LOCK 0", "NAME \"Item\""};
};

struct ReaProject {
    std::string path; // empty for an unsaved project
    bool closed = false;
    MediaTrack* master = nullptr;
    std::vector<MediaTrack*> tracks;
    tonvik::standin::ExtStateMap extState;
    int changeCount = 0;
    bool dirty = false;
    int undoBlockDepth = 0;
    std::vector<tonvik::standin::UndoState> undoStates;
    int undoPosition = -1; // the state the project is in now
    // Render settings, the project sample rate and timebase, by GetSetProjectInfo's keys.
    std::map<std::string, double> renderNumbers{
        {"RENDER_SETTINGS", 0.0},  {"RENDER_BOUNDSFLAG", 1.0},     {"RENDER_CHANNELS", 2.0},
        {"RENDER_SRATE", 0.0},     {"RENDER_STARTPOS", 0.0},       {"RENDER_ENDPOS", 0.0},
        {"RENDER_TAILFLAG", 0.0},  {"RENDER_TAILMS", 1000.0},      {"RENDER_ADDTOPROJ", 0.0},
        {"RENDER_DITHER", 0.0},    {"RENDER_NORMALIZE", 0.0},      {"RENDER_NORMALIZE_TARGET", 1.0},
        {"RENDER_BRICKWALL", 1.0}, {"RENDER_FADEIN", 0.0},         {"RENDER_FADEOUT", 0.0},
        {"RENDER_DELAY", 0.0},     {"PROJECT_SRATE", 44100.0},     {"PROJECT_SRATE_USE", 0.0},
        {"PROJECT_TIMEBASE", 1.0}, {"PROJECT_TIMEBASE_FLAGS", 0.0}};
    std::map<std::string, std::string> renderTexts{{"RENDER_FILE", ""},
                                                   {"RENDER_PATTERN", "$project"},
                                                   {"RENDER_EXTRAFILEDIR", ""},
                                                   {"RENDER_FORMAT", "evaw"},
                                                   {"RENDER_FORMAT2", ""}};
    // The timeline in seconds and repeat, kept per project as REAPER keeps them.
    double timeSelectionStart = 0.0;
    double timeSelectionEnd = 0.0;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    bool repeat = false;
    // What GetProjectPathEx answers; none: the folder of the project file.
    std::optional<std::string> projectFolder;
    // The tempo map and the master play rate.
    double bpm = 120.0;
    double beatsPerInterval = 4.0;
    double playRate = 1.0;
    std::vector<tonvik::standin::TempoMarker> tempoMarkers;
};
