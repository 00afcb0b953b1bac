// Named config parameters of the simulated host's FX (identity, type, containers, processor
// states), the last-touched parameter, control-surface track numbers and the resource folder.

#include "standin/reaper/StandinFxLookup.h"

#include <algorithm>
#include <string_view>

namespace tonvik::standin {

namespace {

// Answers reads and writes of named FX settings, remembers the last-touched parameter and maps
// control-surface numbers to tracks. A read on a track finds the FX with liveFx, then
// copyNamedConfig asks namedConfig for the text and copies it to the caller's buffer; it needs
// only a chain, an index and an FX, so take FX can use it too. Writes bypass that path and change
// the FX's states or the host's lastTouched directly. Both touchParameter and the "last_touched"
// write number tracks with trackNumberOf, so the two must keep agreeing.
constexpr std::string_view kContainerItem = "container_item.";

// Reads and writes both test keys here, so a kind added to this list becomes readable and settable
// together.
bool isStateKind(std::string_view key) {
    return key == "vst_chunk_program" || key == "vst_chunk" || key == "clap_chunk";
}

// The nested FX index of "container_item.N" of the container at fx in the chain; none for a
// bad N or a container outside the chain (record-input FX have no containers here).
std::optional<int> containerItem(std::vector<Fx>* chain, int fx, const Fx& container,
                                 std::string_view key) {
    const std::string_view number = key.substr(kContainerItem.size());
    // Six digits at most keep std::stoi within int, and the digit test turns away signs and
    // spaces, so stoi below cannot throw.
    if (chain == nullptr || number.empty() || number.size() > 6 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int child = std::stoi(std::string(number));
    if (static_cast<std::size_t>(child) >= container.children.size()) {
        return std::nullopt;
    }
    // A plain index is already a whole path: fx 2 gives {2}, and child 1 makes it {2, 1} for
    // nestedFxIndex. An index from kContainerChildBase up must first be unpacked into its places.
    std::optional<std::vector<int>> path =
        fx < kContainerChildBase ? std::optional(std::vector<int>{fx}) : nestedFxPath(*chain, fx);
    if (!path) {
        return std::nullopt;
    }
    path->push_back(child);
    return nestedFxIndex(*chain, *path);
}

// The text a key answers for the FX; none when the FX does not have it.
std::optional<std::string> namedConfig(std::vector<Fx>* chain, int fx, const Fx& found,
                                       std::string_view key) {
    if (key == "fx_ident") {
        return found.ident;
    }
    if (key == "fx_type") {
        return found.type;
    }
    // An empty plug-in name counts as a missing key, so the read fails instead of succeeding with
    // empty text.
    if (key == "fx_name") {
        return found.pluginName.empty() ? std::nullopt : std::optional(found.pluginName);
    }
    if (key == "parallel") {
        return found.parallel;
    }
    if (key == "channel_config") {
        return found.channelConfig;
    }
    // An FX that is no container falls through to the end for both container keys, so the read
    // fails rather than answering 0.
    if (found.container && key == "container_count") {
        return std::to_string(found.children.size());
    }
    if (found.container && key.starts_with(kContainerItem)) {
        const std::optional<int> item = containerItem(chain, fx, found, key);
        return item ? std::optional(std::to_string(*item)) : std::nullopt;
    }
    if (isStateKind(key)) {
        const auto state = found.states.find(std::string(key));
        return state == found.states.end() ? std::nullopt : std::optional(state->second);
    }
    return std::nullopt;
}

} // namespace

bool copyNamedConfig(std::vector<Fx>* chain, int fx, const Fx* found, const char* key, char* value,
                     int valueSize) {
    // Empties the buffer first, so a refusal below leaves no text of an earlier call behind.
    copyToBuffer({}, value, valueSize);
    if (found == nullptr || key == nullptr) {
        return false;
    }
    const std::optional<std::string> text = namedConfig(chain, fx, *found, key);
    // With this reading the terminator needs room too: 8 characters fail in a buffer of 8 and pass
    // in one of 9. A negative size counts as 0, since the cast would otherwise make it huge.
    if (!text || (ReaperStandin::current().readings.namedConfigRefusesShortBuffers &&
                  text->size() >= static_cast<std::size_t>(std::max(valueSize, 0)))) {
        return false;
    }
    copyToBuffer(*text, value, valueSize);
    return true;
}

namespace {

bool trackFxGetNamedConfigParm(MediaTrack* track, int fx, const char* key, char* value,
                               int valueSize) {
    StandinCall call("TrackFX_GetNamedConfigParm");
    const Fx* found = liveFx(call, track, fx);
    // The record-input bit has its meaning only below kContainerChildBase; in a nested index the
    // same bit is part of the path. Input FX pass a null chain, which stops only the
    // "container_item." keys.
    const bool input = fx >= 0 && fx < kContainerChildBase && (fx & reaperapi::kRecordInputFx) != 0;
    return copyNamedConfig(found == nullptr || input ? nullptr : &track->fx, fx, found, key, value,
                           valueSize);
}

// The master is 0 and other tracks count from 1, so the project's first track gives 0 + 1 = 1.
int trackNumberOf(MediaTrack* track) {
    if (track->master) {
        return 0;
    }
    const std::vector<MediaTrack*>& tracks = track->project->tracks;
    return static_cast<int>(std::find(tracks.begin(), tracks.end(), track) - tracks.begin()) + 1;
}

// "last_touched" "-1" forgets the touch of a parameter of this FX; the state kinds set a
// processor state.
bool trackFxSetNamedConfigParm(MediaTrack* track, int fx, const char* key, const char* value) {
    StandinCall call("TrackFX_SetNamedConfigParm");
    Fx* found = liveFx(call, track, fx);
    if (found == nullptr || key == nullptr || value == nullptr) {
        return false;
    }
    const std::string_view name = key;
    ReaperStandin& host = call.host();
    // Succeeds even when nothing was cleared; the touch goes only if both track number and FX
    // index match, whichever parameter it was.
    if (name == "last_touched" && std::string_view(value) == "-1") {
        if (host.lastTouched && host.lastTouched->trackNumber == trackNumberOf(track) &&
            host.lastTouched->fxNumber == fx) {
            host.lastTouched.reset();
        }
        return true;
    }
    if (isStateKind(name)) {
        found->states[std::string(name)] = value;
        host.touch(track->project);
        return true;
    }
    return false;
}

bool getLastTouchedFx(int* trackNumber, int* fxNumber, int* parameterNumber) {
    StandinCall call("GetLastTouchedFX");
    const auto& touched = call.host().lastTouched;
    // On false the three outputs keep their old values. A caller may pass null for a number it
    // does not need.
    if (call.failed() || !touched) {
        return false;
    }
    if (trackNumber != nullptr) {
        *trackNumber = touched->trackNumber;
    }
    if (fxNumber != nullptr) {
        *fxNumber = touched->fxNumber;
    }
    if (parameterNumber != nullptr) {
        *parameterNumber = touched->parameter;
    }
    return true;
}

// The inverse of trackNumberOf: 0 is the master and 1 the first track. With 3 tracks, index 3 is
// still valid, so the bound is tested with > and not >=.
MediaTrack* csurfTrackFromId(int index, bool) {
    StandinCall call("CSurf_TrackFromID");
    ReaProject* project = call.failed() ? nullptr : call.host().resolveProject(nullptr);
    if (project == nullptr || index < 0 ||
        static_cast<std::size_t>(index) > project->tracks.size()) {
        return nullptr;
    }
    return index == 0 ? project->master : project->tracks[static_cast<std::size_t>(index) - 1];
}

const char* getResourcePath() {
    StandinCall call("GetResourcePath");
    return call.failed() ? nullptr : call.host().resourcePath().c_str();
}

} // namespace

void ReaperStandin::serveFxConfig() {
    serve<reaperapi::TrackFX_GetNamedConfigParm>(&trackFxGetNamedConfigParm);
    serve<reaperapi::TrackFX_SetNamedConfigParm>(&trackFxSetNamedConfigParm);
    serve<reaperapi::GetLastTouchedFX>(&getLastTouchedFx);
    serve<reaperapi::CSurf_TrackFromID>(&csurfTrackFromId);
    serve<reaperapi::GetResourcePath>(&getResourcePath);
}

// Keeps one touch for the whole host, replacing the former one, and stores the track's number at
// this moment rather than its pointer.
void ReaperStandin::touchParameter(MediaTrack* track, int fx, int parameter) {
    lastTouched = TouchedParameter{trackNumberOf(track), fx, parameter};
}

} // namespace tonvik::standin
