/*
 * Reads the project's routing into a RoutingProjectState and writes such a state back. Reading is
 * all or nothing: the master and then each track of the layout become entries, and one unreadable
 * value discards the whole result. Writing finds each track again by its key, replaces its outputs
 * and then sets up the audition tracks; what was written before a failure is not undone. Both
 * directions pass an output through an array of twelve doubles, whose positions tie kOutputKeys,
 * outputFromValues and valuesOf together: a change to one needs the same change in the others.
 */
#include "reaper/routing/ReaperRoutingLive.h"

#include "reaper/NativeOperation.h"
#include "reaper/ReaperLookup.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/ReaperTrackLayout.h"
#include "reaper/audition/ReaperAuditionTrack.h"

#include <array>
#include <cmath>
#include <limits>

namespace tonvik {

namespace {

// SetTrackUISolo: ignore track grouping (1) and selection ganging (2).
constexpr int kSoloThisTrackOnly = 3;

// The twelve keys in the order they are read and written.
constexpr std::array<const char*, 12> kOutputKeys = {
    "B_MUTE",     "B_PHASE",    "B_MONO",    "D_VOL",     "D_PAN",       "D_PANLAW",
    "I_SENDMODE", "I_AUTOMODE", "I_SRCCHAN", "I_DSTCHAN", "I_SLOT_HINT", "I_MIDIFLAGS"};

// 3.0 gives 3, while 3.5 and 2147483648.0 give none. The range is tested before the cast because
// converting a double outside the target's range is undefined in C++. Both limits are exact as
// doubles, so the comparison does not round.
std::optional<std::int32_t> wholeInt32(double value) {
    if (!std::isfinite(value) || std::trunc(value) != value ||
        value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// The values in the order of kOutputKeys.
std::optional<HardwareOutputSend> outputFromValues(const std::array<double, 12>& values) {
    // This covers the flags as well: a NaN compared with 0.5 is false and would otherwise read as
    // a flag that is off.
    for (const double value : values) {
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
    }
    std::array<std::int32_t, 6> whole{};
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // The integer keys start at position 6, so whole[0] is I_SENDMODE and whole[3], from
        // values[9], is I_DSTCHAN.
        const std::optional<std::int32_t> value = wholeInt32(values[6 + i]);
        if (!value) {
            return std::nullopt;
        }
        whole[i] = *value;
    }
    // Designated initialisers have to follow the member order of the struct, which is not the key
    // order. Hence the jumping indexes: mono is values[2], phase is values[1].
    return HardwareOutputSend{.mute = values[0] > 0.5,
                              .mono = values[2] > 0.5,
                              .destinationChannel = whole[3],
                              .volume = values[3],
                              .pan = values[4],
                              .panLaw = values[5],
                              .sendMode = whole[0],
                              .automationMode = whole[1],
                              .sourceChannel = whole[2],
                              .slotHint = whole[4],
                              .midiFlags = whole[5],
                              .phase = values[1] > 0.5};
}

// The inverse of outputFromValues, in key order and not in member order. A double holds every
// 32-bit integer exactly, so the integers survive the way there and back.
std::array<double, 12> valuesOf(const HardwareOutputSend& output) {
    return {output.mute ? 1.0 : 0.0,
            output.phase ? 1.0 : 0.0,
            output.mono ? 1.0 : 0.0,
            output.volume,
            output.pan,
            output.panLaw,
            static_cast<double>(output.sendMode),
            static_cast<double>(output.automationMode),
            static_cast<double>(output.sourceChannel),
            static_cast<double>(output.destinationChannel),
            static_cast<double>(output.slotHint),
            static_cast<double>(output.midiFlags)};
}

// One entry of the live routing: the track's key as the layout has it, its audition mark,
// solo and outputs read now; none on any failure.
std::optional<RouteTrackState> liveEntry(const NativeOperation& operation, MediaTrack* track,
                                         const TrackLayoutEntry* layout) {
    const reaper_plugin_info_t& api = operation.api();
    RouteTrackState entry;
    // A null layout entry is how the caller says that the track is the master, which gets the
    // fixed key and no audition mark.
    entry.master = layout == nullptr;
    if (layout == nullptr) {
        entry.trackKey = kMasterTrackKey;
    } else {
        // The key is what applyLiveRoutingState later finds the track by, so an entry without one
        // is of no use.
        if (layout->guid.empty()) {
            return std::nullopt;
        }
        entry.trackKey = layout->guid;
        entry.auditionTrack = isAuditionTrack(api, track);
        if (!operation.current()) {
            return std::nullopt;
        }
    }
    // REAPER reports several kinds of solo as different non-zero numbers. They all become true
    // here, and the kind is not kept.
    entry.soloed = readTrackInfoValue(api, track, "I_SOLO") > 0.5;
    if (!operation.current()) {
        return std::nullopt;
    }
    std::optional<std::vector<HardwareOutputSend>> outputs =
        readHardwareOutputs(api, track, operation.adapter());
    if (!outputs) {
        return std::nullopt;
    }
    entry.hardwareOutputs = std::move(*outputs);
    return entry;
}

// The hidden, disconnected setup of an audition track, its solo and, when asked, unmuted.
bool writeAuditionTrackSetup(const NativeOperation& operation, MediaTrack* track,
                             const RouteTrackState& entry, bool unmute) {
    const reaper_plugin_info_t& api = operation.api();
    bool written = true;
    // Volume 1.0 is unity gain, and folder depth 0 makes it a normal track that neither opens nor
    // closes a folder.
    constexpr std::array<std::pair<const char*, double>, 5> kSetup = {{{"B_SHOWINTCP", 0.0},
                                                                       {"B_SHOWINMIXER", 0.0},
                                                                       {"B_MAINSEND", 0.0},
                                                                       {"D_VOL", 1.0},
                                                                       {"I_FOLDERDEPTH", 0.0}}};
    for (const auto& [key, value] : kSetup) {
        // The call stands left of && so that it runs even after an earlier write failed. With the
        // operands swapped, the first failure would skip all later writes.
        written = writeTrackInfoValue(api, track, key, value) && written;
        if (!operation.current()) {
            return false;
        }
    }
    // The solo comes from the entry, so the same setup serves the hand-off, which solos the track,
    // and the restore, which unsolos it.
    written = writeTrackSolo(api, track, entry.soloed, operation) && written;
    if (!operation.current()) {
        return false;
    }
    // Without the request the mute stays as it is; it is not set to muted.
    if (unmute) {
        written = writeTrackInfoValue(api, track, "B_MUTE", 0.0) && written;
    }
    return written && operation.current();
}

} // namespace

// A track without outputs gives an empty list, which is a valid reading and differs from none, the
// answer to a failure.
std::optional<std::vector<HardwareOutputSend>>
readHardwareOutputs(const reaper_plugin_info_t& api, MediaTrack* track, HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    const auto count = reaperapi::fetch<reaperapi::GetTrackNumSends>(api);
    const auto read = reaperapi::fetch<reaperapi::GetTrackSendInfo_Value>(api);
    if (count == nullptr || read == nullptr || track == nullptr || !operation.current()) {
        return std::nullopt;
    }
    const int outputs = count(track, reaperapi::kHardwareOutputs);
    if (!operation.current() || outputs < 0) {
        return std::nullopt;
    }
    std::vector<HardwareOutputSend> result;
    for (int index = 0; index < outputs; ++index) {
        std::array<double, 12> values{};
        for (std::size_t key = 0; key < kOutputKeys.size(); ++key) {
            values[key] = read(track, reaperapi::kHardwareOutputs, index, kOutputKeys[key]);
            // Checked after each value, so that no output is put together from readings taken
            // before and after a project change.
            if (!operation.current()) {
                return std::nullopt;
            }
        }
        // One bad output fails the track instead of being left out: a shorter list would look like
        // a routing the user had changed.
        const std::optional<HardwareOutputSend> output = outputFromValues(values);
        if (!output) {
            return std::nullopt;
        }
        result.push_back(*output);
    }
    return result;
}

std::optional<RoutingProjectState> snapshotLiveRouting(const NativeOperation& operation) {
    const reaper_plugin_info_t& api = operation.api();
    const auto getMaster = reaperapi::fetch<reaperapi::GetMasterTrack>(api);
    // Only GetMasterTrack is called in this function. The others are looked up in advance, so that
    // an incomplete API fails before anything is read.
    if (reaperapi::fetch<reaperapi::CountTracks>(api) == nullptr ||
        reaperapi::fetch<reaperapi::GetTrack>(api) == nullptr || getMaster == nullptr ||
        reaperapi::fetch<reaperapi::GetMediaTrackInfo_Value>(api) == nullptr ||
        !operation.current()) {
        return std::nullopt;
    }
    MediaTrack* master = getMaster(operation.project());
    if (!operation.current() || master == nullptr) {
        return std::nullopt;
    }
    RoutingProjectState routing;
    std::optional<RouteTrackState> masterEntry = liveEntry(operation, master, nullptr);
    if (!masterEntry) {
        return std::nullopt;
    }
    routing.push_back(std::move(*masterEntry));
    // The GUIDs are requested because liveEntry refuses a track whose GUID is empty.
    const TrackLayoutTracks tracks = projectTrackLayout(operation, TrackLayoutGuids::asked);
    if (tracks == nullptr || !operation.current()) {
        return std::nullopt;
    }
    for (const TrackLayoutEntry& layout : *tracks) {
        std::optional<RouteTrackState> entry = liveEntry(operation, layout.track, &layout);
        // A list lacking one track is not returned, since the routing checks would take that track
        // for deleted.
        if (!entry) {
            return std::nullopt;
        }
        routing.push_back(std::move(*entry));
    }
    return routing;
}

bool removeAllHardwareOutputs(const reaper_plugin_info_t& api, MediaTrack* track,
                              const NativeOperation& operation) {
    const auto count = reaperapi::fetch<reaperapi::GetTrackNumSends>(api);
    const auto remove = reaperapi::fetch<reaperapi::RemoveTrackSend>(api);
    if (count == nullptr || remove == nullptr || track == nullptr || !operation.current()) {
        return false;
    }
    const int outputs = count(track, reaperapi::kHardwareOutputs);
    if (!operation.current() || outputs < 0) {
        return false;
    }
    // From the last index down, because removing an output moves the later ones up. With three
    // outputs, going upwards would remove index 0, then index 1, which is the former third, and
    // then find no index 2. A failure partway leaves the outputs with lower indexes in place.
    for (int index = outputs - 1; index >= 0; --index) {
        if (!remove(track, reaperapi::kHardwareOutputs, index) || !operation.current()) {
            return false;
        }
    }
    return true;
}

bool applyHardwareOutputs(const reaper_plugin_info_t& api, MediaTrack* track,
                          const std::vector<HardwareOutputSend>& outputs, HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    const auto create = reaperapi::fetch<reaperapi::CreateTrackSend>(api);
    const auto set = reaperapi::fetch<reaperapi::SetTrackSendInfo_Value>(api);
    // Both functions needed to make outputs are tested before the removal, which && reaches last.
    // If one is missing, the track keeps the outputs it has.
    if (create == nullptr || set == nullptr || !removeAllHardwareOutputs(api, track, operation)) {
        return false;
    }
    for (const HardwareOutputSend& output : outputs) {
        // A null destination track makes REAPER create a hardware output instead of a send to
        // another track. The values below go to the index it returns. Outputs are made in list
        // order, which matters because RoutingSnapshot compares the lists in order.
        const int index = create(track, nullptr);
        if (!operation.current() || index < 0) {
            return false;
        }
        const std::array<double, 12> values = valuesOf(output);
        for (std::size_t key = 0; key < kOutputKeys.size(); ++key) {
            // A refused value ends the work at once, leaving this output partly set and the rest
            // of the list unmade.
            if (!set(track, reaperapi::kHardwareOutputs, index, kOutputKeys[key], values[key]) ||
                !operation.current()) {
                return false;
            }
        }
    }
    return true;
}

bool writeTrackSolo(const reaper_plugin_info_t& api, MediaTrack* track, bool soloed,
                    const NativeOperation& operation) {
    const auto setSolo = reaperapi::fetch<reaperapi::SetTrackUISolo>(api);
    if (setSolo == nullptr || track == nullptr || !operation.current()) {
        return false;
    }
    // REAPER answers with a negative number on failure.
    if (setSolo(track, soloed ? 1 : 0, kSoloThisTrackOnly) < 0 || !operation.current()) {
        return false;
    }
    // Success rests on this reading and not on the return value alone: a solo that was accepted
    // but did not take effect counts as a failure.
    const double reading = readTrackInfoValue(api, track, "I_SOLO");
    return operation.current() && (reading > 0.5) == soloed;
}

bool applyLiveRoutingState(const NativeOperation& operation, const RoutingProjectState& routing,
                           bool unmuteAuditionTracks) {
    const reaper_plugin_info_t& api = operation.api();
    bool written = true;
    for (const RouteTrackState& entry : routing) {
        MediaTrack* track = findTrackByGuid(api, entry.trackKey, operation.adapter());
        if (!operation.current()) {
            return false;
        }
        // A track that is gone makes the answer false but does not stop the loop, so the remaining
        // tracks still get their outputs.
        if (track == nullptr) {
            written = false;
            continue;
        }
        // Called before written is looked at, so an earlier failure does not keep this track from
        // being written.
        written =
            applyHardwareOutputs(api, track, entry.hardwareOutputs, operation.adapter()) && written;
        if (!operation.current()) {
            return false;
        }
        // The mark in the given routing decides, not the live track. Other tracks have only their
        // outputs written: their solo, mute and visibility stay as they are.
        if (entry.auditionTrack) {
            written =
                writeAuditionTrackSetup(operation, track, entry, unmuteAuditionTracks) && written;
            if (!operation.current()) {
                return false;
            }
        }
    }
    // Reached once all entries have been tried, even if some failed. A guard failure returns
    // earlier and skips the refresh.
    refreshTrackWindows(api, operation.adapter());
    return written && operation.current();
}

} // namespace tonvik
