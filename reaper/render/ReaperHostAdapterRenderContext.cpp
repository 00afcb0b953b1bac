// What a render of the Listen window depends on: the solo and mute fingerprint of the tracks
// and the render-context text, with its cache and the remembered device sample rate.

#include "model/NumberText.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/audition/ReaperAuditionTrack.h"
#include "reaper/render/ReaperRenderContextCapture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tonvik {

namespace {

constexpr std::size_t kDeviceInfoBuffer = 128;

// Solo and mute of one track; none for values REAPER's solo-safe modes or a damaged project
// give, which a restore could not write back.
std::optional<RenderRelevantTrackMixState> trackMixState(const NativeOperation& operation,
                                                         MediaTrack* track, std::string key) {
    // The function pointer is used without a null check: the caller makes sure it exists before
    // reading any track.
    const auto get = reaperapi::fetch<reaperapi::GetMediaTrackInfo_Value>(operation.api());
    const double mute = get(track, "B_MUTE");
    if (!operation.current()) {
        return std::nullopt; // the track may have gone with its project
    }
    const double solo = get(track, "I_SOLO");
    // Mute has to be exactly 0 or 1 and solo a whole number from 0 to 2: a solo of 1.5 fails on
    // trunc, one of 5 on the upper bound.
    if (!operation.current() || !(mute == 0.0 || mute == 1.0) || !std::isfinite(solo) ||
        solo < 0.0 || solo > 2.0 || std::trunc(solo) != solo) {
        return std::nullopt;
    }
    return RenderRelevantTrackMixState{std::move(key), mute == 1.0,
                                       static_cast<std::int32_t>(solo)};
}

// Every function the render context reads through; the capture fetches each again at use.
bool renderContextFunctionsAvailable(const reaper_plugin_info_t& api) {
    using namespace reaperapi;
    return fetch<CountTracks>(api) && fetch<GetTrack>(api) && fetch<GetMasterTrack>(api) &&
           fetch<GetTrackStateChunk>(api) && fetch<GetItemStateChunk>(api) &&
           fetch<CountTrackMediaItems>(api) && fetch<GetTrackMediaItem>(api) &&
           fetch<GetMediaItemInfo_Value>(api) && fetch<GetSetProjectInfo>(api) &&
           fetch<Master_GetPlayRate>(api) && fetch<CountTempoTimeSigMarkers>(api) &&
           fetch<GetTempoTimeSigMarker>(api) && fetch<GetProjectTimeSignature2>(api) &&
           fetch<TrackFX_GetCount>(api) && fetch<TrackFX_GetFXGUID>(api) &&
           fetch<CountTrackEnvelopes>(api) && fetch<GetTrackEnvelope>(api) &&
           fetch<GetEnvelopeStateChunk>(api);
}

// Joins project, generation, count, window, hand-off, rates and quality into one string to
// compare. A missing count is written as -1, which no unsigned count prints, so it cannot match a
// known one. The raw project rate and the rate in effect both go in, as they can differ when the
// device decides.
std::string cacheKey(ReaProject* project, std::uint64_t generation,
                     std::optional<std::uint64_t> changeCount, const ResolvedListenWindow& window,
                     bool handoff, double rawRate, double rawUseRate, double rate,
                     bool lowerQuality) {
    return std::to_string(projectIdentityOf(project)) + ":" + std::to_string(generation) + ":" +
           (changeCount ? std::to_string(*changeCount) : std::string("-1")) + ":" +
           formatDouble(window.start) + ":" + formatDouble(window.end) + ":" +
           (handoff ? "1" : "0") + ":" + formatDouble(rawRate) + ":" + formatDouble(rawUseRate) +
           ":" + formatDouble(rate) + ":" + (lowerQuality ? "1" : "0");
}

// Solo and mute of the tracks of a layout, in its order; empty when one cannot be read.
std::vector<RenderRelevantTrackMixState>
layoutMixStates(const NativeOperation& operation,
                const std::vector<std::pair<MediaTrack*, std::string>>& tracks) {
    std::vector<RenderRelevantTrackMixState> fingerprint;
    fingerprint.reserve(tracks.size());
    for (const auto& [track, key] : tracks) {
        std::optional<RenderRelevantTrackMixState> state = trackMixState(operation, track, key);
        if (!state) {
            // The answer is whole or empty, so a partial list is never taken for the full project.
            return {};
        }
        fingerprint.push_back(std::move(*state));
    }
    return fingerprint;
}

} // namespace

// Reads solo and mute of the master and the project's tracks, leaving out audition tracks. Entries
// come sorted by key, so moving tracks that have a GUID does not change the list. A known layout
// skips the walk. An empty list means that something could not be read or that two tracks share a
// key.
std::vector<RenderRelevantTrackMixState>
ReaperHostAdapter::renderRelevantProjectStateFingerprint() {
    const NativeOperation operation(api_, this);
    const std::optional<std::string> layoutKey = targetResolutionKey();
    const auto countTracks = reaperapi::fetch<reaperapi::CountTracks>(api_);
    const auto getTrack = reaperapi::fetch<reaperapi::GetTrack>(api_);
    const auto getMaster = reaperapi::fetch<reaperapi::GetMasterTrack>(api_);
    if (countTracks == nullptr || getTrack == nullptr || getMaster == nullptr ||
        reaperapi::fetch<reaperapi::GetMediaTrackInfo_Value>(api_) == nullptr ||
        !operation.current()) {
        return {};
    }
    // The remembered track pointers are used again as they are, without another look at GUIDs or
    // the audition mark, so this is right only while an equal layout key means the same tracks.
    if (layoutKey && mixStateLayout_ && mixStateLayout_->key == *layoutKey) {
        return layoutMixStates(operation, mixStateLayout_->tracks);
    }
    // Dropped before the walk, so a walk that fails leaves no outdated layout behind.
    mixStateLayout_.reset();
    std::vector<std::pair<RenderRelevantTrackMixState, MediaTrack*>> walked;
    const auto visit = [&](MediaTrack* track, std::string fallback) {
        if (!operation.current() || track == nullptr) {
            return false;
        }
        const bool audition = isAuditionTrack(api_, track);
        std::string key = readTrackGuid(api_, track, this);
        if (!operation.current()) {
            return false;
        }
        // Skipped but counted as a success: an audition track neither appears in the fingerprint
        // nor makes it fail.
        if (audition) {
            return true;
        }
        // A track without a readable GUID goes by its fallback, for instance TRACK_SLOT:3 for the
        // track at index 3.
        std::optional<RenderRelevantTrackMixState> state =
            trackMixState(operation, track, key.empty() ? std::move(fallback) : std::move(key));
        if (state) {
            walked.emplace_back(std::move(*state), track);
        }
        return state.has_value();
    };
    if (!visit(getMaster(operation.project()), kMasterTrackKey)) {
        return {};
    }
    const int tracks = countTracks(operation.project());
    if (!operation.current() || tracks < 0) {
        return {};
    }
    for (int index = 0; index < tracks; ++index) {
        if (!visit(getTrack(operation.project(), index), "TRACK_SLOT:" + std::to_string(index))) {
            return {};
        }
    }
    // Sorting also brings equal keys side by side, which adjacent_find needs to see them.
    std::sort(walked.begin(), walked.end(),
              [](const auto& a, const auto& b) { return a.first.key < b.first.key; });
    const bool unique =
        std::adjacent_find(walked.begin(), walked.end(), [](const auto& a, const auto& b) {
            return a.first.key == b.first.key;
        }) == walked.end();
    // Two tracks under one key could not be told apart later, so a duplicate voids the whole
    // fingerprint.
    if (!unique || !operation.current()) {
        return {};
    }
    std::vector<RenderRelevantTrackMixState> fingerprint;
    fingerprint.reserve(walked.size());
    if (layoutKey) {
        mixStateLayout_ = MixStateLayout{*layoutKey, {}};
    }
    for (auto& [state, track] : walked) {
        // The key is copied here before the state is moved out below; in the other order a
        // moved-from key would be stored.
        if (mixStateLayout_) {
            mixStateLayout_->tracks.emplace_back(track, state.key);
        }
        fingerprint.push_back(std::move(state));
    }
    return fingerprint;
}

// Asks the device for its rate and, where allowed, starts audio and asks once more; where a start
// is not allowed, it falls back to the rate remembered for this project. After a start that still
// brings no answer the memory is not used, so the result is none instead of an old rate.
std::optional<double> ReaperHostAdapter::deviceSampleRate(bool allowAudioStart) {
    const NativeOperation operation(api_, this);
    const auto deviceInfo = reaperapi::fetch<reaperapi::GetAudioDeviceInfo>(api_);
    if (deviceInfo == nullptr) {
        return std::nullopt;
    }
    std::array<char, kDeviceInfoBuffer> text{};
    bool answered = deviceInfo("SRATE", text.data(), static_cast<int>(text.size()));
    if (!operation.current()) {
        return std::nullopt;
    }
    if (!answered && allowAudioStart) {
        const auto audioInit = reaperapi::fetch<reaperapi::Audio_Init>(api_);
        if (audioInit == nullptr) {
            return std::nullopt;
        }
        audioInit();
        // Whatever the first call left in the buffer must not be parsed as the second answer.
        text.fill('\0');
        answered =
            operation.current() && deviceInfo("SRATE", text.data(), static_cast<int>(text.size()));
        if (!operation.current() || !answered) {
            return std::nullopt;
        }
    }
    if (!answered) {
        return sampleRateProject_ == operation.project() && sampleRateMemory_ > 0.0
                   ? std::optional(sampleRateMemory_)
                   : std::nullopt;
    }
    // Ends the text before parsing even when the answer filled the buffer.
    text.back() = '\0';
    const std::optional<double> rate = parseDeviceSampleRate(text.data());
    // A rate that does not parse leaves the last good one in memory.
    if (rate) {
        sampleRateMemory_ = *rate;
    }
    return rate;
}

std::optional<ReaperHostAdapter::RenderContextKey> ReaperHostAdapter::readRenderContextKey(
    const NativeOperation& operation, const ResolvedListenWindow& window,
    std::optional<std::uint64_t> changeCount, bool handoff, bool allowAudioStart) {
    // Not checked for null here, so a caller has to pass renderContextFunctionsAvailable first.
    // The false in the two calls below makes them reads, not writes.
    const auto info = reaperapi::fetch<reaperapi::GetSetProjectInfo>(api_);
    const double rawRate = info(operation.project(), "PROJECT_SRATE", 0.0, false);
    const double rawUseRate = info(operation.project(), "PROJECT_SRATE_USE", 0.0, false);
    if (!operation.current() || !std::isfinite(rawUseRate)) {
        return std::nullopt;
    }
    // A project rate in use, say 48000 with PROJECT_SRATE_USE at 1, decides without asking the
    // device. With 0 the device decides, and the project rate goes into the key only as a raw
    // value.
    const std::optional<double> rate =
        rawUseRate != 0.0 ? std::optional(rawRate) : deviceSampleRate(allowAudioStart);
    if (!rate || !std::isfinite(*rate) || *rate <= 0.0 || !operation.current()) {
        return std::nullopt;
    }
    const bool lowerQuality = lowerQualityCandidateRendering();
    // The adapter's own audition writes move the count but not the text.
    const std::optional<std::uint64_t> keyCount =
        renderContextChangeCount(projectIdentityOf(operation.project()), changeCount);
    return RenderContextKey{cacheKey(operation.project(), generation, keyCount, window, handoff,
                                     rawRate, rawUseRate, *rate, lowerQuality),
                            keyCount, *rate, lowerQuality};
}

// With allowAudioStart (a refresh) the cache is not used and a silent audio device is started
// once to learn its sample rate.
std::optional<std::string>
ReaperHostAdapter::renderRelevantProjectContext(const ResolvedListenWindow& window,
                                                bool allowAudioStart) {
    const NativeOperation operation(api_, this);
    if (!renderContextFunctionsAvailable(api_) || renderRelevantProjectStateFingerprint().empty() ||
        !std::isfinite(window.start) || !std::isfinite(window.end) || window.end <= window.start ||
        !operation.current() || operation.project() == nullptr) {
        return std::nullopt;
    }
    // Done before the key is read, since deviceSampleRate hands out the remembered rate only for
    // the project named here.
    if (sampleRateProject_ != operation.project()) {
        sampleRateProject_ = operation.project();
        sampleRateMemory_ = 0.0;
    }
    // Taken before the capture and compared after it: a change in between could leave a text mixed
    // from two states.
    const std::optional<std::uint64_t> changeCount = projectTargetBrowserRevision();
    // Only a hand-off this adapter holds: a stale one left in the project has no routing from
    // before it to put in the text.
    const bool handoff = handoffSnapshot_ != nullptr;
    if (!operation.current() || (handoff && !auditionRoutingInvariantHolds())) {
        return std::nullopt;
    }
    const std::optional<RenderContextKey> key =
        readRenderContextKey(operation, window, changeCount, handoff, allowAudioStart);
    if (!key) {
        return std::nullopt;
    }
    // Without a change count nothing vouches for the cached text, so the capture runs again.
    if (!allowAudioStart && changeCount && renderContextCache_.context &&
        mediaFilesUnchanged(renderContextCache_.media) && renderContextCache_.key == key->text) {
        return renderContextCache_.context;
    }
    RenderContextCapture capture(operation, *this, window, key->rate, handoffSnapshot_.get(),
                                 mediaHashes_);
    // The capture is built in this order: project lines, tracks, then finish. A false from either
    // of the first two abandons it and leaves the earlier cache as it was.
    if (!operation.current() || !capture.addProjectLines(key->lowerQuality) ||
        !capture.addTracks()) {
        return std::nullopt;
    }
    std::optional<std::string> text = capture.finish();
    if (!text || !operation.current() || projectTargetBrowserRevision() != changeCount ||
        !operation.current()) {
        return std::nullopt;
    }
    // Without a change count the text is answered but not cached. With one, changeCount takes the
    // count that went into the key, while ownWritesCount takes the count as read above, since the
    // two can differ after the adapter's audition writes.
    if (changeCount) {
        renderContextCache_ = RenderContextCache{.key = key->text,
                                                 .context = text,
                                                 .media = capture.mediaStamps(),
                                                 .project = projectIdentityOf(operation.project()),
                                                 .changeCount = key->keyCount,
                                                 .ownWritesCount = changeCount};
    }
    return text;
}

// The key of the cached context while that context would be answered as it stands: the tick
// compares it with the key its last full check saw and reads nothing else when it is the same.
// Solo and mute, the routing and every chunk move REAPER's change count; the media files do not,
// so their sizes and times are compared here as the cache compares them.
std::optional<std::string> ReaperHostAdapter::projectChangeKey(const ResolvedListenWindow& window) {
    const NativeOperation operation(api_, this);
    const RenderContextCache& cache = renderContextCache_;
    // This path neither resets the remembered rate nor fills the cache, so both must already
    // belong to the current project.
    if (!renderContextFunctionsAvailable(api_) || !operation.current() ||
        operation.project() == nullptr || !cache.context ||
        sampleRateProject_ != operation.project() ||
        cache.project != projectIdentityOf(operation.project())) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> changeCount = projectTargetBrowserRevision();
    if (!changeCount || !operation.current()) {
        return std::nullopt;
    }
    // The last argument is false, so this check never starts the audio device; when the device
    // gives no answer, a rate remembered for this project goes into the key instead.
    const std::optional<RenderContextKey> key =
        readRenderContextKey(operation, window, changeCount, handoffSnapshot_ != nullptr, false);
    // Any difference answers none and leaves the cache in place; nothing is captured again here.
    if (!key || key->text != cache.key || !mediaFilesUnchanged(cache.media) ||
        !operation.current()) {
        return std::nullopt;
    }
    return key->text;
}

} // namespace tonvik
