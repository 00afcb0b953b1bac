// Clearing the render media, the candidate media transaction, pruning the retained auditions,
// and the availability queries.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/render/ReaperRenderFiles.h"
#include "reaper/render/ReaperRenderSettingsRecord.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

namespace tonvik {

namespace {

namespace fs = std::filesystem;

// The terminator is included: mediaItemSourcePath forces the last byte to zero, so at most 4095
// characters of a path are kept.
constexpr std::size_t kSourceNameBuffer = 4096;

// Walks from item to active take to source to file name, checking after each host call that the
// operation is still current before the returned pointer is used. Nullopt covers both a changed
// context and an item with no take, source or file name, so callers must check operation.current()
// themselves to tell them apart.
std::optional<std::string> mediaItemSourcePath(const NativeOperation& operation, MediaItem* item) {
    const reaper_plugin_info_t& api = operation.api();
    const auto activeTake = reaperapi::fetch<reaperapi::GetActiveTake>(api);
    const auto takeSource = reaperapi::fetch<reaperapi::GetMediaItemTake_Source>(api);
    const auto fileName = reaperapi::fetch<reaperapi::GetMediaSourceFileName>(api);
    if (activeTake == nullptr || takeSource == nullptr || fileName == nullptr) {
        return std::nullopt;
    }
    MediaItem_Take* take = activeTake(item);
    if (!operation.current() || take == nullptr) {
        return std::nullopt;
    }
    PCM_source* source = takeSource(take);
    if (!operation.current() || source == nullptr) {
        return std::nullopt;
    }
    // Zero-filled, so a call that writes nothing leaves an empty name and ends in nullopt below.
    std::array<char, kSourceNameBuffer> name{};
    fileName(source, name.data(), static_cast<int>(name.size()));
    name.back() = '\0';
    if (!operation.current() || name[0] == '\0') {
        return std::nullopt;
    }
    return std::string(name.data());
}

// Compares whole components of the resolved paths, so /p/render2/a.wav is not inside /p/render,
// which a plain string prefix test would accept. The folder itself counts as inside. If either
// path cannot be resolved the answer is false, which keeps the file off the deletion list.
bool pathIsInside(const fs::path& path, const fs::path& folder) {
    std::error_code error;
    const fs::path inner = fs::weakly_canonical(path, error);
    if (error) {
        return false;
    }
    const fs::path outer = fs::weakly_canonical(folder, error);
    if (error) {
        return false;
    }
    auto at = inner.begin();
    for (const fs::path& component : outer) {
        if (component.empty()) {
            continue; // the trailing separator of a canonical folder
        }
        if (at == inner.end() || *at != component) {
            return false;
        }
        ++at;
    }
    return true;
}

// The files the track's items play that lie inside the render folder; empty when the context
// changed on the way.
std::optional<std::vector<std::string>> auditionTrackRenderSources(const NativeOperation& operation,
                                                                   MediaTrack* track,
                                                                   const fs::path& folder) {
    const auto count = reaperapi::fetch<reaperapi::CountTrackMediaItems>(operation.api());
    const auto getItem = reaperapi::fetch<reaperapi::GetTrackMediaItem>(operation.api());
    if (count == nullptr || getItem == nullptr) {
        return std::nullopt;
    }
    const int items = count(track);
    if (!operation.current()) {
        return std::nullopt;
    }
    std::vector<std::string> sources;
    for (int index = 0; index < items; ++index) {
        MediaItem* item = getItem(track, index);
        if (!operation.current()) {
            return std::nullopt;
        }
        // An item without a usable path is skipped, while a changed context stops the whole
        // listing; the check after this call separates the two.
        const std::optional<std::string> path =
            item == nullptr ? std::nullopt : mediaItemSourcePath(operation, item);
        if (!operation.current()) {
            return std::nullopt;
        }
        if (path && pathIsInside(*path, folder)) {
            sources.push_back(*path);
        }
    }
    return sources;
}

// The regular render media files directly inside the folder.
std::vector<std::string> renderMediaFilesIn(const fs::path& folder) {
    std::vector<std::string> files;
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        return files;
    }
    // An error from opening or advancing ends the walk and keeps the names found so far. An error
    // from is_regular_file skips just that entry, because increment overwrites the error code.
    for (fs::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        if (entries->is_regular_file(error) && isProbeRenderMediaFile(entries->path())) {
            files.push_back(entries->path().string());
        }
    }
    return files;
}

// False when the deletion reported an error, or nothing was deleted and the file is still
// there.
bool deleteMediaFile(const std::string& path) {
    std::error_code error;
    const bool removed = fs::remove(path, error);
    if (error) {
        return false;
    }
    // fs::remove returns false without an error when the path was already gone, which counts as
    // success here. symlink_status looks at the link itself, so a dangling link still counts as
    // present.
    return removed || !fs::exists(fs::symlink_status(path, error));
}

bool isRegularFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

// Leaves the measured gains alone; baselineAuditionAvailable still turns false, since it also
// needs beforeRender and window.
void clearRetainedRenders(RetainedAuditionMedia& media) {
    media.window.reset();
    media.beforeRender.reset();
    media.candidateRenders.clear();
    media.auditions.clear();
}

} // namespace

// Works in a fixed order: list the files, empty the audition tracks, delete the files, then drop
// the retained entries. The listing comes first because part of it is read from the track items
// that are about to be removed. The context is checked after the host steps, and a changed one
// returns false at once.
bool ReaperHostAdapter::clearAuditionRenderMedia() {
    const NativeOperation operation(api_, this);
    if (!operation.current()) {
        return false;
    }
    const bool discarded = discardLoadedAuditionPairGains();
    if (!operation.current()) {
        return false;
    }
    const fs::path folder = probeRenderDir(api_);
    if (!operation.current()) {
        return false;
    }
    // Without a render folder there is nothing to list or delete, so just the retained entries go.
    if (folder.empty()) {
        clearRetainedRenders(retainedMedia_);
        return discarded;
    }
    std::vector<std::string> files = renderMediaFilesIn(folder);
    // Indexed by the role's numeric value, so A and B must stay 0 and 1. A track that was not
    // found stays null and is skipped below.
    std::array<MediaTrack*, 2> tracks{};
    for (const AuditionTrack role : {AuditionTrack::A, AuditionTrack::B}) {
        MediaTrack* track = findAuditionTrack(api_, role, this).track;
        if (!operation.current()) {
            return false;
        }
        tracks[static_cast<std::size_t>(role)] = track;
    }
    for (MediaTrack* track : tracks) {
        if (track == nullptr) {
            continue;
        }
        const std::optional<std::vector<std::string>> sources =
            auditionTrackRenderSources(operation, track, folder);
        if (!sources) {
            return false;
        }
        files.insert(files.end(), sources->begin(), sources->end());
    }
    // The count is fixed before the loop because the loop appends to the same vector; sidecars are
    // thus not searched for sidecars of their own. Indexing is used since push_back can invalidate
    // iterators.
    const std::size_t collected = files.size();
    for (std::size_t i = 0; i < collected; ++i) {
        for (const fs::path& sidecar : renderMediaSidecars(files[i])) {
            files.push_back(sidecar.string());
        }
    }
    // A file in the folder that a track also plays is listed twice; unique drops only adjacent
    // duplicates, hence the sort.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());

    // A failed gain discard still lets the tracks be emptied, but the function then returns before
    // any file is deleted.
    bool ok = discarded;
    for (MediaTrack* track : tracks) {
        if (track == nullptr) {
            continue;
        }
        const bool cleared = clearTrackItems(api_, track, this);
        if (!operation.current()) {
            return false;
        }
        ok = ok && cleared;
    }
    if (!ok) {
        return false;
    }
    // Files named by an open checkpoint survive, because a rollback puts back media that refers to
    // them.
    const std::vector<std::string> kept =
        mediaCheckpoint_ ? mediaCheckpoint_->referencedFiles : std::vector<std::string>();
    bool complete = true;
    for (const std::string& file : files) {
        if (std::find(kept.begin(), kept.end(), file) == kept.end()) {
            // The deletion stands left of && so that one failure does not stop the remaining files
            // from being tried.
            complete = deleteMediaFile(file) && complete;
        }
    }
    refreshTrackWindows(api_, this);
    if (!operation.current() || !complete) {
        return false;
    }
    clearRetainedRenders(retainedMedia_);
    return true;
}

// One transaction can be open at a time. While the checkpoint is set, clearAuditionRenderMedia and
// retainOnlyCandidateAuditions spare the files it refers to.
bool ReaperHostAdapter::beginCandidateMediaTransaction() {
    dropWorkOfClosedProjects();
    if (mediaCheckpoint_) {
        return false;
    }
    mediaCheckpoint_ = CandidateMediaCheckpoint{currentProjectIdentity(), retainedMedia_,
                                                referencedMediaFiles(retainedMedia_)};
    noteHeldProject(activeProject(api_));
    return true;
}

// Does nothing and returns false without a checkpoint or when another project is current; the
// checkpoint then stays for a later call.
bool ReaperHostAdapter::finishCandidateMediaTransaction(bool commit) {
    if (!mediaCheckpoint_ || currentProjectIdentity() != mediaCheckpoint_->projectIdentity) {
        return false;
    }
    if (commit) {
        // With checkpoint files a and b and b and c now in use, only a is deleted. A failed
        // deletion does not fail the commit.
        const std::vector<std::string> used = referencedMediaFiles(retainedMedia_);
        for (const std::string& file : mediaCheckpoint_->referencedFiles) {
            if (std::find(used.begin(), used.end(), file) == used.end()) {
                deleteMediaFile(file); // a file left behind goes with a later clean-up
            }
        }
        mediaCheckpoint_.reset();
        return true;
    }
    // The checkpoint must still be set here, as it protects the old files, and the media is put
    // back afterwards because the clearing empties it. On failure the checkpoint stays, so the
    // rollback can be tried again.
    const bool cleared = clearAuditionRenderMedia();
    retainedMedia_ = mediaCheckpoint_->media;
    if (!cleared) {
        return false;
    }
    mediaCheckpoint_.reset();
    return true;
}

// Drops each audition whose handle is not listed, so an empty list drops them all. An entry goes
// even when its file could not be deleted; the result is then false.
bool ReaperHostAdapter::retainOnlyCandidateAuditions(const std::vector<std::uint64_t>& handles) {
    bool ok = true;
    auto& auditions = retainedMedia_.auditions;
    for (auto entry = auditions.begin(); entry != auditions.end();) {
        if (std::find(handles.begin(), handles.end(), entry->first) != handles.end()) {
            ++entry;
            continue;
        }
        // An audition the checkpoint also holds loses its entry here but keeps its files for a
        // rollback.
        const bool checkpointOwns =
            mediaCheckpoint_ && mediaCheckpoint_->media.auditions.count(entry->first) != 0;
        if (!checkpointOwns) {
            ok = deleteMediaFile(entry->second.path) && ok;
            for (const fs::path& sidecar : renderMediaSidecars(entry->second.path)) {
                ok = deleteMediaFile(sidecar.string()) && ok;
            }
        }
        entry = auditions.erase(entry);
    }
    return ok;
}

// The file is checked on disk at each call, since an entry can outlive its file. A NaN or infinite
// gain also makes the audition unavailable.
bool ReaperHostAdapter::candidateAuditionAvailable(std::uint64_t handle) {
    const auto found = retainedMedia_.auditions.find(handle);
    return found != retainedMedia_.auditions.end() && isRegularFile(found->second.path) &&
           std::isfinite(found->second.gain.gainDb);
}

bool ReaperHostAdapter::baselineAuditionAvailable() {
    const RetainedAuditionMedia& media = retainedMedia_;
    return media.beforeRender && isRegularFile(*media.beforeRender) && media.gainsMeasured &&
           std::isfinite(media.beforeGain.gainDb) && media.window;
}

// Returns true when nothing is pending. On failure the pending settings stay set, and
// renderPreparedCandidateBatch refuses to start until they are gone.
bool ReaperHostAdapter::restorePendingRenderSettings() {
    dropWorkOfClosedProjects();
    if (!pendingRenderSettings_) {
        return true;
    }
    const RenderOperation operation{this, pendingRenderSettings_->project, generation};
    // The record goes only once the settings are back: left behind, it would later put back
    // settings the user has changed since.
    if (!restoreRenderSettings(api_, *pendingRenderSettings_, operation) ||
        !clearRenderSettingsRecord(api_, pendingRenderSettings_->project)) {
        return false;
    }
    pendingRenderSettings_.reset();
    return true;
}

} // namespace tonvik
