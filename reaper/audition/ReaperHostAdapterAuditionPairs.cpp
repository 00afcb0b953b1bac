// Loading retained renders onto the audition tracks as an A/B pair, with the pair's
// loudness-matching gains held ready as linear factors.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/audition/ReaperAuditionTrack.h"

#include <cmath>

namespace tonvik {

namespace {

// Puts two rendered files on audition tracks A and B and keeps their matching gains in loadedPair_
// as linear factors. Renders are chosen by index, by handle or against the render from before; the
// handle loaders place their entries in retainedMedia_ for the length of the call and reuse the
// index loaders. loadedPair_.loaded is false while media is being replaced and becomes true only
// once both files are in. A load leaves the tracks at unity or at zero; the matching gains are
// written by a later call to setAuditionCandidateGainScale or applyLoadedAuditionCandidateGains.
constexpr const char* kLoadMatchUndo = "Tonvik probe: load audition match";
constexpr const char* kLoadBaselineUndo = "Tonvik probe: load baseline match";

// The sign is tested before the cast, which would turn -1 into a huge unsigned number. The index
// must lie within both lists: with three renders and two gains, index 2 is refused.
bool validIndex(std::int32_t index, std::size_t renders, std::size_t gains) {
    return index >= 0 && static_cast<std::size_t>(index) < renders &&
           static_cast<std::size_t>(index) < gains;
}

// Both audition tracks, created when missing, or found only; null pair on any failure.
std::pair<MediaTrack*, MediaTrack*> auditionTracks(const NativeOperation& operation,
                                                   HostAdapter* adapter, bool create) {
    const auto get = [&](AuditionTrack role) {
        // ensureAuditionTrack also writes a volume of 1.0, even to a track that already exists. A
        // silenced load therefore only finds its tracks, or its zeros would be undone.
        return create ? ensureAuditionTrack(operation.api(), role, adapter)
                      : findAuditionTrack(operation.api(), role, adapter).track;
    };
    MediaTrack* a = get(AuditionTrack::A);
    if (a == nullptr || !operation.current()) {
        return {};
    }
    MediaTrack* b = get(AuditionTrack::B);
    if (b == nullptr || !operation.current()) {
        return {};
    }
    return {a, b};
}

// Stale audio must never play after a failed load: both tracks empty, at unity unless a side
// was to stay silent.
void clearFailedLoad(const NativeOperation& operation, HostAdapter* adapter, MediaTrack* a,
                     MediaTrack* b, bool restoreUnity) {
    // Both pointers are null when auditionTracks failed; unity is still restored then if asked
    // for. The results are ignored, since the callers return false in any case.
    for (MediaTrack* track : {a, b}) {
        if (track != nullptr && operation.current()) {
            clearTrackItems(operation.api(), track, adapter);
        }
    }
    if (restoreUnity && operation.current()) {
        restoreAuditionTrackGainsToUnity(operation.api(), adapter);
    }
}

} // namespace

// Runs load while the given lists stand in for the retained ones, and swaps them back after a
// failed load too. A load must not change these lists itself, because the swap back would discard
// the change.
template <typename Load>
bool ReaperHostAdapter::withSwappedCandidateRenders(std::vector<std::string> renders,
                                                    std::vector<CandidateAppliedGain> gains,
                                                    Load load) {
    std::swap(retainedMedia_.candidateRenders, renders);
    std::swap(retainedMedia_.gains, gains);
    const bool loaded = load();
    std::swap(retainedMedia_.candidateRenders, renders);
    std::swap(retainedMedia_.gains, gains);
    return loaded;
}

bool ReaperHostAdapter::loadAuditionPairMedia(const NativeOperation& operation, MediaTrack* a,
                                              MediaTrack* b, const std::string& pathA,
                                              const std::string& pathB, const char* description,
                                              double position) {
    const auto begin = reaperapi::fetch<reaperapi::Undo_BeginBlock2>(api_);
    const auto end = reaperapi::fetch<reaperapi::Undo_EndBlock2>(api_);
    if (begin == nullptr || end == nullptr ||
        reaperapi::fetch<reaperapi::EnumProjects>(api_) == nullptr || !operation.current()) {
        return false;
    }
    ReaProject* project = operation.project();
    begin(project);
    // A failure on A leaves B untouched. The takes stay at volume 1.0, because the matching gains
    // go on the track volumes.
    const bool inserted =
        operation.current() && insertWavOnTrack(api_, a, pathA, position, 1.0, this) &&
        operation.current() && insertWavOnTrack(api_, b, pathB, position, 1.0, this);
    // The block is closed after a failed insertion too, and on the project it was opened in even
    // if another one is active by now. Only a project that has been closed is left out.
    if (projectIsOpen(api_, project)) {
        end(project, description, -1);
    }
    return inserted && operation.current();
}

bool ReaperHostAdapter::loadAuditionCandidatePairInternal(
    std::int32_t first, std::int32_t second, std::optional<ProbeCandidateSide> silenced) {
    // The operation first: the write's own change-count read is then one of its calls, and a
    // tab switch right after it stops the write.
    const NativeOperation operation(api_, this);
    const OwnAuditionWrite own(*this);
    if (!operation.current()) {
        return false;
    }
    if (silenced) {
        // The scale of 0.0 writes zero to both tracks, whichever side is named. It fails unless
        // both tracks exist.
        if (!setAuditionCandidateGains(api_, this, *silenced, 1.0, 1.0, 0.0)) {
            return false;
        }
        // Dropped only after the silencing worked: until then the previous pair is still on the
        // tracks and its gains still fit.
        loadedPair_.loaded = false;
    } else {
        // Dropped first here, so that after a failed unity write no gain of the old pair can be
        // applied.
        loadedPair_.loaded = false;
        if (!restoreAuditionTrackGainsToUnity(api_, this)) {
            return false;
        }
    }
    const RetainedAuditionMedia& media = retainedMedia_;
    if (!validIndex(first, media.candidateRenders.size(), media.gains.size()) ||
        !validIndex(second, media.candidateRenders.size(), media.gains.size()) || !media.window) {
        return false;
    }
    const auto i = static_cast<std::size_t>(first);
    const auto j = static_cast<std::size_t>(second);
    // A gain of -6 dB becomes about 0.501. Both conversions come before any track is created or
    // cleared, so an unusable gain leaves the old items in place.
    const std::optional<double> gainA = auditionGainDbToLinear(media.gains[i].gainDb);
    const std::optional<double> gainB = auditionGainDbToLinear(media.gains[j].gainDb);
    if (!gainA || !gainB || !operation.current()) {
        return false;
    }
    const auto [a, b] = auditionTracks(operation, this, !silenced);
    // Testing a is enough, since auditionTracks gives both tracks or neither.
    if (a == nullptr ||
        !loadAuditionPairMedia(operation, a, b, media.candidateRenders[i],
                               media.candidateRenders[j], kLoadMatchUndo, media.window->start)) {
        clearFailedLoad(operation, this, a, b, !silenced);
        return false;
    }
    // The paths are copied, because a handle load swaps the lists behind media out again as soon
    // as this returns.
    loadedPair_ = {true, *gainA, *gainB,
                   std::pair(media.candidateRenders[i], media.candidateRenders[j])};
    return true;
}

bool ReaperHostAdapter::loadAuditionCandidatePair(std::int32_t first, std::int32_t second) {
    return loadAuditionCandidatePairInternal(first, second, std::nullopt);
}

bool ReaperHostAdapter::loadAuditionCandidateHandles(std::uint64_t first, std::uint64_t second) {
    return loadAuditionHandlePair(first, second, std::nullopt);
}

bool ReaperHostAdapter::loadAuditionCandidateHandlesSilenced(std::uint64_t first,
                                                             std::uint64_t second,
                                                             ProbeCandidateSide silencedSide) {
    // The gain scale call refuses unless a pair is loaded and the routing hand-off is active, so
    // this path can only replace an earlier pair. It runs before the handles are looked up: with
    // an unknown handle the tracks are already silent and the old pair still counts as loaded.
    return setAuditionCandidateGainScale(silencedSide, 0.0) &&
           loadAuditionHandlePair(first, second, silencedSide);
}

bool ReaperHostAdapter::loadAuditionHandlePair(std::uint64_t first, std::uint64_t second,
                                               std::optional<ProbeCandidateSide> silenced) {
    const auto a = retainedMedia_.auditions.find(first);
    const auto b = retainedMedia_.auditions.find(second);
    if (a == retainedMedia_.auditions.end() || b == retainedMedia_.auditions.end()) {
        return false;
    }
    // The first handle becomes index 0 and plays on A, the second index 1 on B.
    return withSwappedCandidateRenders(
        {a->second.path, b->second.path}, {a->second.gain, b->second.gain},
        [&] { return loadAuditionCandidatePairInternal(0, 1, silenced); });
}

bool ReaperHostAdapter::loadAuditionBaselineCandidatePair(std::int32_t candidate) {
    const NativeOperation operation(api_, this);
    const OwnAuditionWrite own(*this);
    if (!operation.current()) {
        return false;
    }
    loadedPair_.loaded = false;
    if (!restoreAuditionTrackGainsToUnity(api_, this)) {
        return false;
    }
    const RetainedAuditionMedia& media = retainedMedia_;
    // The render from before must exist and the gains must be measured, because beforeRender is
    // dereferenced and beforeGain converted below.
    if (!validIndex(candidate, media.candidateRenders.size(), media.gains.size()) ||
        !media.beforeRender || !media.gainsMeasured || !media.window) {
        return false;
    }
    const auto i = static_cast<std::size_t>(candidate);
    const std::optional<double> gainA = auditionGainDbToLinear(media.beforeGain.gainDb);
    const std::optional<double> gainB = auditionGainDbToLinear(media.gains[i].gainDb);
    if (!gainA || !gainB || !operation.current()) {
        return false;
    }
    const auto [a, b] = auditionTracks(operation, this, true);
    // A gets the render from before and B the candidate, so side A is the baseline in later gain
    // calls.
    if (a == nullptr ||
        !loadAuditionPairMedia(operation, a, b, *media.beforeRender, media.candidateRenders[i],
                               kLoadBaselineUndo, media.window->start)) {
        clearFailedLoad(operation, this, a, b, true);
        return false;
    }
    loadedPair_ = {true, *gainA, *gainB, std::pair(*media.beforeRender, media.candidateRenders[i])};
    return true;
}

bool ReaperHostAdapter::loadAuditionBaselineCandidateHandle(std::uint64_t handle) {
    const auto found = retainedMedia_.auditions.find(handle);
    if (found == retainedMedia_.auditions.end()) {
        return false;
    }
    // Only the candidate lists are replaced, by one entry at index 0; the render from before and
    // its gain stay the retained ones.
    return withSwappedCandidateRenders({found->second.path}, {found->second.gain},
                                       [&] { return loadAuditionBaselineCandidatePair(0); });
}

bool ReaperHostAdapter::setAuditionCandidateGainScale(ProbeCandidateSide side, double scale) {
    const NativeOperation operation(api_, this);
    const OwnAuditionWrite own(*this);
    // The scale can only lower a matched gain: 0.8 at scale 0.25 gives 0.2, while 1.5, negative
    // numbers and NaN are refused.
    const bool usable = scale == 0.0 || (std::isfinite(scale) && scale > 0.0 && scale <= 1.0);
    if (!loadedPair_.loaded || !usable || !operation.current() || !auditionRoutingHandoffActive()) {
        return false;
    }
    return setAuditionCandidateGains(api_, this, side, loadedPair_.gainA, loadedPair_.gainB, scale);
}

// Writes the full matched gain and, unlike the scaled call, does not ask for an active routing
// hand-off.
bool ReaperHostAdapter::applyLoadedAuditionCandidateGains(ProbeCandidateSide side) {
    const NativeOperation operation(api_, this);
    const OwnAuditionWrite own(*this);
    return operation.current() && loadedPair_.loaded &&
           setAuditionCandidateGains(api_, this, side, loadedPair_.gainA, loadedPair_.gainB, 1.0);
}

bool ReaperHostAdapter::discardLoadedAuditionPairGains() {
    // Cleared before the volumes are written, so the gain calls refuse this pair even if restoring
    // unity fails. The items stay on the tracks.
    loadedPair_.loaded = false;
    return restoreAuditionTrackGainsToUnity(api_, this);
}

} // namespace tonvik
