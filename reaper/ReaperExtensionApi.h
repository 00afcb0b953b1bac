#pragma once

// The REAPER extension interface as this extension sees it: the record REAPER hands to the
// plug-in entry, the registration records, the C++ objects REAPER hands over (the project-state
// context and the media source, whose virtual functions follow REAPER's layout), the opaque
// object types, and the C signature of every REAPER function the extension fetches by name.
// The simulated host in standin/reaper serves the same signatures.

#include <atomic>
#include <cstddef>
#include <cstdint>

struct ReaProject;
struct MediaTrack;
struct MediaItem;
struct MediaItem_Take;
struct TrackEnvelope;
struct KbdSectionInfo;
struct HWND__;
struct HMENU__;
using HWND = HWND__*;
using HMENU = HMENU__*;

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

// Handed to the plug-in entry at load; null at unload.
struct reaper_plugin_info_t {
    int caller_version;
    HWND hwnd_main;
    // 0 when the registration failed; a name prefixed by "-" unregisters.
    int (*Register)(const char* name, void* infostruct);
    // Null when the host has no function of that exact name.
    void* (*GetFunc)(const char* name);
};

inline constexpr int kReaperPluginVersion = 0x20E;

// A line-oriented reader and writer of one project or undo state, implemented by REAPER. The
// extension calls its virtual functions, so they are declared in REAPER's order.
class ProjectStateContext {
  public:
    virtual ~ProjectStateContext() = default;
    // printf-style; outside text must be passed as data ("%s"), which the compiler checks.
    [[gnu::format(printf, 2, 3)]] virtual void AddLine(const char* format, ...) = 0;
    // 0 with the next line in the buffer (cut and NUL-terminated when it does not fit);
    // negative at the end of the context.
    virtual int GetLine(char* buffer, int bufferSize) = 0;
    // The bytes written so far.
    virtual std::int64_t GetOutputSize() = 0;
    virtual int GetTempFlag() = 0;
    virtual void SetTempFlag(int flag) = 0;
};

struct MIDI_eventlist;
struct PCM_source_peaktransfer_t;

// The block a sample source fills in GetSamples, in REAPER's field order.
struct PCM_source_transfer_t {
    double startSeconds;
    double sampleRate;
    int channelCount;
    int framesWanted;
    double* samples; // interleaved, channelCount * framesWanted values
    int framesDelivered;
    MIDI_eventlist* midiEvents; // null: no MIDI wanted
    double approximatePlaybackLatency;
    double absoluteSeconds;
    double forcedTempo;
};

// A media source (the audio of an item's take), implemented by REAPER; declared in REAPER's
// order of virtual functions.
class PCM_source {
  public:
    virtual ~PCM_source() = default;
    virtual PCM_source* Duplicate() = 0;
    virtual bool IsAvailable() = 0;
    virtual void SetAvailable(bool available) = 0;
    virtual const char* GetType() = 0;
    virtual const char* GetFileName() = 0;
    virtual bool SetFileName(const char* fileName) = 0;
    virtual PCM_source* GetSource() = 0;
    virtual void SetSource(PCM_source* source) = 0;
    virtual int GetNumChannels() = 0;
    virtual double GetSampleRate() = 0;
    virtual double GetLength() = 0; // seconds
    virtual double GetLengthBeats() = 0;
    virtual int GetBitsPerSample() = 0;
    virtual double GetPreferredPosition() = 0;
    virtual int PropertiesWindow(HWND parent) = 0;
    virtual void GetSamples(PCM_source_transfer_t* block) = 0;
    virtual void GetPeakInfo(PCM_source_peaktransfer_t* block) = 0;
    virtual void SaveState(ProjectStateContext* context) = 0;
    virtual int LoadState(const char* firstLine, ProjectStateContext* context) = 0;
    virtual void Peaks_Clear(bool deleteFile) = 0;
    virtual int PeaksBuild_Begin() = 0;
    virtual int PeaksBuild_Run() = 0;
    virtual void PeaksBuild_Finish() = 0;
    virtual int Extended(int call, void* first, void* second, void* third) = 0;
};

// "custom_action" registration.
struct custom_action_register_t {
    int uniqueSectionId;
    const char* idStr;
    const char* name;
    void* extra;
};

// "projectconfig" registration: project and undo-state lines the extension owns.
struct project_config_extension_t {
    // True when the line opened a chunk of ours; the rest is read through the context.
    bool (*ProcessExtensionLine)(const char* line, ProjectStateContext* ctx, bool isUndo,
                                 project_config_extension_t* reg);
    void (*SaveExtensionConfig)(ProjectStateContext* ctx, bool isUndo,
                                project_config_extension_t* reg);
    void (*BeginLoadProjectState)(bool isUndo, project_config_extension_t* reg);
    void* userData;
};

namespace tonvik::reaperapi {

// Callback forms of the registrations.
using HookCommand2 = bool (*)(KbdSectionInfo* section, int command, int value, int valueHighRes,
                              int relativeMode, HWND window);
using HookCommand = bool (*)(int command, int flag);
using HookCustomMenu = void (*)(const char* menuId, HMENU menu, int flag);
using TimerCallback = void (*)();

// One trait per REAPER function: its exact name and its C signature.
#define TONVIK_REAPER_FUNCTION(function, signature)                                                \
    struct function {                                                                              \
        static constexpr const char* name = #function;                                             \
        using type = signature;                                                                    \
    };

// Projects, tabs and commands.
TONVIK_REAPER_FUNCTION(EnumProjects, ReaProject* (*)(int index, char* path, int pathSize))
TONVIK_REAPER_FUNCTION(SelectProjectInstance, void (*)(ReaProject* project))
TONVIK_REAPER_FUNCTION(GetCurrentProjectInLoadSave, ReaProject* (*)())
TONVIK_REAPER_FUNCTION(GetProjectStateChangeCount, int (*)(ReaProject* project))
TONVIK_REAPER_FUNCTION(MarkProjectDirty, void (*)(ReaProject* project))
TONVIK_REAPER_FUNCTION(IsProjectDirty, int (*)(ReaProject* project))
TONVIK_REAPER_FUNCTION(Main_OnCommand, void (*)(int command, int flag))
TONVIK_REAPER_FUNCTION(GetPlayState, int (*)())
// Main_OnCommand's actions.
inline constexpr int kTransportPlay = 1007;
inline constexpr int kTransportStop = 1016;
inline constexpr int kTransportPlayStop = 40044;
inline constexpr int kRenderWithLastSettings = 42230;
// GetPlayState's bit for playing.
inline constexpr int kPlayStatePlaying = 1;

// Extension state.
TONVIK_REAPER_FUNCTION(GetExtState, const char* (*)(const char* section, const char* key))
TONVIK_REAPER_FUNCTION(SetExtState, void (*)(const char* section, const char* key,
                                             const char* value, bool persist))
TONVIK_REAPER_FUNCTION(GetProjExtState, int (*)(ReaProject* project, const char* section,
                                                const char* key, char* value, int valueSize))
TONVIK_REAPER_FUNCTION(SetProjExtState, int (*)(ReaProject* project, const char* section,
                                                const char* key, const char* value))

// Undo.
TONVIK_REAPER_FUNCTION(Undo_BeginBlock2, void (*)(ReaProject* project))
TONVIK_REAPER_FUNCTION(Undo_EndBlock2,
                       void (*)(ReaProject* project, const char* description, int flags))
TONVIK_REAPER_FUNCTION(Undo_DoUndo2, int (*)(ReaProject* project))
TONVIK_REAPER_FUNCTION(Undo_DoRedo2, int (*)(ReaProject* project))

// Tracks.
TONVIK_REAPER_FUNCTION(CountTracks, int (*)(ReaProject* project))
TONVIK_REAPER_FUNCTION(GetTrack, MediaTrack* (*)(ReaProject* project, int index))
TONVIK_REAPER_FUNCTION(GetMasterTrack, MediaTrack* (*)(ReaProject* project))
TONVIK_REAPER_FUNCTION(GetTrackGUID, GUID* (*)(MediaTrack* track))
TONVIK_REAPER_FUNCTION(guidToString, void (*)(const GUID* guid, char* destination))
TONVIK_REAPER_FUNCTION(GetTrackName, bool (*)(MediaTrack* track, char* name, int nameSize))
TONVIK_REAPER_FUNCTION(GetMediaTrackInfo_Value, double (*)(MediaTrack* track, const char* key))
TONVIK_REAPER_FUNCTION(SetMediaTrackInfo_Value,
                       bool (*)(MediaTrack* track, const char* key, double value))
TONVIK_REAPER_FUNCTION(GetSetMediaTrackInfo_String,
                       bool (*)(MediaTrack* track, const char* key, char* value, bool set))

// Sends, in REAPER's send categories: receives below 0, track sends 0, hardware outputs above 0.
inline constexpr int kTrackSends = 0;
inline constexpr int kHardwareOutputs = 1;
TONVIK_REAPER_FUNCTION(GetTrackNumSends, int (*)(MediaTrack* track, int category))
TONVIK_REAPER_FUNCTION(GetTrackSendInfo_Value,
                       double (*)(MediaTrack* track, int category, int sendIndex, const char* key))
TONVIK_REAPER_FUNCTION(SetTrackSendInfo_Value,
                       bool (*)(MediaTrack* track, int category, int sendIndex, const char* key,
                                double value))
TONVIK_REAPER_FUNCTION(GetSetTrackSendInfo,
                       void* (*)(MediaTrack* track, int category, int sendIndex, const char* key,
                                 void* newValue))
TONVIK_REAPER_FUNCTION(GetTrackSendName,
                       bool (*)(MediaTrack* track, int sendIndex, char* name, int nameSize))

// FX of a track's ordinary chain.
TONVIK_REAPER_FUNCTION(TrackFX_GetCount, int (*)(MediaTrack* track))
TONVIK_REAPER_FUNCTION(TrackFX_GetFXGUID, GUID* (*)(MediaTrack* track, int fx))
TONVIK_REAPER_FUNCTION(TrackFX_GetFXName,
                       bool (*)(MediaTrack* track, int fx, char* name, int nameSize))
TONVIK_REAPER_FUNCTION(TrackFX_GetNumParams, int (*)(MediaTrack* track, int fx))
TONVIK_REAPER_FUNCTION(TrackFX_GetParamName,
                       bool (*)(MediaTrack* track, int fx, int parameter, char* name, int nameSize))
TONVIK_REAPER_FUNCTION(TrackFX_GetParamNormalized,
                       double (*)(MediaTrack* track, int fx, int parameter))
TONVIK_REAPER_FUNCTION(TrackFX_SetParamNormalized,
                       bool (*)(MediaTrack* track, int fx, int parameter, double value))
TONVIK_REAPER_FUNCTION(TrackFX_GetParamFromIdent,
                       int (*)(MediaTrack* track, int fx, const char* ident))
TONVIK_REAPER_FUNCTION(TrackFX_GetParamIdent, bool (*)(MediaTrack* track, int fx, int parameter,
                                                       char* ident, int identSize))
TONVIK_REAPER_FUNCTION(TrackFX_GetNamedConfigParm,
                       bool (*)(MediaTrack* track, int fx, const char* key, char* value,
                                int valueSize))
TONVIK_REAPER_FUNCTION(TrackFX_SetNamedConfigParm,
                       bool (*)(MediaTrack* track, int fx, const char* key, const char* value))
// True only for a parameter with steps; a toggle reports the flag.
TONVIK_REAPER_FUNCTION(TrackFX_GetParameterStepSizes,
                       bool (*)(MediaTrack* track, int fx, int parameter, double* step,
                                double* smallStep, double* largeStep, bool* isToggle))
// The raw value, with the plug-in's minimum, maximum and mid value.
TONVIK_REAPER_FUNCTION(TrackFX_GetParamEx,
                       double (*)(MediaTrack* track, int fx, int parameter, double* minimum,
                                  double* maximum, double* mid))
TONVIK_REAPER_FUNCTION(TrackFX_GetFormattedParamValue,
                       bool (*)(MediaTrack* track, int fx, int parameter, char* text, int textSize))
TONVIK_REAPER_FUNCTION(TrackFX_FormatParamValue, bool (*)(MediaTrack* track, int fx, int parameter,
                                                          double value, char* text, int textSize))
TONVIK_REAPER_FUNCTION(TrackFX_FormatParamValueNormalized,
                       bool (*)(MediaTrack* track, int fx, int parameter, double value, char* text,
                                int textSize))
// Not every REAPER offers it. It answers nothing: a parameter without a group leaves the
// buffer as it was.
TONVIK_REAPER_FUNCTION(TrackFX_GetParamSectionName,
                       void (*)(MediaTrack* track, int fx, int parameter, char* name, int nameSize))

// The last-touched FX parameter: track 0 is the master, a track number's high 16 bits name
// a media item (take FX), FX bit 24 marks record-input and monitoring FX.
TONVIK_REAPER_FUNCTION(GetLastTouchedFX,
                       bool (*)(int* trackNumber, int* fxNumber, int* parameterNumber))
// 0 is the master, 1 the first track.
TONVIK_REAPER_FUNCTION(CSurf_TrackFromID, MediaTrack* (*)(int index, bool mixerView))

// The fader curve: slider position from decibels and back.
TONVIK_REAPER_FUNCTION(DB2SLIDER, double (*)(double decibels))
TONVIK_REAPER_FUNCTION(SLIDER2DB, double (*)(double slider))

// Add, delete, enable and read the raw value of FX; record-input FX (the master's monitoring
// FX) are REAPER's FX indexes from 0x1000000 on: that bit marks them.
inline constexpr int kRecordInputFx = 0x1000000;
TONVIK_REAPER_FUNCTION(TrackFX_GetRecCount, int (*)(MediaTrack* track))
// instantiate -1 always adds a new instance at the end of the chain; a negative result
// means nothing was added.
TONVIK_REAPER_FUNCTION(TrackFX_AddByName, int (*)(MediaTrack* track, const char* name,
                                                  bool recordInputChain, int instantiate))
TONVIK_REAPER_FUNCTION(TrackFX_Delete, bool (*)(MediaTrack* track, int fx))
TONVIK_REAPER_FUNCTION(TrackFX_GetEnabled, bool (*)(MediaTrack* track, int fx))
TONVIK_REAPER_FUNCTION(TrackFX_SetEnabled, void (*)(MediaTrack* track, int fx, bool enabled))
// The raw value, with the plug-in's minimum and maximum.
TONVIK_REAPER_FUNCTION(TrackFX_GetParam, double (*)(MediaTrack* track, int fx, int parameter,
                                                    double* minimum, double* maximum))
TONVIK_REAPER_FUNCTION(TrackFX_SetParam,
                       bool (*)(MediaTrack* track, int fx, int parameter, double value))

// Media items, their takes and the takes' FX.
TONVIK_REAPER_FUNCTION(CountMediaItems, int (*)(ReaProject* project))
TONVIK_REAPER_FUNCTION(GetMediaItem, MediaItem* (*)(ReaProject* project, int index))
TONVIK_REAPER_FUNCTION(CountTakes, int (*)(MediaItem* item))
TONVIK_REAPER_FUNCTION(GetTake, MediaItem_Take* (*)(MediaItem* item, int index))
TONVIK_REAPER_FUNCTION(TakeFX_GetCount, int (*)(MediaItem_Take* take))
TONVIK_REAPER_FUNCTION(TakeFX_GetNamedConfigParm,
                       bool (*)(MediaItem_Take* take, int fx, const char* key, char* value,
                                int valueSize))
TONVIK_REAPER_FUNCTION(TakeFX_GetFXName,
                       bool (*)(MediaItem_Take* take, int fx, char* name, int nameSize))

// Envelopes. Getters never create one, except GetFXEnvelope with create set. The Ex forms
// take an automation item index, -1 for the envelope itself.
inline constexpr int kEnvelopeItself = -1;
TONVIK_REAPER_FUNCTION(GetSetMediaTrackInfo,
                       void* (*)(MediaTrack* track, const char* key, void* newValue))
TONVIK_REAPER_FUNCTION(GetFXEnvelope,
                       TrackEnvelope* (*)(MediaTrack* track, int fx, int parameter, bool create))
TONVIK_REAPER_FUNCTION(CountTrackEnvelopes, int (*)(MediaTrack* track))
TONVIK_REAPER_FUNCTION(GetTrackEnvelope, TrackEnvelope* (*)(MediaTrack* track, int index))
// By chunk name ("<VOLENV2") or by braced GUID text.
TONVIK_REAPER_FUNCTION(GetTrackEnvelopeByChunkName,
                       TrackEnvelope* (*)(MediaTrack* track, const char* chunkNameOrGuid))
TONVIK_REAPER_FUNCTION(ValidatePtr2,
                       bool (*)(ReaProject* project, void* pointer, const char* typeName))
TONVIK_REAPER_FUNCTION(Envelope_GetParentTrack,
                       MediaTrack* (*)(TrackEnvelope* envelope, int* fx, int* parameter))
TONVIK_REAPER_FUNCTION(CountEnvelopePoints, int (*)(TrackEnvelope* envelope))
TONVIK_REAPER_FUNCTION(CountEnvelopePointsEx, int (*)(TrackEnvelope* envelope, int item))
TONVIK_REAPER_FUNCTION(CountAutomationItems, int (*)(TrackEnvelope* envelope))
TONVIK_REAPER_FUNCTION(GetEnvelopePoint,
                       bool (*)(TrackEnvelope* envelope, int point, double* time, double* value,
                                int* shape, double* tension, bool* selected))
TONVIK_REAPER_FUNCTION(GetEnvelopePointEx,
                       bool (*)(TrackEnvelope* envelope, int item, int point, double* time,
                                double* value, int* shape, double* tension, bool* selected))
// With *noSort true the point is added unsorted; Envelope_SortPoints puts it in place.
TONVIK_REAPER_FUNCTION(InsertEnvelopePoint,
                       bool (*)(TrackEnvelope* envelope, double time, double value, int shape,
                                double tension, bool selected, bool* noSort))
TONVIK_REAPER_FUNCTION(InsertEnvelopePointEx,
                       bool (*)(TrackEnvelope* envelope, int item, double time, double value,
                                int shape, double tension, bool selected, bool* noSort))
// Not every REAPER offers the plain form.
TONVIK_REAPER_FUNCTION(DeleteEnvelopePoint, bool (*)(TrackEnvelope* envelope, int point))
TONVIK_REAPER_FUNCTION(DeleteEnvelopePointEx,
                       bool (*)(TrackEnvelope* envelope, int item, int point))
TONVIK_REAPER_FUNCTION(Envelope_SortPoints, bool (*)(TrackEnvelope* envelope))
TONVIK_REAPER_FUNCTION(Envelope_SortPointsEx, bool (*)(TrackEnvelope* envelope, int item))
// The raw envelope value at a time (sample rate 0 and no samples: one value).
TONVIK_REAPER_FUNCTION(Envelope_Evaluate,
                       int (*)(TrackEnvelope* envelope, double time, double sampleRate,
                               int samplesRequested, double* value, double* slope,
                               double* secondSlope, double* thirdSlope))
TONVIK_REAPER_FUNCTION(GetEnvelopeScalingMode, int (*)(TrackEnvelope* envelope))
// Between a control's value and the envelope's raw value, for a scaling mode.
TONVIK_REAPER_FUNCTION(ScaleToEnvelopeMode, double (*)(int scalingMode, double value))
TONVIK_REAPER_FUNCTION(ScaleFromEnvelopeMode, double (*)(int scalingMode, double value))
TONVIK_REAPER_FUNCTION(GetSetEnvelopeInfo_String,
                       bool (*)(TrackEnvelope* envelope, const char* key, char* value, bool set))

// Transport positions: GetPlayState has bit 0 set while playing, 1 while paused, 2 while
// recording.
TONVIK_REAPER_FUNCTION(GetPlayPosition, double (*)())
TONVIK_REAPER_FUNCTION(GetCursorPosition, double (*)())

// REAPER's resource folder.
TONVIK_REAPER_FUNCTION(GetResourcePath, const char* (*)())

// Value texts (64-byte buffers).
TONVIK_REAPER_FUNCTION(mkvolstr, void (*)(char* text, double volume))
TONVIK_REAPER_FUNCTION(mkpanstr, void (*)(char* text, double pan))

// State chunks.
TONVIK_REAPER_FUNCTION(GetTrackStateChunk,
                       bool (*)(MediaTrack* track, char* chunk, int size, bool isUndo))
TONVIK_REAPER_FUNCTION(GetItemStateChunk,
                       bool (*)(MediaItem* item, char* chunk, int size, bool isUndo))
TONVIK_REAPER_FUNCTION(GetEnvelopeStateChunk,
                       bool (*)(TrackEnvelope* envelope, char* chunk, int size, bool isUndo))
// A chunk REAPER cannot read is refused and changes nothing.
TONVIK_REAPER_FUNCTION(SetTrackStateChunk,
                       bool (*)(MediaTrack* track, const char* chunk, bool isUndo))

// Audition tracks, their items, takes and sources. A take owns the source it is given.
TONVIK_REAPER_FUNCTION(InsertTrackAtIndex, void (*)(int index, bool wantDefaults))
TONVIK_REAPER_FUNCTION(TrackList_AdjustWindows, void (*)(bool isMinor))
TONVIK_REAPER_FUNCTION(UpdateArrange, void (*)())
TONVIK_REAPER_FUNCTION(CountTrackMediaItems, int (*)(MediaTrack* track))
TONVIK_REAPER_FUNCTION(GetTrackMediaItem, MediaItem* (*)(MediaTrack* track, int index))
TONVIK_REAPER_FUNCTION(DeleteTrackMediaItem, bool (*)(MediaTrack* track, MediaItem* item))
TONVIK_REAPER_FUNCTION(AddMediaItemToTrack, MediaItem* (*)(MediaTrack* track))
TONVIK_REAPER_FUNCTION(AddTakeToMediaItem, MediaItem_Take* (*)(MediaItem* item))
TONVIK_REAPER_FUNCTION(SetMediaItemInfo_Value,
                       bool (*)(MediaItem* item, const char* key, double value))
TONVIK_REAPER_FUNCTION(SetMediaItemTakeInfo_Value,
                       bool (*)(MediaItem_Take* take, const char* key, double value))
TONVIK_REAPER_FUNCTION(SetActiveTake, void (*)(MediaItem_Take* take))
TONVIK_REAPER_FUNCTION(GetActiveTake, MediaItem_Take* (*)(MediaItem* item))
TONVIK_REAPER_FUNCTION(SetMediaItemTake_Source, bool (*)(MediaItem_Take* take, PCM_source* source))
TONVIK_REAPER_FUNCTION(GetMediaItemTake_Source, PCM_source* (*)(MediaItem_Take* take))
TONVIK_REAPER_FUNCTION(GetMediaSourceFileName,
                       void (*)(PCM_source* source, char* fileName, int fileNameSize))
// Null for a file REAPER cannot read.
TONVIK_REAPER_FUNCTION(PCM_Source_CreateFromFile, PCM_source* (*)(const char* fileName))
TONVIK_REAPER_FUNCTION(PCM_Source_Destroy, void (*)(PCM_source* source))
// Seconds; *lengthIsQuarterNotes is set for sources measured in beats.
TONVIK_REAPER_FUNCTION(GetMediaSourceLength,
                       double (*)(PCM_source* source, bool* lengthIsQuarterNotes))
TONVIK_REAPER_FUNCTION(GetMediaSourceSampleRate, int (*)(PCM_source* source))
TONVIK_REAPER_FUNCTION(GetMediaSourceNumChannels, int (*)(PCM_source* source))

// Render settings and the audio device. GetSetProjectInfo_String reads into a buffer of 4096
// bytes.
TONVIK_REAPER_FUNCTION(GetSetProjectInfo,
                       double (*)(ReaProject* project, const char* key, double value, bool set))
TONVIK_REAPER_FUNCTION(GetSetProjectInfo_String,
                       bool (*)(ReaProject* project, const char* key, char* value, bool set))
TONVIK_REAPER_FUNCTION(GetAudioDeviceInfo,
                       bool (*)(const char* attribute, char* value, int valueSize))
TONVIK_REAPER_FUNCTION(Audio_Quit, void (*)())
TONVIK_REAPER_FUNCTION(Audio_Init, void (*)())
// The amplitude factor that brings the source to the target: normalizeTo 0 is integrated
// loudness (LUFS-I), 3 true peak (dBTP); start and end 0 mean the whole source.
inline constexpr int kNormalizeLoudness = 0;
inline constexpr int kNormalizeTruePeak = 3;
TONVIK_REAPER_FUNCTION(CalculateNormalization, double (*)(PCM_source* source, int normalizeTo,
                                                          double target, double start, double end))
// Hardware outputs and solo. CreateTrackSend with no destination makes a hardware output and
// answers its index (negative on failure); RemoveTrackSend takes a category as the send
// readers do. SetTrackUISolo: solo 1 solos, 0 unsolos, negative toggles; ignore-group flags 1
// (track grouping) and 2 (selection ganging); negative on failure.
TONVIK_REAPER_FUNCTION(CreateTrackSend, int (*)(MediaTrack* track, MediaTrack* destination))
TONVIK_REAPER_FUNCTION(RemoveTrackSend, bool (*)(MediaTrack* track, int category, int sendIndex))
TONVIK_REAPER_FUNCTION(SetTrackUISolo, int (*)(MediaTrack* track, int solo, int ignoreGroupFlags))
TONVIK_REAPER_FUNCTION(DeleteTrack, void (*)(MediaTrack* track))

// The timeline of the active project. GetSetRepeat: -1 asks, 0 clears, 1 sets, above 1
// toggles; answers the state. GetSet_LoopTimeRange with isLoop false is the time selection.
TONVIK_REAPER_FUNCTION(SetEditCurPos, void (*)(double time, bool moveView, bool seekPlay))
TONVIK_REAPER_FUNCTION(GetSetRepeat, int (*)(int value))
TONVIK_REAPER_FUNCTION(GetSet_LoopTimeRange, void (*)(bool isSet, bool isLoop, double* start,
                                                      double* end, bool allowAutoSeek))
TONVIK_REAPER_FUNCTION(UpdateTimeline, void (*)())
// The project's folder, cut and NUL-terminated.
TONVIK_REAPER_FUNCTION(GetProjectPathEx, void (*)(ReaProject* project, char* path, int pathSize))

// What a render of the project depends on beyond its tracks: item places, the tempo map and
// the play rate.
TONVIK_REAPER_FUNCTION(GetMediaItemInfo_Value, double (*)(MediaItem* item, const char* key))
TONVIK_REAPER_FUNCTION(Master_GetPlayRate, double (*)(ReaProject* project))
TONVIK_REAPER_FUNCTION(GetProjectTimeSignature2,
                       void (*)(ReaProject* project, double* bpm, double* beatsPerInterval))
TONVIK_REAPER_FUNCTION(CountTempoTimeSigMarkers, int (*)(ReaProject* project))
TONVIK_REAPER_FUNCTION(GetTempoTimeSigMarker,
                       bool (*)(ReaProject* project, int marker, double* time, int* measure,
                                double* beat, double* bpm, int* numerator, int* denominator,
                                bool* linearTempo))
// A modal question; type 4 offers Yes (answer 6) and No (answer 7).
inline constexpr int kMessageBoxYesNo = 4;
inline constexpr int kMessageBoxYes = 6;
inline constexpr int kMessageBoxNo = 7;
TONVIK_REAPER_FUNCTION(ShowMessageBox, int (*)(const char* text, const char* title, int type))
// A modal prompt of fieldCount text fields; the buffer holds the defaults on entry and the
// comma-separated answers on return. False when the user cancels.
TONVIK_REAPER_FUNCTION(GetUserInputs, bool (*)(const char* title, int fieldCount,
                                               const char* captions, char* buffer, int bufferSize))

// The extension shell: the Extensions menu, the floating window of an FX, the focused FX.
// Asks REAPER to show its Extensions menu (the "hookcustommenu" callbacks then fill it).
TONVIK_REAPER_FUNCTION(AddExtensionsMainMenu, bool (*)())
// The FX's floating window (on macOS its content view), null when it does not float.
TONVIK_REAPER_FUNCTION(TrackFX_GetFloatingWindow, HWND (*)(MediaTrack* track, int fx))
// Mode 0 the last touched parameter, 1 the focused FX window. Track -1 is the master; item -1
// a track FX (else the take's item and take); FX bit 24 marks an input FX.
inline constexpr int kFocusedFxWindow = 1;
TONVIK_REAPER_FUNCTION(GetTouchedOrFocusedFX,
                       bool (*)(int mode, int* trackIndex, int* itemIndex, int* takeIndex,
                                int* fxIndex, int* parameter))

#undef TONVIK_REAPER_FUNCTION

// The revision of the host's function set. REAPER's set is fixed once it has entered the
// plug-in, so each function is asked for by name once and kept; the entry moves the revision
// at every load, and so does a host whose set changes later (the simulated REAPER, when a
// function is taken away or served again), and the next fetch of each function asks again.
inline std::atomic<std::uint64_t>& functionSetRevision() {
    static std::atomic<std::uint64_t> revision{0};
    return revision;
}
inline void functionSetChanged() {
    functionSetRevision().fetch_add(1, std::memory_order_relaxed);
}

// The REAPER calls this thread has made. REAPER runs the extension on its UI thread, so the
// active project can change only inside one of them (a modal prompt, a command that opens a
// project): a guard that read the active project after the last call need not read it again.
inline std::uint64_t& callsMade() {
    thread_local std::uint64_t calls = 0;
    return calls;
}

// Whether this thread took a bare function pointer, whose calls are not counted: its guards
// then read the active project at every check again.
inline bool& uncountedCallsPossible() {
    thread_local bool possible = false;
    return possible;
}

// A fetched REAPER function, null when the host does not offer it; each call is counted.
template <typename Signature> class HostFunction;
template <typename Result, typename... Arguments> class HostFunction<Result (*)(Arguments...)> {
  public:
    using Pointer = Result (*)(Arguments...);

    HostFunction() = default;
    HostFunction(std::nullptr_t) {}
    HostFunction(Pointer function) : function_(function) {}

    Result operator()(Arguments... arguments) const {
        ++callsMade();
        return function_(arguments...);
    }
    explicit operator bool() const { return function_ != nullptr; }
    operator Pointer() const {
        uncountedCallsPossible() = true;
        return function_;
    }
    bool operator==(std::nullptr_t) const { return function_ == nullptr; }

  private:
    Pointer function_ = nullptr;
};

// The fetched form of a function of the table above.
template <typename Function> using Fetched = HostFunction<typename Function::type>;

// The function when the host offers it; null otherwise (and for a record without GetFunc).
template <typename Function>
HostFunction<typename Function::type> fetch(const reaper_plugin_info_t& api) {
    struct Fetched {
        const reaper_plugin_info_t* api = nullptr;
        void* (*getFunc)(const char*) = nullptr;
        std::uint64_t revision = 0;
        typename Function::type function = nullptr;
    };
    thread_local Fetched fetched;
    const std::uint64_t revision = functionSetRevision().load(std::memory_order_relaxed);
    if (fetched.api != &api || fetched.getFunc != api.GetFunc || fetched.revision != revision) {
        fetched = {&api, api.GetFunc, revision,
                   api.GetFunc == nullptr
                       ? nullptr
                       : reinterpret_cast<typename Function::type>(api.GetFunc(Function::name))};
    }
    return HostFunction<typename Function::type>(fetched.function);
}

} // namespace tonvik::reaperapi
