// The audition's transport: the Listen window candidates, the play state captured and put
// back around match changes, and stopping playback.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/audition/ReaperAuditionPlayback.h"

#include <cmath>

namespace tonvik {

namespace {

// Goes in as the second argument of GetSet_LoopTimeRange, which then sets the loop points instead
// of the time selection.
constexpr bool kLoopRange = true;
// Keeps REAPER from seeking on its own when the loop points change; the position is set by a step
// of its own.
constexpr bool kNoSeek = false;

} // namespace

ListenWindowCandidates ReaperHostAdapter::listenWindowCandidates() {
    return readListenWindowCandidates(api_, this);
}

std::optional<AuditionTransportSnapshot> ReaperHostAdapter::captureAuditionTransport() {
    const NativeOperation operation(api_, this);
    const auto playState = reaperapi::fetch<reaperapi::GetPlayState>(api_);
    const auto playPosition = reaperapi::fetch<reaperapi::GetPlayPosition>(api_);
    const auto cursor = reaperapi::fetch<reaperapi::GetCursorPosition>(api_);
    const auto repeat = reaperapi::fetch<reaperapi::GetSetRepeat>(api_);
    if (playState == nullptr || playPosition == nullptr || cursor == nullptr || repeat == nullptr ||
        !operation.current()) {
        return std::nullopt;
    }
    // The loop range is read along with the other candidates. When it could not be read the whole
    // capture fails, since "no loop" and "unknown" must not look alike at restore time.
    const ListenWindowCandidates candidates = readListenWindowCandidates(api_, this);
    if (!operation.current() || !candidates.loopRange) {
        return std::nullopt;
    }
    AuditionTransportSnapshot snapshot;
    // The state is a set of bits, so only the playing bit is tested; playing while recording still
    // counts as playing, and a paused transport does not.
    snapshot.playing = (playState() & reaperapi::kPlayStatePlaying) != 0;
    if (!operation.current()) {
        return std::nullopt;
    }
    snapshot.position = snapshot.playing ? playPosition() : cursor();
    if (!operation.current() || !std::isfinite(snapshot.position)) {
        return std::nullopt;
    }
    // REAPER reports "no loop" as a range that starts where it ends: no range to restore. A
    // reversed range stays, and is refused as it should be.
    if (candidates.loopRange->start != candidates.loopRange->end) {
        snapshot.loopRange = candidates.loopRange;
    }
    // An argument of -1 asks for the repeat state without changing it.
    snapshot.repeat = repeat(-1) == 1;
    if (!operation.current()) {
        return std::nullopt;
    }
    return snapshot;
}

// Works in a fixed order: loop points, repeat, stop, cursor, play. A false return partway leaves
// the earlier steps applied, because nothing is rolled back.
bool ReaperHostAdapter::restoreAuditionTransport(const AuditionTransportSnapshot& snapshot) {
    const NativeOperation operation(api_, this);
    const auto playState = reaperapi::fetch<reaperapi::GetPlayState>(api_);
    const auto repeat = reaperapi::fetch<reaperapi::GetSetRepeat>(api_);
    const auto setCursor = reaperapi::fetch<reaperapi::SetEditCurPos>(api_);
    const auto command = reaperapi::fetch<reaperapi::Main_OnCommand>(api_);
    const auto range = reaperapi::fetch<reaperapi::GetSet_LoopTimeRange>(api_);
    if (playState == nullptr || repeat == nullptr || setCursor == nullptr || command == nullptr ||
        (snapshot.loopRange && range == nullptr) || !std::isfinite(snapshot.position) ||
        !operation.current()) {
        return false;
    }
    if (snapshot.loopRange) {
        if (!validListenTimeRange(*snapshot.loopRange)) {
            return false;
        }
        // The call takes pointers it may write through, so it gets a copy and the snapshot stays
        // as captured.
        ListenTimeRange loop = *snapshot.loopRange;
        range(true, kLoopRange, &loop.start, &loop.end, kNoSeek);
        if (!operation.current()) {
            return false;
        }
    }
    repeat(snapshot.repeat ? 1 : 0);
    if (!operation.current()) {
        return false;
    }
    const int before = playState();
    if (!operation.current()) {
        return false;
    }
    // Any state but zero is stopped, a paused one included, because the final check accepts only
    // zero. It comes before the cursor is set, so the snapshot's position has the last word.
    if (!snapshot.playing && before != 0) {
        command(reaperapi::kTransportStop, 0);
        if (!operation.current()) {
            return false;
        }
    }
    // The last argument makes a transport that is still playing jump to the position as well.
    setCursor(snapshot.position, true, true);
    if (!operation.current()) {
        return false;
    }
    if (const auto update = reaperapi::fetch<reaperapi::UpdateTimeline>(api_); update != nullptr) {
        update();
        if (!operation.current()) {
            return false;
        }
    }
    if (snapshot.playing) {
        // Read anew, since the calls above ran after the first reading. Play is sent only if
        // playback is not running; a running one was already moved by the seek.
        const int now = playState();
        if (!operation.current()) {
            return false;
        }
        if ((now & reaperapi::kPlayStatePlaying) == 0) {
            // Lives until the end of this block, so it covers the play command and nothing after
            // it.
            const AuditionTransportStartBypass bypass;
            command(reaperapi::kTransportPlay, 0);
        }
        if (!operation.current()) {
            return false;
        }
    }
    const int after = playState();
    if (!operation.current()) {
        return false;
    }
    // Playing needs just its bit, while stopped needs the whole state to be zero, so a transport
    // left paused fails.
    return snapshot.playing ? (after & reaperapi::kPlayStatePlaying) != 0 : after == 0;
}

bool ReaperHostAdapter::stopAuditionPlayback() {
    const NativeOperation operation(api_, this);
    const auto playState = reaperapi::fetch<reaperapi::GetPlayState>(api_);
    const auto command = reaperapi::fetch<reaperapi::Main_OnCommand>(api_);
    if (playState == nullptr || command == nullptr || !operation.current()) {
        return false;
    }
    const int before = playState();
    if (!operation.current()) {
        return false;
    }
    // Already stopped counts as success, and no command is sent.
    if (before == 0) {
        return true;
    }
    command(reaperapi::kTransportStop, 0);
    if (!operation.current()) {
        return false;
    }
    const int after = playState();
    return operation.current() && after == 0;
}

} // namespace tonvik
