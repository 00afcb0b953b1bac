/*
 * Builds one text from the project state that bears on a render of the Listen window: timing,
 * tempo, tracks with their FX and items, hardware outputs and media files. The add steps append to
 * the text as they go, while routing and media are gathered on the side and written out by finish,
 * which therefore comes last. A step stops at the first failed read or once the operation is no
 * longer current, and the text is then incomplete and not to be used. The media stamps come out
 * separately, in the form mediaFilesUnchanged takes.
 */
#include "reaper/render/ReaperRenderContextCapture.h"

#include "model/NumberText.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/ReaperStateChunk.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/normgain/ReaperNormGainRecognition.h"
#include "reaper/render/ReaperRenderContextChunk.h"
#include "reaper/routing/ReaperRoutingLive.h"
#include "reaper/routing/ReaperRoutingText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>

namespace tonvik {

namespace {

constexpr std::size_t kConfigBuffer = 4096;
constexpr std::size_t kProjectPathBuffer = 32768;

// Quotes and backslashes get a backslash in front, so a path cannot end its own quoting early:
// C:\a.wav is written as "C:\\a.wav".
std::string quotedMediaPath(const std::string& path) {
    std::string out = "\"";
    for (const char c : path) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + '"';
}

} // namespace

// The handoff may be null; when there is one, addHardwareOutputs takes the outputs from its saved
// state.
RenderContextCapture::RenderContextCapture(const NativeOperation& operation, HostAdapter& adapter,
                                           const ResolvedListenWindow& window, double sampleRate,
                                           const RoutingSnapshot* handoff, MediaHashCache& hashes)
    : operation_(operation), api_(operation.api()), adapter_(adapter), window_(window),
      sampleRate_(sampleRate), handoff_(handoff), hashes_(hashes) {}

bool RenderContextCapture::addProjectLines(bool lowerQuality) {
    const auto timeSignature = reaperapi::fetch<reaperapi::GetProjectTimeSignature2>(api_);
    const auto playRate = reaperapi::fetch<reaperapi::Master_GetPlayRate>(api_);
    if (timeSignature == nullptr || playRate == nullptr) {
        return false;
    }
    double bpm = 0.0;
    double beatsPerInterval = 0.0;
    timeSignature(operation_.project(), &bpm, &beatsPerInterval);
    if (!operation_.current()) {
        return false;
    }
    const double rate = playRate(operation_.project());
    // Tempo and beats start at 0.0, so a call that leaves them unfilled is refused here along with
    // values that make no sense.
    if (!operation_.current() || !(std::isfinite(bpm) && bpm > 0.0) ||
        !(std::isfinite(beatsPerInterval) && beatsPerInterval > 0.0) ||
        !(std::isfinite(rate) && rate > 0.0)) {
        return false;
    }
    text_ += "TIMING " + formatDouble(bpm) + " " + formatDouble(beatsPerInterval) + " " +
             formatDouble(rate) + "\n";
    for (const char* key :
         {"PROJECT_SRATE", "PROJECT_SRATE_USE", "PROJECT_TIMEBASE", "PROJECT_TIMEBASE_FLAGS"}) {
        if (!addProjectInfo(key)) {
            return false;
        }
    }
    // The caller's sample rate and quality choice are part of the text, so the same project
    // captured with another of either gives a different text.
    text_ += "SAMPLE_RATE " + formatDouble(sampleRate_) + "\nLOWER_QUALITY_CANDIDATES " +
             (lowerQuality ? "1" : "0") + "\n";
    return addTempoMarkers();
}

bool RenderContextCapture::addProjectInfo(const char* key) {
    const auto info = reaperapi::fetch<reaperapi::GetSetProjectInfo>(api_);
    if (info == nullptr) {
        return false;
    }
    // The last argument is false, which makes this a read; the 0.0 is not written to the project.
    const double value = info(operation_.project(), key, 0.0, false);
    if (!operation_.current() || !std::isfinite(value)) {
        return false;
    }
    text_ += std::string(key) + " " + formatDouble(value) + "\n";
    return true;
}

bool RenderContextCapture::addTempoMarkers() {
    const auto count = reaperapi::fetch<reaperapi::CountTempoTimeSigMarkers>(api_);
    const auto marker = reaperapi::fetch<reaperapi::GetTempoTimeSigMarker>(api_);
    if (count == nullptr || marker == nullptr) {
        return false;
    }
    const int markers = count(operation_.project());
    if (!operation_.current() || markers < 0) {
        return false;
    }
    // Markers are written in the order of their index, and a project without any adds no line and
    // still succeeds.
    for (int index = 0; index < markers; ++index) {
        double time = 0.0;
        double beat = 0.0;
        double bpm = 0.0;
        int measure = 0;
        int numerator = 0;
        int denominator = 0;
        bool linear = false;
        const bool read = marker(operation_.project(), index, &time, &measure, &beat, &bpm,
                                 &numerator, &denominator, &linear);
        if (!operation_.current() || !read || !std::isfinite(time) || !std::isfinite(beat) ||
            !std::isfinite(bpm)) {
            return false;
        }
        text_ += "TEMPO " + formatDouble(time) + " " + formatInteger(measure) + " " +
                 formatDouble(beat) + " " + formatDouble(bpm) + " " + formatInteger(numerator) +
                 " " + formatInteger(denominator) + " " + (linear ? "1" : "0") + "\n";
    }
    return true;
}

bool RenderContextCapture::addTracks() {
    const auto countTracks = reaperapi::fetch<reaperapi::CountTracks>(api_);
    const auto getTrack = reaperapi::fetch<reaperapi::GetTrack>(api_);
    const auto getMaster = reaperapi::fetch<reaperapi::GetMasterTrack>(api_);
    if (countTracks == nullptr || getTrack == nullptr || getMaster == nullptr ||
        reaperapi::fetch<reaperapi::GetTrackNumSends>(api_) == nullptr ||
        reaperapi::fetch<reaperapi::GetTrackSendInfo_Value>(api_) == nullptr) {
        return false;
    }
    MediaTrack* master = getMaster(operation_.project());
    // The master is written before the other tracks and goes through the same steps, with its
    // envelopes added.
    if (!operation_.current() || master == nullptr || !addTrack(master, true)) {
        return false;
    }
    const int tracks = countTracks(operation_.project());
    if (!operation_.current() || tracks < 0) {
        return false;
    }
    for (int index = 0; index < tracks; ++index) {
        MediaTrack* track = getTrack(operation_.project(), index);
        if (!operation_.current() || track == nullptr) {
            return false;
        }
        // Audition tracks get no lines of their own, so the text does not describe what is only
        // there for listening.
        const bool audition = isAuditionTrack(api_, track);
        // The answer above counts only while the operation is current; otherwise a wrong one could
        // drop a real track from the text.
        if (!operation_.current()) {
            return false;
        }
        if (!audition && !addTrack(track, false)) {
            return false;
        }
    }
    return true;
}

bool RenderContextCapture::addTrack(MediaTrack* track, bool master) {
    const std::string key = trackGuidOrMasterFallback(api_, track, master, &adapter_);
    // The insert fails for a key already seen: two tracks under one key could not be told apart,
    // so the capture stops.
    if (!operation_.current() || key.empty() || !trackKeys_.insert(key).second) {
        return false;
    }
    std::vector<std::string> normStages;
    // This must run before the chunk is normalised, which needs the Norm Gain stages collected
    // here. It also means a track's FX_MODE lines stand above its TRACK line.
    if (!addFxModes(track, normStages)) {
        return false;
    }
    const auto getChunk = reaperapi::fetch<reaperapi::GetTrackStateChunk>(api_);
    const std::optional<std::string> chunk = readReaperStateChunk(getChunk, track);
    if (!operation_.current() || !chunk) {
        return false;
    }
    const std::optional<std::string> normalised = renderContextChunk(*chunk, true, normStages);
    if (!normalised) {
        return false;
    }
    text_ += "TRACK " + key + "\n" + *normalised;
    // The steps run from left to right and stop at the first failure; the envelope step is passed
    // over for tracks other than the master.
    return (!master || addMasterEnvelopes(track)) && addItems(track) &&
           addHardwareOutputs(track, key, master);
}

// Norm Gain stages only name their place in the chain; other FX add their parallel and
// channel modes, which their chunk lines do not show.
bool RenderContextCapture::addFxModes(MediaTrack* track, std::vector<std::string>& normStages) {
    const auto count = reaperapi::fetch<reaperapi::TrackFX_GetCount>(api_);
    const auto getGuid = reaperapi::fetch<reaperapi::TrackFX_GetFXGUID>(api_);
    if (count == nullptr || getGuid == nullptr) {
        return false;
    }
    const int slots = count(track);
    if (!operation_.current() || slots < 0) {
        return false;
    }
    for (int fx = 0; fx < slots; ++fx) {
        // Both reads are made before the guard is checked, and neither result is used when it is
        // lost.
        const bool normStage = isResolvedOrdinaryNormGainFxTarget(api_, track, fx, &adapter_);
        const std::string guid = guidToString(api_, getGuid(track, fx));
        if (!operation_.current()) {
            return false;
        }
        if (normStage) {
            normStages.push_back(guid);
            continue;
        }
        const auto getConfig = reaperapi::fetch<reaperapi::TrackFX_GetNamedConfigParm>(api_);
        for (const char* name : {"parallel", "channel_config"}) {
            // A missing function only leaves the mode lines out, unlike the two functions above,
            // without which the capture fails. A name REAPER does not answer is passed over in the
            // same way.
            if (getConfig == nullptr) {
                break;
            }
            std::vector<char> value(kConfigBuffer, '\0');
            const bool answered =
                getConfig(track, fx, name, value.data(), static_cast<int>(value.size()));
            // The buffer starts out all zeros, so a last byte that is not zero means the answer
            // filled it and may be cut short. Two different settings could then look alike, so the
            // capture stops.
            if (!operation_.current() || (answered && value.back() != '\0')) {
                return false;
            }
            if (answered) {
                text_ += "FX_MODE " + guid + " " + name + " " + value.data() + "\n";
            }
        }
    }
    return true;
}

bool RenderContextCapture::addMasterEnvelopes(MediaTrack* master) {
    const auto count = reaperapi::fetch<reaperapi::CountTrackEnvelopes>(api_);
    const auto getEnvelope = reaperapi::fetch<reaperapi::GetTrackEnvelope>(api_);
    const auto getChunk = reaperapi::fetch<reaperapi::GetEnvelopeStateChunk>(api_);
    if (count == nullptr || getEnvelope == nullptr || getChunk == nullptr) {
        return false;
    }
    const int envelopes = count(master);
    if (!operation_.current() || envelopes < 0) {
        return false;
    }
    // The texts are collected and sorted first, so the order in which REAPER lists the envelopes
    // does not change the result.
    std::vector<std::string> texts;
    for (int index = 0; index < envelopes; ++index) {
        TrackEnvelope* envelope = getEnvelope(master, index);
        if (!operation_.current() || envelope == nullptr) {
            return false;
        }
        const std::optional<std::string> chunk = readReaperStateChunk(getChunk, envelope);
        if (!operation_.current() || !chunk) {
            return false;
        }
        const std::size_t first = chunk->find_first_not_of(" \t\r\n");
        const std::size_t end = chunk->find_first_of(" \t\r\n", first);
        // The first word must open a block and have ENV in it: for a chunk starting with <VOLENV2,
        // first is 0, end is 8 and the word passes. The npos test comes first because an all-blank
        // chunk has no character to look at.
        if (first == std::string::npos || (*chunk)[first] != '<' ||
            chunk->substr(first, end - first).find("ENV") == std::string::npos) {
            return false;
        }
        // The envelope is wrapped in a bare TRACK block, so renderContextChunk gets the same kind
        // of input as for a whole track.
        std::optional<std::string> normalised =
            renderContextChunk("<TRACK\n" + *chunk + "\n>\n", true, {});
        if (!normalised) {
            return false;
        }
        texts.push_back(std::move(*normalised));
    }
    std::sort(texts.begin(), texts.end());
    for (const std::string& text : texts) {
        text_ += "MASTER_ENVELOPE\n" + text;
    }
    return true;
}

bool RenderContextCapture::addItems(MediaTrack* track) {
    const auto count = reaperapi::fetch<reaperapi::CountTrackMediaItems>(api_);
    const auto getItem = reaperapi::fetch<reaperapi::GetTrackMediaItem>(api_);
    const auto info = reaperapi::fetch<reaperapi::GetMediaItemInfo_Value>(api_);
    if (count == nullptr || getItem == nullptr || info == nullptr) {
        return false;
    }
    const int items = count(track);
    if (!operation_.current() || items < 0) {
        return false;
    }
    // Sorted below for the same reason as the envelopes: two items that swap their index on the
    // track give the same text.
    std::vector<std::string> texts;
    for (int index = 0; index < items; ++index) {
        MediaItem* item = getItem(track, index);
        if (!operation_.current() || item == nullptr) {
            return false;
        }
        const double position = info(item, "D_POSITION");
        const double length = info(item, "D_LENGTH");
        // A length of zero is not an error; the overlap test then turns the item down and it is
        // skipped.
        if (!operation_.current() || !std::isfinite(position) || !std::isfinite(length) ||
            length < 0.0) {
            return false;
        }
        // This comes before the chunk is read, so an item outside the window cannot change the
        // text or make the capture fail over its media.
        if (!mediaItemOverlapsListenWindow(position, length, window_, sampleRate_)) {
            continue;
        }
        std::optional<std::string> text = itemText(item);
        if (!text) {
            return false;
        }
        texts.push_back(std::move(*text));
    }
    std::sort(texts.begin(), texts.end());
    for (const std::string& text : texts) {
        text_ += text;
    }
    return true;
}

std::optional<std::string> RenderContextCapture::itemText(MediaItem* item) {
    const auto getChunk = reaperapi::fetch<reaperapi::GetItemStateChunk>(api_);
    const std::optional<std::string> chunk = readReaperStateChunk(getChunk, item);
    if (!operation_.current() || !chunk) {
        return std::nullopt;
    }
    std::optional<std::string> normalised = renderContextChunk(*chunk, false, {});
    // The paths are taken from the chunk as REAPER gave it, not from the normalised text. A file
    // that cannot be read fails the capture instead of leaving the item out.
    if (!normalised || !recordMedia(*chunk)) {
        return std::nullopt;
    }
    return normalised;
}

bool RenderContextCapture::recordMedia(const std::string& itemChunk) {
    const std::optional<std::vector<std::string>> paths = itemMediaFilePaths(itemChunk);
    if (!paths) {
        return false;
    }
    for (const std::string& named : *paths) {
        std::filesystem::path path(named);
        // A path such as takes/a.wav is put under the project's folder, while /takes/a.wav stays
        // as it is.
        if (!path.has_root_directory()) {
            const std::optional<std::string> folder = projectFolder();
            if (!folder) {
                return false;
            }
            path = std::filesystem::path(*folder) / path;
        }
        // A file used by several items is looked up and listed once. Paths are compared as text,
        // so two spellings of one file count as two.
        if (media_.contains(path.string())) {
            continue;
        }
        const std::optional<HashedMediaFile> hashed = hashes_.hash(path);
        if (!hashed) {
            return false;
        }
        media_.emplace(path.string(), *hashed);
    }
    return true;
}

// Relative media paths are relative to the project file's folder. GetProjectPathEx may name
// the recording folder instead, so it is asked only for an unsaved project, whose media REAPER
// keeps where it names.
std::optional<std::string> RenderContextCapture::projectFolder() {
    // The folder is worked out once per capture; a failure is not remembered, so the next relative
    // path would ask again.
    if (projectFolder_) {
        return projectFolder_;
    }
    const std::optional<std::string> file = projectFilePath(api_, operation_.project());
    if (!operation_.current() || !file) {
        return std::nullopt;
    }
    if (!file->empty()) {
        // A project file /songs/mix.rpp gives /songs; a bare file name has no folder to resolve
        // against and is refused.
        const std::filesystem::path folder = std::filesystem::path(*file).parent_path();
        if (folder.empty()) {
            return std::nullopt;
        }
        projectFolder_ = folder.string();
        return projectFolder_;
    }
    const auto getPath = reaperapi::fetch<reaperapi::GetProjectPathEx>(api_);
    if (getPath == nullptr) {
        return std::nullopt;
    }
    std::vector<char> path(kProjectPathBuffer, '\0');
    getPath(operation_.project(), path.data(), static_cast<int>(path.size()));
    // A first byte of zero means no path was given, and a last byte that is not zero means the
    // path may be cut short.
    if (!operation_.current() || path.back() != '\0' || path.front() == '\0') {
        return std::nullopt;
    }
    projectFolder_ = std::string(path.data());
    return projectFolder_;
}

bool RenderContextCapture::addHardwareOutputs(MediaTrack* track, const std::string& key,
                                              bool master) {
    std::optional<std::vector<HardwareOutputSend>> outputs =
        readHardwareOutputs(api_, track, &adapter_);
    if (!outputs || !operation_.current()) {
        return false;
    }
    // The live outputs are still read first, and a failure there ends the capture even when the
    // saved ones replace them here. The text then shows the saved routing, not what the tracks
    // carry during the handoff.
    if (handoff_ != nullptr) {
        const RoutingProjectState& before = handoff_->saved();
        const auto saved = std::find_if(before.begin(), before.end(), [&](const auto& entry) {
            // The master is found by its flag alone; another track must match by key and must not
            // be the master's entry.
            return master ? entry.master : !entry.master && entry.trackKey == key;
        });
        // A track the saved state does not know, such as one added since, has no outputs to put in
        // the text, so the capture fails.
        if (saved == before.end()) {
            return false;
        }
        outputs = saved->hardwareOutputs;
    }
    // Solo and the audition flag stay out: they are not what a render of the project sends.
    routing_.push_back({.trackKey = key,
                        .master = master,
                        .auditionTrack = false,
                        .soloed = false,
                        .hardwareOutputs = std::move(*outputs)});
    return true;
}

// To be called once, after the tracks are added: it appends to the same text, so a second call
// would repeat the routing and media lines.
std::optional<std::string> RenderContextCapture::finish() {
    text_ += serializeRoutingProjectState(routing_);
    for (const auto& [path, file] : media_) {
        // Time has passed since the hash was taken or found in the cache, so each stamp is read
        // again; a file that changed or vanished meanwhile gives no text, as its hash may no
        // longer fit.
        if (mediaFileStamp(path) != std::optional(file.stamp)) {
            return std::nullopt;
        }
        // The line holds path, size and hash, such as MEDIA "/songs/a.wav" 1000 42. The write time
        // stays out, so a file saved again with the same bytes gives the same line.
        text_ += "MEDIA " + quotedMediaPath(path) + " " + std::to_string(file.stamp.size) + " " +
                 std::to_string(file.hash) + "\n";
    }
    return text_;
}

// These carry the write times that the text leaves out, so a later check can tell from size and
// time alone whether the files need reading again.
std::map<std::string, MediaFileStamp> RenderContextCapture::mediaStamps() const {
    std::map<std::string, MediaFileStamp> stamps;
    for (const auto& [path, file] : media_) {
        stamps.emplace(path, file.stamp);
    }
    return stamps;
}

} // namespace tonvik
