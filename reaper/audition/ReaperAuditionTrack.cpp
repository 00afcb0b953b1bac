#include "reaper/audition/ReaperAuditionTrack.h"

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/ReaperTrackLayout.h"
#include "reaper/audition/ReaperAuditionRoleWatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace tonvik {

namespace {

// Track extension strings travel through this many bytes.
constexpr std::size_t kRoleBuffer = 4096;

const char* roleText(AuditionTrack role) {
    return role == AuditionTrack::A ? "A" : "B";
}

// The track's role value; empty for a track without one.
std::string readRole(reaperapi::Fetched<reaperapi::GetSetMediaTrackInfo_String> getSet,
                     MediaTrack* track) {
    std::vector<char> role(kRoleBuffer, '\0');
    if (!getSet(track, kAuditionRoleKey, role.data(), false)) {
        return {};
    }
    role.back() = '\0';
    return role.data();
}

// The lookup the holders' roles give: the one track with the role, unless two claim it.
AuditionTrackLookup lookupAmong(const std::vector<AuditionRoleHolder>& holders,
                                AuditionTrack role) {
    AuditionTrackLookup lookup;
    for (const AuditionRoleHolder& holder : holders) {
        if (holder.role != roleText(role)) {
            continue;
        }
        if (lookup.track != nullptr) {
            return {nullptr, true, true};
        }
        lookup.track = holder.track;
    }
    lookup.succeeded = true;
    return lookup;
}

// Whether every holder still holds the role it held; none when the project moved.
std::optional<bool> holdersStand(const NativeOperation& operation,
                                 reaperapi::Fetched<reaperapi::GetSetMediaTrackInfo_String> getSet,
                                 const AuditionRoleWatch& watch) {
    for (const AuditionRoleHolder& holder : watch.holders) {
        const bool same = readRole(getSet, holder.track) == holder.role;
        if (!operation.current()) {
            return std::nullopt;
        }
        if (!same) {
            return false;
        }
    }
    return true;
}

// Every track's role read as it stands, over the tracks the project's layout has; the tracks
// watched before stay watched, so that a role given back without an edit is seen.
std::optional<std::vector<AuditionRoleHolder>>
walkRoleHolders(const NativeOperation& operation,
                reaperapi::Fetched<reaperapi::GetSetMediaTrackInfo_String> getSet,
                const std::vector<TrackLayoutEntry>& tracks, const AuditionRoleWatch* before) {
    std::vector<AuditionRoleHolder> holders;
    for (const TrackLayoutEntry& entry : tracks) {
        std::string role = readRole(getSet, entry.track);
        if (!operation.current()) {
            return std::nullopt;
        }
        const bool watched =
            before != nullptr &&
            std::any_of(before->holders.begin(), before->holders.end(),
                        [&](const AuditionRoleHolder& held) { return held.track == entry.track; });
        if (!role.empty() || watched) {
            holders.push_back({entry.track, std::move(role)});
        }
    }
    return holders;
}

AuditionTrackLookup findAuditionTrackByRole(const NativeOperation& operation, AuditionTrack role) {
    const reaper_plugin_info_t& api = operation.api();
    const auto getSet = reaperapi::fetch<reaperapi::GetSetMediaTrackInfo_String>(api);
    if (getSet == nullptr || !operation.current()) {
        return {};
    }
    const TrackLayoutTracks tracks = projectTrackLayout(operation, TrackLayoutGuids::unused);
    if (tracks == nullptr || !operation.current()) {
        return {};
    }
    ReaperHostAdapter* reaper = operation.reaper();
    std::optional<AuditionRoleWatch>* kept =
        reaper != nullptr ? &reaper->auditionRoleWatch() : nullptr;
    const AuditionRoleWatch* before =
        kept != nullptr && *kept && (*kept)->layout == tracks ? &**kept : nullptr;
    if (before != nullptr) {
        const std::optional<bool> standing = holdersStand(operation, getSet, *before);
        if (!standing) {
            return {};
        }
        if (*standing) {
            return lookupAmong(before->holders, role);
        }
    }
    std::optional<std::vector<AuditionRoleHolder>> holders =
        walkRoleHolders(operation, getSet, *tracks, before);
    if (!holders) {
        return {};
    }
    const AuditionTrackLookup lookup = lookupAmong(*holders, role);
    // Watched only over the layout the adapter keeps: another walk's tracks may be gone by
    // the next lookup.
    if (kept != nullptr) {
        kept->reset();
        if (reaper->trackLayout() && reaper->trackLayout()->tracks == tracks) {
            *kept = AuditionRoleWatch{tracks, std::move(*holders)};
        }
    }
    return lookup;
}

// The track an insertion appended at an index of the operation's project, taken out again
// unless kept: found by the project, which stays the one it went into even after a switch,
// and only while that project is still open.
class InsertedTrack {
  public:
    InsertedTrack(const NativeOperation& operation, int index)
        : operation_(operation), index_(index) {}
    InsertedTrack(const InsertedTrack&) = delete;
    InsertedTrack& operator=(const InsertedTrack&) = delete;
    ~InsertedTrack() {
        if (kept_) {
            return;
        }
        const reaper_plugin_info_t& api = operation_.api();
        const auto getTrack = reaperapi::fetch<reaperapi::GetTrack>(api);
        const auto remove = reaperapi::fetch<reaperapi::DeleteTrack>(api);
        ReaProject* project = operation_.project();
        if (getTrack == nullptr || remove == nullptr || project == nullptr ||
            !projectIsOpen(api, project)) {
            return;
        }
        if (MediaTrack* track = getTrack(project, index_); track != nullptr) {
            remove(track);
        }
    }
    void keep() { kept_ = true; }

  private:
    const NativeOperation& operation_;
    int index_;
    bool kept_ = false;
};

MediaTrack* appendAuditionTrack(const NativeOperation& operation, AuditionTrack role) {
    const reaper_plugin_info_t& api = operation.api();
    const auto insert = reaperapi::fetch<reaperapi::InsertTrackAtIndex>(api);
    const auto countTracks = reaperapi::fetch<reaperapi::CountTracks>(api);
    const auto getTrack = reaperapi::fetch<reaperapi::GetTrack>(api);
    const auto getSet = reaperapi::fetch<reaperapi::GetSetMediaTrackInfo_String>(api);
    if (insert == nullptr || countTracks == nullptr || getTrack == nullptr || getSet == nullptr) {
        return nullptr;
    }
    const int count = countTracks(operation.project());
    if (!operation.current()) {
        return nullptr;
    }
    insert(count, false);
    // The track is in the project now, whatever moved meanwhile: unless it becomes the
    // audition track, it goes again.
    InsertedTrack inserted{operation, count};
    if (!operation.current()) {
        return nullptr;
    }
    MediaTrack* track = getTrack(operation.project(), count);
    if (!operation.current() || track == nullptr) {
        return nullptr;
    }
    std::string value = roleText(role);
    const bool written = getSet(track, kAuditionRoleKey, value.data(), true);
    if (!operation.current() || !written || readRole(getSet, track) != roleText(role) ||
        !operation.current()) {
        return nullptr;
    }
    std::string name = role == AuditionTrack::A ? kAuditionTrackNameA : kAuditionTrackNameB;
    const bool named = getSet(track, "P_NAME", name.data(), true);
    if (!named || !operation.current()) {
        return nullptr;
    }
    inserted.keep();
    return track;
}

bool configureAuditionTrack(const NativeOperation& operation, MediaTrack* track) {
    static constexpr std::pair<const char*, double> kConfigured[] = {{"B_SHOWINTCP", 0.0},
                                                                     {"B_SHOWINMIXER", 0.0},
                                                                     {"B_MAINSEND", 0.0},
                                                                     {"D_VOL", 1.0},
                                                                     {"I_FOLDERDEPTH", 0.0}};
    // REAPER's undo may take the track inside any of these writes.
    for (const auto& [key, value] : kConfigured) {
        if (!trackInProject(operation, track) ||
            !writeTrackInfoValue(operation.api(), track, key, value) || !operation.current()) {
            return false;
        }
    }
    return true;
}

} // namespace

bool isAuditionTrack(const reaper_plugin_info_t& api, MediaTrack* track) {
    const auto getSet = reaperapi::fetch<reaperapi::GetSetMediaTrackInfo_String>(api);
    if (getSet == nullptr || track == nullptr) {
        return false;
    }
    // Asked of every track at each walk: a buffer on the stack, only its ends cleared.
    std::array<char, kRoleBuffer> role;
    role.front() = '\0';
    role.back() = '\0';
    if (!getSet(track, kAuditionRoleKey, role.data(), false)) {
        return false;
    }
    role.back() = '\0';
    return std::strcmp(role.data(), "A") == 0 || std::strcmp(role.data(), "B") == 0;
}

AuditionTrackLookup findAuditionTrack(const reaper_plugin_info_t& api, AuditionTrack role,
                                      HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    AuditionTrackLookup lookup = findAuditionTrackByRole(operation, role);
    if (!lookup.succeeded || lookup.duplicate) {
        lookup.track = nullptr;
    }
    return lookup;
}

MediaTrack* ensureAuditionTrack(const reaper_plugin_info_t& api, AuditionTrack role,
                                HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    const AuditionTrackLookup lookup = findAuditionTrackByRole(operation, role);
    if (!lookup.succeeded || lookup.duplicate) {
        return nullptr;
    }
    MediaTrack* track =
        lookup.track != nullptr ? lookup.track : appendAuditionTrack(operation, role);
    return track != nullptr && configureAuditionTrack(operation, track) ? track : nullptr;
}

std::optional<double> auditionGainDbToLinear(double gainDb) {
    if (!std::isfinite(gainDb)) {
        return std::nullopt;
    }
    const double linear = std::pow(10.0, gainDb / 20.0);
    return std::isfinite(linear) && linear > 0.0 ? std::optional(linear) : std::nullopt;
}

} // namespace tonvik
