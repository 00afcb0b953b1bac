/*
 * Captures, changes and puts back the time selection, loop range, repeat state and edit cursor.
 * withPlaybackSnapshot has to run before prepareAuditionPlayback, which overwrites the very values
 * it records; restoreAuditionPlaybackState later writes them back from the marker. The marker's
 * captured flags decide which groups the restore touches. Both writers go in the same order,
 * ranges, repeat, cursor, and stop as soon as the operation no longer holds.
 */
#include "reaper/audition/ReaperAuditionPlayback.h"

#include "reaper/NativeOperation.h"

#include <cmath>

namespace tonvik {

// Each thread has its own depth, so a scope on one thread does not affect another. A counter
// instead of a flag lets scopes nest: two of them take it 0, 1, 2, 1, 0.
thread_local int auditionTransportStartGuardBypassDepth = 0;

namespace {

// These name the bare bool arguments of GetSet_LoopTimeRange: the second chooses between time
// selection and loop range, the last allows a seek during playback.
constexpr bool kTimeSelection = false;
constexpr bool kLoopRange = true;
constexpr bool kNoSeek = false;
// GetSetRepeat answers the current state for -1 without changing it.
constexpr int kRepeatQuery = -1;

// Time selection first, then the loop range, each set only while the project holds.
bool setRanges(const NativeOperation& operation,
               reaperapi::Fetched<reaperapi::GetSet_LoopTimeRange> range, ListenTimeRange selection,
               ListenTimeRange loop) {
    // The leading true makes the call write. It takes pointers because the same function also
    // reads, so the by-value parameters serve as its storage and the caller's ranges stay
    // untouched.
    range(true, kTimeSelection, &selection.start, &selection.end, kNoSeek);
    if (!operation.current()) {
        return false;
    }
    range(true, kLoopRange, &loop.start, &loop.end, kNoSeek);
    return operation.current();
}

// The edit cursor, moving the view and the play position, then the timeline redrawn.
bool moveEditCursor(const NativeOperation& operation,
                    reaperapi::Fetched<reaperapi::SetEditCurPos> setCursor, double position) {
    setCursor(position, true, true);
    if (!operation.current()) {
        return false;
    }
    // The redraw is optional: where the function is missing, the cursor has still moved and the
    // step counts as done.
    if (const auto update = reaperapi::fetch<reaperapi::UpdateTimeline>(operation.api());
        update != nullptr) {
        update();
    }
    return operation.current();
}

void fillCursor(const NativeOperation& operation, AuditionRoutingRestoreMarker& marker) {
    const auto cursor = reaperapi::fetch<reaperapi::GetCursorPosition>(operation.api());
    if (cursor == nullptr) {
        return;
    }
    const double position = cursor();
    // Flag and position are set together, so this step never marks a cursor captured without a
    // finite position to go back to.
    if (std::isfinite(position)) {
        marker.cursorCaptured = true;
        marker.editCursor = position;
    }
}

void fillRanges(const ListenWindowCandidates& candidates, AuditionRoutingRestoreMarker& marker) {
    if (!candidates.timeSelection || !candidates.loopRange) {
        return;
    }
    const ListenTimeRange selection = *candidates.timeSelection;
    const ListenTimeRange loop = *candidates.loopRange;
    // A single flag vouches for all four numbers, so one that is not finite leaves out both ranges
    // rather than half of them.
    if (!std::isfinite(selection.start) || !std::isfinite(selection.end) ||
        !std::isfinite(loop.start) || !std::isfinite(loop.end)) {
        return;
    }
    marker.rangesCaptured = true;
    marker.timeSelectionStart = selection.start;
    marker.timeSelectionEnd = selection.end;
    marker.loopRangeStart = loop.start;
    marker.loopRangeEnd = loop.end;
}

void fillWindow(const ResolvedListenWindow& window, AuditionRoutingRestoreMarker& marker) {
    if (!std::isfinite(window.start) || !std::isfinite(window.end)) {
        return;
    }
    marker.listenWindowPresent = true;
    marker.listenWindowStart = window.start;
    marker.listenWindowEnd = window.end;
    marker.listenWindowSourceName = listenWindowSourceName(window.source);
}

} // namespace

ListenWindowCandidates readListenWindowCandidates(const reaper_plugin_info_t& api,
                                                  HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    const auto range = reaperapi::fetch<reaperapi::GetSet_LoopTimeRange>(api);
    if (range == nullptr || !operation.current()) {
        return {};
    }
    ListenTimeRange selection;
    // The leading false makes the call read into the range. The check between the two reads keeps
    // a selection of one project from being paired with the loop of another.
    range(false, kTimeSelection, &selection.start, &selection.end, kNoSeek);
    if (!operation.current()) {
        return {};
    }
    ListenTimeRange loop;
    range(false, kLoopRange, &loop.start, &loop.end, kNoSeek);
    if (!operation.current()) {
        return {};
    }
    return {selection, loop};
}

AuditionRoutingRestoreMarker withPlaybackSnapshot(const reaper_plugin_info_t& api,
                                                  AuditionRoutingRestoreMarker marker,
                                                  const std::optional<ResolvedListenWindow>& window,
                                                  HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    if (!operation.current()) {
        return marker;
    }
    if (const auto repeat = reaperapi::fetch<reaperapi::GetSetRepeat>(api); repeat != nullptr) {
        // The answer is stored as it comes; the restore later acts on 0 and 1 only.
        marker.repeatState = repeat(kRepeatQuery);
        if (!operation.current()) {
            return marker;
        }
    }
    fillCursor(operation, marker);
    if (!operation.current()) {
        return marker;
    }
    // This call builds an operation of its own, which starts from the project as it is at that
    // moment. The outer operation is therefore asked again, so that the ranges belong to the same
    // project as the repeat state and cursor already in the marker.
    const ListenWindowCandidates candidates = readListenWindowCandidates(api, adapter);
    if (!operation.current()) {
        return marker;
    }
    fillRanges(candidates, marker);
    // The window comes from the caller, not from REAPER, so it is recorded even when the ranges
    // could not be read.
    if (window) {
        fillWindow(*window, marker);
    }
    return marker;
}

bool restoreAuditionPlaybackState(const reaper_plugin_info_t& api,
                                  const AuditionRoutingRestoreMarker& marker,
                                  HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    if (!operation.current()) {
        return false;
    }
    // Remembers a missing function while the later steps still run. A project that moved returns
    // at once instead, because further writes would land in a different project.
    bool restored = true;
    if (marker.rangesCaptured) {
        const auto range = reaperapi::fetch<reaperapi::GetSet_LoopTimeRange>(api);
        if (range == nullptr) {
            restored = false;
        } else if (!setRanges(operation, range,
                              {marker.timeSelectionStart, marker.timeSelectionEnd},
                              {marker.loopRangeStart, marker.loopRangeEnd})) {
            return false;
        }
    }
    // Any other value means there is no state to put back and is passed over without failing the
    // restore.
    if (marker.repeatState == 0 || marker.repeatState == 1) {
        const auto repeat = reaperapi::fetch<reaperapi::GetSetRepeat>(api);
        if (repeat == nullptr) {
            restored = false;
        } else {
            repeat(marker.repeatState);
            if (!operation.current()) {
                return false;
            }
        }
    }
    if (marker.cursorCaptured) {
        const auto setCursor = reaperapi::fetch<reaperapi::SetEditCurPos>(api);
        if (setCursor == nullptr || !moveEditCursor(operation, setCursor, marker.editCursor)) {
            return false;
        }
    }
    return restored;
}

bool prepareAuditionPlayback(const reaper_plugin_info_t& api, const ResolvedListenWindow& window,
                             HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    if (!operation.current()) {
        return false;
    }
    // Selection and loop get the same span, so with repeat on playback cycles through it: a window
    // from 10 to 14 seconds sets both ranges to 10-14 and the cursor to 10.
    const ListenTimeRange span{window.start, window.end};
    const auto range = reaperapi::fetch<reaperapi::GetSet_LoopTimeRange>(api);
    if (range != nullptr && !setRanges(operation, range, span, span)) {
        return false;
    }
    if (const auto repeat = reaperapi::fetch<reaperapi::GetSetRepeat>(api); repeat != nullptr) {
        repeat(1);
        if (!operation.current()) {
            return false;
        }
    }
    const auto setCursor = reaperapi::fetch<reaperapi::SetEditCurPos>(api);
    if (setCursor == nullptr || !moveEditCursor(operation, setCursor, window.start)) {
        return false;
    }
    // Repeat and cursor are set even when the range function is missing, but without the ranges
    // the window is not in place and the answer is false.
    return range != nullptr;
}

} // namespace tonvik
