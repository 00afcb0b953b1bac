#pragma once

// A simulated REAPER host for tests: it serves the REAPER functions the extension fetches by
// name (one C function table), takes registrations, and holds projects, tracks, sends, FX,
// extension state and undo history that tests build and inspect. Only one may exist at a
// time, because REAPER's C functions carry no context.

#include "reaper/ReaperExtensionApi.h"
#include "standin/reaper/StandinMixBuffers.h"
#include "standin/reaper/StandinObjects.h"
#include "standin/reaper/StandinReadings.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tonvik::standin {

// What the audio device's outputs carried over one block: by the first channel of each output
// pair, interleaved stereo at the device's rate; empty when nothing played.
using HardwareOutputs = std::map<int, std::vector<double>>;
struct PlayedBlock {
    double position = 0.0; // the play position at the block's start
    double rate = 48000.0;
    std::size_t frames = 0;
    HardwareOutputs outputs;
};

// The ident of the test FX whose sound the mix changes: linear gain 2 x its first parameter.
inline constexpr const char* kTestGainFxIdent = "standin-test-gain";
// The ident of a test FX that needs time to settle: it sounds like the test gain FX, but
// follows a written value only once slowFxSettlingSeconds have passed on the host's clock.
inline constexpr const char* kSlowSettlingFxIdent = "standin-test-slow-gain";
// The ident of the test FX that changes the tone: a low-pass (two one-pole stages) whose
// first parameter is the cutoff, 20 Hz to 20 kHz on a logarithmic scale.
inline constexpr const char* kTestLowPassFxIdent = "standin-test-lowpass";

class ReaperStandin {
  public:
    ReaperStandin();
    ~ReaperStandin();
    ReaperStandin(const ReaperStandin&) = delete;
    ReaperStandin& operator=(const ReaperStandin&) = delete;

    static ReaperStandin& current();

    // The record REAPER would hand to the plug-in entry (version 0x20E).
    reaper_plugin_info_t* api() { return &api_; }

    // --- Function table, call counting and faults ---
    void removeFunction(std::string_view name);
    // Serves a function again (one taken with function()).
    void restoreFunction(std::string_view name, void* function) {
        functions_[std::string(name)] = function;
        reaperapi::functionSetChanged();
    }
    bool hasFunction(std::string_view name) const;
    void* function(std::string_view name) const;
    // Calls of a function so far (Register included), whether or not they failed.
    int callCount(std::string_view name) const;
    // Every call in order since the log was last cleared, by function name (with a window,
    // only the last ones); the texts are made when the log is read.
    const std::vector<std::string>& callLog() const;
    // The calls since the log was last cleared, however many of them it holds.
    std::size_t callLogSize() const { return callsSinceClear_; }
    void clearCallLog();
    // Keeps only the names of the last calls in the log, none with 0, so that a long run
    // holds counts instead of every call; without a window the log holds them all.
    void setCallLogWindow(std::size_t names);
    // The nth next call of the function (any function when the name is empty) fails: it
    // returns its failure value and changes nothing.
    void failCall(std::string function, int nth = 1);
    // Runs the action right after the nth next call of the function (any when empty).
    void afterCall(std::string function, int nth, std::function<void()> action);
    // Switches the active tab right after the nth next call.
    void switchProjectAfterCall(std::string function, int nth, ReaProject* project);
    // Forgets every failure and action not yet due.
    void clearCallFaults() { faults_.clear(); }

    // --- Projects and tabs ---
    // A new tab; the first one becomes the active project.
    ReaProject* addProject(std::string path = {});
    void closeProject(ReaProject* project);
    void selectProject(ReaProject* project);
    ReaProject* activeProject() const;
    const std::vector<ReaProject*>& tabs() const { return tabs_; }
    // The project REAPER is loading or saving now, if any.
    ReaProject* projectInLoadSave() const { return loadSave_; }
    // Counts uses of pointers to closed projects (REAPER would have crashed).
    int closedProjectUses() const { return closedProjectUses_; }
    // Saves through the project-config callbacks (is-undo false); the project is clean after.
    ProjectFile saveProject(ReaProject* project);
    // Opens the file in a new tab and makes it active, loading it through the project-config
    // callbacks (is-undo false). With at, the project takes that address: an open tab is
    // replaced in place (as opening into the current tab does), a closed project's address
    // is handed out again (as an allocator may).
    ReaProject* openProject(const ProjectFile& file, ReaProject* at = nullptr);
    // The project an argument names: null is the active one; a closed one gives null.
    ReaProject* resolveProject(ReaProject* project);
    void touch(ReaProject* project); // one change: the change count rises

    // --- Tracks, sends, FX ---
    MediaTrack* addTrack(ReaProject* project, std::string name);
    void deleteTrack(MediaTrack* track);
    void moveTrack(MediaTrack* track, int index);
    void renameTrack(MediaTrack* track, std::string name);
    std::string guidText(const GUID& guid) const;
    std::string trackGuidText(MediaTrack* track) const { return guidText(track->guid); }
    // Track functions refuse deleted tracks (closing a project deletes its tracks) and count
    // every use of one (REAPER would have crashed).
    bool trackAlive(MediaTrack* track);
    int deletedTrackUses() const { return deletedTrackUses_; }
    int addSend(MediaTrack* source, MediaTrack* destination);
    // Hardware outputs are category 1 and come before the sends in GetTrackSendName.
    int addHardwareOutput(MediaTrack* track, std::string name);
    // An FX as REAPER loads it: "Wet", "Bypass" and "Delta" follow the given parameters, and
    // the plug-in's own name is its display name.
    Fx newFx(std::string name, std::vector<Parameter> parameters, std::string ident = {},
             std::string type = "VST");
    // Returns the FX index in the track's ordinary chain.
    int addFx(MediaTrack* track, std::string name, std::vector<Parameter> parameters,
              std::string ident = {}, std::string type = "VST");
    // The extension's Norm Gain JSFX as REAPER loads them: the static stage keeps its gain in
    // its serialised state (0 dB), the legacy stage in parameter 0, in dB from -24 to 24.
    Fx newStaticNormGain();
    Fx newLegacyNormGain();
    // Appends an FX made with newFx or the above; returns its index.
    int appendFx(MediaTrack* track, Fx fx);
    // Puts a JSFX file under Effects/ in the resource folder, where TrackFX_AddByName finds it.
    void installEffect(const std::string& file);
    // Returns REAPER's FX index of a record-input FX (the master's monitoring FX): bit 24 set.
    int addInputFx(MediaTrack* track, std::string name, std::vector<Parameter> parameters);
    // REAPER's FX index of a container's child (both 0-based) in the track's ordinary chain.
    static int containerChildIndex(MediaTrack* track, int container, int child);
    // The GUID pointer TrackFX_GetFXGUID hands out: REAPER's stays valid while the FX lives,
    // wherever in its chain it moves, so it is kept here rather than in the chain itself.
    GUID* handedOutFxGuid(const GUID& guid);
    std::string fxGuidText(MediaTrack* track, int fx) const {
        return guidText(track->fx.at(static_cast<std::size_t>(fx)).guid);
    }
    GUID newGuid();

    // --- Envelopes ---
    // A track envelope by REAPER's chunk name ("<VOLENV2", "<PANENV", ...); volume envelopes
    // use the fader's scaling. Without points an envelope holds the control's value.
    TrackEnvelope* addTrackEnvelope(MediaTrack* track, std::string chunkName);
    TrackEnvelope* addSendEnvelope(MediaTrack* track, int send, std::string chunkName);
    // The envelope of a parameter of an FX of the track's ordinary chain.
    TrackEnvelope* addFxEnvelope(MediaTrack* track, int fx, int parameter);
    // The user removes the envelope, or REAPER gives it a new GUID.
    void deleteEnvelope(TrackEnvelope* envelope);
    void renewEnvelopeGuid(TrackEnvelope* envelope);
    // Envelope functions refuse deleted envelopes and count every use of one.
    bool envelopeAlive(TrackEnvelope* envelope);
    int deletedEnvelopeUses() const { return deletedEnvelopeUses_; }

    // --- Media items and takes ---
    MediaItem* addItem(MediaTrack* track);
    MediaItem_Take* addTake(MediaItem* item);
    // Returns the FX index in the take's chain.
    int addTakeFx(MediaItem_Take* take, std::string name, std::string ident = {},
                  std::string type = "VST");
    bool itemAlive(MediaItem* item) const;
    bool takeAlive(MediaItem_Take* take) const;

    // --- Item sources, renders, the audio device ---
    // Removes the item from its track; its takes' sources are freed.
    void removeItem(MediaItem* item);
    // An item at the position holding the source for its whole length, with one active take.
    MediaItem_Take* addSourceItem(MediaTrack* track, std::unique_ptr<PCM_source> source,
                                  double position = 0.0, double takeVolume = 1.0);
    // The device's rate while the audio system runs and no project forces another; a test may
    // give the text GetAudioDeviceInfo answers for "SRATE" instead.
    double deviceNativeRate = 48000.0;
    std::optional<std::string> deviceRateText;
    bool audioRunning() const { return audioRunning_; }
    double deviceRate() const { return deviceRate_; }
    int audioRestarts() const { return audioRestarts_; }
    void audioQuit();
    void audioInit();
    // Called when a project's rate settings change: a running device follows a forced rate of
    // the active project and keeps it until the audio system restarts.
    void projectRateChanged(ReaProject* project);
    // The rate a render of the project runs at when RENDER_SRATE is 0.
    double projectSampleRate(ReaProject* project) const;
    // Sidecars are named render file + ".reapeaks" unless this is set; then the render file's
    // extension is replaced.
    bool peaksReplaceExtension = false;
    // What action 42230 does: the master mix as the render settings say, written to a file;
    // the path written, or none when the settings give nothing to write.
    std::optional<std::string> renderProject(ReaProject* project);
    // The master mix of the project, interleaved stereo, frames from start at the rate, in a
    // buffer from the host's pool of mix buffers.
    std::vector<double> mixMaster(ReaProject* project, double start, std::size_t frames,
                                  double rate);
    // What reaches the audio device's outputs from the project, frames from start at the rate:
    // by the first channel of each output pair, interleaved stereo.
    HardwareOutputs mixHardwareOutputs(ReaProject* project, double start, std::size_t frames,
                                       double rate);
    // While something listens, each turn of the main loop plays a block on the device: what the
    // active project's hardware outputs carry for the time that passed while the transport
    // plays (over the loop's end while repeat is on), nothing while it does not.
    std::function<void(const PlayedBlock&)> outputsPlayed;
    // Every file action 42230 wrote, in order.
    const std::vector<std::string>& renderedFiles() const { return renderedFiles_; }
    // Told of every file action 42230 writes, as it is written, with the project rendered.
    std::function<void(const ReaProject&, const std::string&)> renderWritten;

    // The time the slow-settling test FX follow; a test hands in the adapter's clock.
    std::function<std::chrono::steady_clock::time_point()> clock = [] {
        return std::chrono::steady_clock::now();
    };
    double slowFxSettlingSeconds = 2.0;
    // Notes a parameter write on the host's clock.
    void parameterWritten(Parameter& parameter, double value);

    // --- Items in time, the tempo map, questions ---
    // An item with its place and, when a file is named, one take whose source reads it (an
    // offline source when the file holds no audio).
    MediaItem* addMediaItem(MediaTrack* track, double position, double length,
                            std::string sourceFile = {});
    // ShowMessageBox records every question, runs the action while it is open, and answers
    // with the next scripted answer (6 Yes, 7 No), No when none is left.
    struct MessageBoxQuestion {
        std::string text;
        std::string title;
        int type = 0;
    };
    std::vector<MessageBoxQuestion> messageBoxQuestions;
    std::vector<int> messageBoxAnswers;
    std::function<void()> whileMessageBoxOpen;
    // GetUserInputs records every prompt and answers with the next scripted text (copied into
    // the caller's buffer, cut to fit), or cancels for an empty answer or when none is left.
    struct UserInputsPrompt {
        std::string title;
        int fieldCount = 0;
        std::string captions;
        std::string defaultText; // the buffer's text on entry
        int bufferSize = 0;
    };
    std::vector<UserInputsPrompt> userInputsPrompts;
    std::vector<std::optional<std::string>> userInputsAnswers;

    // Where REAPER's documentation leaves an answer open: which reading the host gives.
    StandinReadings readings;

    // --- State chunks ---
    // Rewrites every track chunk REAPER hands out, as a damaged or unusual project would.
    std::function<std::string(std::string)> trackChunkFilter;

    // --- The last-touched parameter ---
    struct TouchedParameter {
        int trackNumber = 0; // 0 the master, 1 the first track; high 16 bits: a media item
        int fxNumber = 0;    // bit 24: record-input or monitoring FX
        int parameter = 0;
    };
    std::optional<TouchedParameter> lastTouched;
    // The user moves a parameter of an FX of the track (fx as REAPER numbers it).
    void touchParameter(MediaTrack* track, int fx, int parameter);

    // A folder of this host's own, made for it and removed with it.
    const std::string& resourcePath() const { return resourcePath_; }

    // --- Extension state ---
    // GetProjExtState fills every byte of any buffer it is given, with no terminator, as a
    // value larger than every buffer would.
    bool projectStateOverflows = false;
    std::optional<std::string> globalExtState(const std::string& section,
                                              const std::string& key) const;
    bool globalExtStatePersisted(const std::string& section, const std::string& key) const;
    void setGlobalExtState(const std::string& section, const std::string& key, std::string value,
                           bool persist = true);
    std::optional<std::string> projectExtState(ReaProject* project, const std::string& section,
                                               const std::string& key) const;
    void setProjectExtState(ReaProject* project, const std::string& section, const std::string& key,
                            std::string value);

    // --- Undo ---
    // Undo points whose flags share a bit with this also carry the project's extension state,
    // and loading one puts that state back before the extension's callbacks run.
    int undoExtStateFlags = 0;
    // Makes an undo state as the end of an outermost undo block does.
    void makeUndoState(ReaProject* project, std::string description, int flags);
    // Loads an earlier or later undo state through the project-config callbacks.
    bool undo(ReaProject* project);
    bool redo(ReaProject* project);

    // --- Registrations, timers, commands ---
    int registrationCount(std::string_view name) const;
    const std::vector<std::string>& registrationLog() const { return registrationLog_; }
    std::vector<void*> registered(std::string_view name) const;
    // The command number of a registered custom action by its id string, as REAPER's
    // NamedCommandLookup answers it; 0 when none is registered.
    int namedCommandLookup(std::string_view actionId) const;
    // Calls every registered timer once.
    void pumpTimers();
    // Commands that reached REAPER's own handling (not consumed by a hook).
    const std::vector<int>& executedCommands() const { return executedCommands_; }
    int playState = 0;           // bit 0 playing, bit 1 paused, bit 2 recording
    double playPosition = 0.0;   // seconds
    double cursorPosition = 0.0; // the edit cursor, seconds
    // Time passes for a playing transport: the play position moves on, and wraps at the loop
    // range's end while repeat is on.
    void advancePlayback(double seconds);

    // One turn of REAPER's main loop: the transport moves on by the seconds, then every
    // registered timer runs. The screen's main loop turns once each kTimerTickSeconds;
    // passTime runs such turns of at most kTimerTickSeconds each.
    static constexpr double kTimerTickSeconds = 1.0 / 30.0;
    void timerTick(double seconds);
    void passTime(double seconds);

    // --- Windows and menus (standin/reaper/appkit makes them real) ---
    // REAPER's main window, as the record's hwnd_main names it.
    void setMainWindow(HWND window) { api_.hwnd_main = window; }
    // AddExtensionsMainMenu was called.
    bool extensionsMenuAdded() const { return extensionsMenuAdded_; }
    void addExtensionsMenu() { extensionsMenuAdded_ = true; }
    // REAPER builds a menu of its own: every "hookcustommenu" callback sees it, with flag 0 on
    // the menu's first build and 1 on every later show.
    void buildCustomMenu(const char* menuId, HMENU menu, int flag);
    // The floating window of an FX (of a track's chains or of a take), by the FX's GUID; a
    // null handle: it floats no more.
    void setFloatingWindow(const GUID& fx, HWND handle);
    HWND floatingWindow(const GUID& fx) const;
    void forgetFloatingWindow(HWND handle);
    // The FX whose window has the focus, as GetTouchedOrFocusedFX mode 1 answers it.
    struct FocusedFx {
        int trackIndex = 0; // -1 the master
        int itemIndex = -1; // -1 a track FX; else the take's item on the track
        int takeIndex = -1;
        int fxIndex = 0; // as REAPER numbers it (bit 24: input FX)
        bool operator==(const FocusedFx&) const = default;
    };
    std::optional<FocusedFx> focusedFx;

    // For the C functions: register, unregister, run a command.
    int registerName(const char* name, void* info);
    void runCommand(int command, int flag);

    // For the C functions: counts and logs the call; true when it must fail. The name is the
    // function's literal, kept by its address, so that a call costs the host next to nothing.
    bool beginCall(const char* name);
    void endCall();

  private:
    struct CallFault {
        std::string function;
        int remaining = 0;
        std::function<void()> action; // empty: the call fails
    };

    template <typename Function> void serve(typename Function::type function) {
        functions_[Function::name] = reinterpret_cast<void*>(function);
    }
    void serveProjects();
    void serveExtState();
    void serveUndo();
    void serveTracks();
    void serveSends();
    void serveFx();
    void serveFxText();
    void serveFxConfig();
    void serveCommands();
    void serveFxChain();
    void serveItems();
    void serveEnvelopes();
    void serveEnvelopePoints();
    void serveTrackChunks();
    void serveTrackItems();
    void serveTrackList();
    void serveRender();
    void serveNormalization();
    void serveTransport();
    void serveTrackEdits();
    void serveItemChunks();
    void serveTempo();
    void serveDialogs();
    void serveWindows();
    void makeResourceFolder();
    void loadUndoState(ReaProject* project, const UndoState& state);
    std::shared_ptr<const ProjectContent> projectContent(const ReaProject& project) const;
    void restoreProjectContent(ReaProject* project, const ProjectContent& content);
    // A project with no content, new or at the given address, listed as a tab.
    ReaProject* placeProject(std::string path, ReaProject* at);
    MediaTrack* newTrack(ReaProject* project, const SavedTrack& saved, bool master);
    // An envelope of the track holding the control's value, in the envelope's scaling.
    TrackEnvelope* newEnvelope(MediaTrack* track, std::string chunkName, double controlValue);
    // The project-config callbacks, with the project as the one in load or save: what they
    // write for it, the begin of a load, and a loaded state's lines (chunks nobody owns are
    // skipped).
    std::vector<std::string> collectExtensionLines(ReaProject* project, bool isUndo);
    void beginLoad(ReaProject* project, bool isUndo);
    void feedExtensionLines(ReaProject* project, const std::vector<std::string>& lines,
                            bool isUndo);

    reaper_plugin_info_t api_{};
    std::map<std::string, void*, std::less<>> functions_;
    // The calls logged, by the address of the name's literal, the calls of each literal so
    // far, and how many names the log keeps (none: all).
    std::vector<const char*> calls_;
    std::size_t callsSinceClear_ = 0;
    std::unordered_map<const char*, int> callCounts_;
    std::optional<std::size_t> callLogWindow_;
    mutable std::vector<std::string> callLog_; // the texts of the first calls_, made when read
    std::vector<CallFault> faults_;
    std::vector<std::function<void()>> pendingActions_;

    std::vector<std::unique_ptr<ReaProject>> allProjects_;
    std::vector<std::unique_ptr<MediaTrack>> allTracks_;
    std::unordered_set<const MediaTrack*> ownedTracks_; // those of allTracks_, to know a pointer
    std::vector<std::unique_ptr<TrackEnvelope>> allEnvelopes_;
    std::vector<std::unique_ptr<MediaItem>> allItems_;
    std::vector<ReaProject*> tabs_;
    ReaProject* active_ = nullptr;
    ReaProject* loadSave_ = nullptr;
    int closedProjectUses_ = 0;
    int deletedTrackUses_ = 0;
    std::map<std::string, std::unique_ptr<GUID>> handedOutFxGuids_;
    int deletedEnvelopeUses_ = 0;
    std::uint32_t guidCounter_ = 0;
    std::string resourcePath_;

    struct GlobalValue {
        std::string value;
        bool persist = false;
    };
    std::map<ExtStateKey, GlobalValue> globalExtState_;

    std::vector<std::pair<std::string, void*>> registrations_;
    std::vector<std::string> registrationLog_;
    int nextCommandId_ = 50000;
    std::map<void*, int> customActionIds_; // by the registered record
    // An action id string keeps its command number for the session, as in REAPER.
    std::map<std::string, int, std::less<>> commandNumbers_;
    KbdSectionInfo mainSection_{0, "Main"};
    bool extensionsMenuAdded_ = false;
    std::map<std::string, HWND> floatingWindows_; // by the FX's GUID text
    std::vector<int> executedCommands_;

    // Plays the block of the time that passed to whoever listens.
    void playOutputs(double seconds);
    double playedFrameShare_ = 0.0; // the part of a frame the last block left over

    bool audioRunning_ = true;
    double deviceRate_ = 48000.0;
    int audioRestarts_ = 0;
    std::vector<std::string> renderedFiles_;
    // Kept across renders; renderProject hands its mix back once written.
    MixBufferPool mixBuffers_;
};

// Counts, logs and fault-checks one C call; runs the after-call actions when it ends.
class StandinCall {
  public:
    explicit StandinCall(const char* name)
        : host_(ReaperStandin::current()), failed_(host_.beginCall(name)) {}
    ~StandinCall() { host_.endCall(); }
    StandinCall(const StandinCall&) = delete;
    StandinCall& operator=(const StandinCall&) = delete;

    bool failed() const { return failed_; }
    ReaperStandin& host() const { return host_; }

  private:
    ReaperStandin& host_;
    bool failed_;
};

// Copies the text into a C buffer, cut and NUL-terminated when it does not fit.
void copyToBuffer(std::string_view text, char* buffer, int bufferSize);

// Stores the value where a C function's caller asked for it (a null pointer asks for nothing).
template <typename T, typename V> void storeIfWanted(T* out, V value) {
    if (out != nullptr) {
        *out = value;
    }
}

bool sameGuid(const GUID& a, const GUID& b);

// An info value as REAPER stores it: "B_" keys become 0 or 1, "I_" keys whole numbers.
double coercedInfoValue(std::string_view key, double value);

} // namespace tonvik::standin
