// Save Render: the heard candidate's retained render copied into the project's folder and put
// on a new muted track, routed to the master's hardware outputs, in one undo step. A failure
// while the track is made takes the track and the copy away again.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/ReaperUndo.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/routing/ReaperRoutingLive.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tonvik {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSaveRenderUndo = "Tonvik: Save Render";
constexpr const char* kSavedRenderName = "Saved render #";
constexpr int kProjectPathBuffer = 4096;
constexpr int kTrackNameBuffer = 256;
constexpr int kTrackStringBuffer = 4096;

bool saveRenderFunctionsAvailable(const reaper_plugin_info_t& api) {
    return reaperapi::fetch<reaperapi::CountTracks>(api) != nullptr &&
           reaperapi::fetch<reaperapi::DeleteTrack>(api) != nullptr &&
           reaperapi::fetch<reaperapi::GetMasterTrack>(api) != nullptr &&
           reaperapi::fetch<reaperapi::GetProjectPathEx>(api) != nullptr &&
           reaperapi::fetch<reaperapi::GetTrack>(api) != nullptr &&
           reaperapi::fetch<reaperapi::GetTrackName>(api) != nullptr &&
           reaperapi::fetch<reaperapi::InsertTrackAtIndex>(api) != nullptr &&
           reaperapi::fetch<reaperapi::Undo_BeginBlock2>(api) != nullptr &&
           reaperapi::fetch<reaperapi::Undo_EndBlock2>(api) != nullptr &&
           reaperapi::fetch<reaperapi::EnumProjects>(api) != nullptr;
}

// The project's folder, when the project has one that exists. An unsaved project is told by
// its file name: REAPER may name its default media folder for one.
std::optional<fs::path> projectFolder(const NativeOperation& operation) {
    const std::optional<std::string> file = projectFilePath(operation.api(), operation.project());
    if (!operation.current() || !file || file->empty()) {
        return std::nullopt;
    }
    std::array<char, kProjectPathBuffer> path{};
    reaperapi::fetch<reaperapi::GetProjectPathEx>(operation.api())(operation.project(), path.data(),
                                                                   kProjectPathBuffer);
    path.back() = '\0';
    if (!operation.current() || path.front() == '\0') {
        return std::nullopt;
    }
    std::error_code error;
    const fs::path folder(path.data());
    if (!fs::is_directory(folder, error)) {
        return std::nullopt;
    }
    return folder;
}

struct NameCheck {
    bool taken = false;
    int trackCount = 0;
};

// Whether a track of the project is named exactly so, and how many tracks there are.
std::optional<NameCheck> trackNameTaken(const NativeOperation& operation, const std::string& name) {
    const reaper_plugin_info_t& api = operation.api();
    const int count = reaperapi::fetch<reaperapi::CountTracks>(api)(operation.project());
    if (!operation.current() || count < 0) {
        return std::nullopt;
    }
    const auto getTrack = reaperapi::fetch<reaperapi::GetTrack>(api);
    const auto getName = reaperapi::fetch<reaperapi::GetTrackName>(api);
    for (int i = 0; i < count; ++i) {
        MediaTrack* track = getTrack(operation.project(), i);
        if (!operation.current() || track == nullptr) {
            return std::nullopt;
        }
        std::array<char, kTrackNameBuffer> buffer{};
        const bool read = getName(track, buffer.data(), kTrackNameBuffer);
        buffer.back() = '\0';
        if (!operation.current()) {
            return std::nullopt;
        }
        if (read && name == buffer.data()) {
            return NameCheck{true, count};
        }
    }
    return NameCheck{false, count};
}

struct FreeName {
    std::string name;
    int trackCount = 0; // as the name was chosen
};

// The first "Saved render #n" that names neither a file in the folder nor a track.
std::optional<FreeName> firstFreeName(const NativeOperation& operation, const fs::path& folder) {
    for (int n = 1;; ++n) {
        std::string name = kSavedRenderName + std::to_string(n);
        std::error_code error;
        const bool fileExists = fs::exists(folder / (name + ".wav"), error);
        if (error) {
            return std::nullopt;
        }
        const std::optional<NameCheck> check = trackNameTaken(operation, name);
        if (!check) {
            return std::nullopt;
        }
        if (!fileExists && !check->taken) {
            return FreeName{std::move(name), check->trackCount};
        }
    }
}

bool setTrackName(const reaper_plugin_info_t& api, MediaTrack* track, const std::string& name) {
    const auto set = reaperapi::fetch<reaperapi::GetSetMediaTrackInfo_String>(api);
    if (set == nullptr) {
        return false;
    }
    std::array<char, kTrackStringBuffer> value{};
    std::snprintf(value.data(), value.size(), "%s", name.c_str());
    return set(track, "P_NAME", value.data(), true);
}

struct SavedRenderTrack {
    const fs::path& copy;
    const std::string& name;
    const std::vector<HardwareOutputSend>& outputs;
    double position = 0.0;
    double takeVolume = 1.0;
    int expectedIndex = 0; // the track count the name was chosen at
};

// Appends and sets up the track, stopping at the first failure. Answers the track appended,
// if any, and whether it is complete; from the hardware outputs on, the copy is the track's.
struct TrackCreation {
    MediaTrack* track = nullptr;
    bool ownsCopy = false;
    bool complete = false;
};

TrackCreation createSavedRenderTrack(const NativeOperation& operation,
                                     const SavedRenderTrack& spec) {
    const reaper_plugin_info_t& api = operation.api();
    HostAdapter* adapter = operation.adapter();
    TrackCreation made;
    const int count = reaperapi::fetch<reaperapi::CountTracks>(api)(operation.project());
    // A count other than the one the name was chosen at is a failed read: the track must be
    // appended, never put in front of the user's tracks.
    if (!operation.current() || count != spec.expectedIndex) {
        return made;
    }
    const auto getTrack = reaperapi::fetch<reaperapi::GetTrack>(api);
    reaperapi::fetch<reaperapi::InsertTrackAtIndex>(api)(count, false);
    if (!operation.current()) {
        return made;
    }
    made.track = getTrack(operation.project(), count);
    if (!operation.current() || made.track == nullptr) {
        // The track may stand there all the same; look once more so it can be taken away.
        made.track = operation.current() ? getTrack(operation.project(), count) : nullptr;
        return made;
    }
    if (!setTrackName(api, made.track, spec.name) || !operation.current()) {
        return made;
    }
    for (const auto& [key, value] : {std::pair{"B_SHOWINTCP", 1.0}, std::pair{"B_SHOWINMIXER", 1.0},
                                     std::pair{"B_MUTE", 1.0}, std::pair{"B_MAINSEND", 0.0}}) {
        if (!writeTrackInfoValue(api, made.track, key, value) || !operation.current()) {
            return made;
        }
    }
    if (!applyHardwareOutputs(api, made.track, spec.outputs, adapter) || !operation.current()) {
        return made;
    }
    made.ownsCopy = true;
    made.complete = insertWavOnTrack(api, made.track, spec.copy.string(), spec.position,
                                     spec.takeVolume, adapter) &&
                    operation.current();
    return made;
}

} // namespace

std::optional<std::string> ReaperHostAdapter::saveCandidateAuditionRender(std::uint64_t handle) {
    const NativeOperation operation(api_, this);
    const auto found = retainedMedia_.auditions.find(handle);
    if (found == retainedMedia_.auditions.end() || !std::isfinite(found->second.gain.gainDb) ||
        !retainedMedia_.window) {
        return std::nullopt;
    }
    const std::optional<double> takeVolume = auditionGainDbToLinear(found->second.gain.gainDb);
    std::error_code error;
    const fs::path source(found->second.path);
    if (!takeVolume || !fs::is_regular_file(source, error)) {
        return std::nullopt;
    }
    if (!saveRenderFunctionsAvailable(api_) || operation.project() == nullptr ||
        !operation.current()) {
        return std::nullopt;
    }
    ReaProject* project = operation.project();
    const double position = retainedMedia_.window->start;
    MediaTrack* master = reaperapi::fetch<reaperapi::GetMasterTrack>(api_)(project);
    if (!operation.current() || master == nullptr) {
        return std::nullopt;
    }
    const std::optional<fs::path> folder = projectFolder(operation);
    const std::optional<FreeName> name = folder ? firstFreeName(operation, *folder) : std::nullopt;
    if (!name) {
        return std::nullopt;
    }
    const auto outputs = readHardwareOutputs(api_, master, this);
    if (!outputs || !operation.current()) {
        return std::nullopt;
    }
    const fs::path copy = *folder / (name->name + ".wav");
    if (!fs::copy_file(source, copy, fs::copy_options::none, error) || error) {
        return std::nullopt;
    }
    waitingUndoEnds_.close(api_);
    reaperapi::fetch<reaperapi::Undo_BeginBlock2>(api_)(project);
    // A project closed or left now gets no track.
    TrackCreation made =
        operation.current()
            ? createSavedRenderTrack(
                  operation, {copy, name->name, *outputs, position, *takeVolume, name->trackCount})
            : TrackCreation{};
    if (!made.complete && made.track != nullptr && operation.current()) {
        reaperapi::fetch<reaperapi::DeleteTrack>(api_)(made.track);
        made.ownsCopy = made.ownsCopy && !operation.current();
    }
    endUndoInOpenProject(*this, project, kSaveRenderUndo);
    if (!made.ownsCopy) {
        fs::remove(copy, error);
    }
    if (!operation.current()) {
        return std::nullopt;
    }
    refreshTrackWindows(api_, this);
    if (!made.complete || !operation.current()) {
        return std::nullopt;
    }
    return name->name;
}

} // namespace tonvik
