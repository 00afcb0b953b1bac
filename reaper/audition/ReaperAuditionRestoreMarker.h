#pragma once

// The audition restore marker: everything needed to give the project back its output and
// transport after an audition hand-off, kept in the project's extension state ("Tonvik",
// "audition_routing_restore_v1") so that it survives a crash or a quit. Its text is a header,
// one TAB-separated field line, the embedded routing record and, from the second version on, a
// closing line with the number of track blocks: a marker cut at any byte, or short of a line,
// then never reads as a shorter routing.

#include "reaper/routing/ReaperRouting.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tonvik {

class NativeOperation;

inline constexpr const char* kAuditionRestoreMarkerKey = "audition_routing_restore_v1";
inline constexpr std::string_view kAuditionRestoreMarkerHeader = "audition_routing_restore_v2";
// Read as before: it carries nothing that tells a whole marker from one cut at a block's end.
inline constexpr std::string_view kAuditionRestoreMarkerV1Header = "audition_routing_restore_v1";
inline constexpr std::string_view kAuditionRestoreMarkerClosing = "audition_routing_restore_end";

struct AuditionRoutingRestoreMarker {
    std::string auditionTrackA{};
    std::string auditionTrackB{};
    RoutingProjectState routing{}; // the live routing just before the hand-off
    // The playback before the hand-off.
    std::int32_t repeatState = -1; // 0 off, 1 on, -1 not captured
    bool cursorCaptured = false;
    double editCursor = 0.0;
    // The hand-off's Listen window, for information only: a restore never reads it.
    bool listenWindowPresent = false;
    double listenWindowStart = 0.0;
    double listenWindowEnd = 0.0;
    std::string listenWindowSourceName{};
    bool rangesCaptured = false;
    double timeSelectionStart = 0.0;
    double timeSelectionEnd = 0.0;
    double loopRangeStart = 0.0;
    double loopRangeEnd = 0.0;

    bool operator==(const AuditionRoutingRestoreMarker&) const = default;
};

// The routing the marker saved, with its audition tracks: what a restore writes back.
RoutingSnapshot routingSnapshotOf(const AuditionRoutingRestoreMarker& marker);

// Always the second version, with the fourteen-field form.
std::string serializeAuditionRoutingRestoreMarker(const AuditionRoutingRestoreMarker& marker);
// None when the text breaks the format, or its routing holds no master (a block cut short).
// The second version takes only the fourteen-field form and a text that ends with its closing
// line and its last line feed, naming as many track blocks as the routing holds. Numbers that
// are not finite never reach the playback restore: such a cursor reads as not captured, such a
// range bound as no ranges captured, such a window bound as no window (each with its values at
// their defaults).
std::optional<AuditionRoutingRestoreMarker>
deserializeAuditionRoutingRestoreMarker(std::string_view text);

struct AuditionRoutingRestoreMarkerRead {
    enum class Status { absent, present, damaged, unavailable };
    Status status = Status::absent;
    std::optional<AuditionRoutingRestoreMarker> marker; // with status present only
    std::string damagedText;                            // with status damaged only
    // A marker is stored, readable or not: the hand-off it records was never restored.
    bool recorded() const { return status == Status::present || status == Status::damaged; }
};

// The marker of the guard's project, read whole however long it is; unavailable when it
// cannot be read or the guard fails.
AuditionRoutingRestoreMarkerRead readAuditionRoutingRestoreMarker(const NativeOperation& operation);
// The marker when one is stored and parses; none otherwise.
std::optional<AuditionRoutingRestoreMarker>
loadAuditionRoutingRestoreMarker(const NativeOperation& operation);
// Refuses, storing nothing, a marker that would not read back as itself.
bool saveAuditionRoutingRestoreMarker(const NativeOperation& operation,
                                      const AuditionRoutingRestoreMarker& marker);
bool clearAuditionRoutingRestoreMarker(const NativeOperation& operation);

} // namespace tonvik
