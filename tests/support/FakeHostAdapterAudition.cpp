/*
 * Acts as the audition half of a fake host: routing questions, transport and retained-render
 * levels are answered from the plain fields of audition, transport and media, which a test can set
 * and read. The host calls begin with enter and their own name, and the Call it returns says
 * whether this call is to fail; a failing call gives false or nullopt. heardLoadedIndex and
 * advanceTransport skip enter, as they serve the test and not the code being tested. Starting an
 * audition moves the transport and the audible side together, so both can be checked after one
 * call.
 */
#include "tests/support/FakeHostAdapter.h"

#include "model/NumberText.h"

#include <cmath>

namespace tonvik::fake {

// --- Routing checks ---

bool FakeHostAdapter::auditionRoutingInvariantHolds() {
    const Call call = enter("auditionRoutingInvariantHolds");
    return !call.fails() && audition.routingHandoffActive && audition.routingInvariantHolds;
}

bool FakeHostAdapter::auditionMuteAwaitingConfirmation() {
    const Call call = enter("auditionMuteAwaitingConfirmation");
    return !call.fails() && audition.muteAwaitingConfirmation;
}

bool FakeHostAdapter::auditionTracksDisconnected() {
    const Call call = enter("auditionTracksDisconnected");
    return !call.fails() && audition.tracksDisconnected;
}

bool FakeHostAdapter::staleAuditionRecoveryRequired() {
    const Call call = enter("staleAuditionRecoveryRequired");
    return !call.fails() && audition.staleRecoveryRequired;
}

// Works out which loaded index a listener would hear now. With the pair (-1, 3) loaded and side B
// audible it gives 3; with side A it gives -1, the index under which the baseline is loaded.
std::optional<std::int32_t> FakeHostAdapter::heardLoadedIndex() const {
    if (!audition.routingHandoffActive || !audition.loadedPair) {
        return std::nullopt;
    }
    if (audition.loadedPair->first == audition.loadedPair->second) {
        return audition.loadedPair->first; // the same render on both sides
    }
    // Loading a pair clears the audible side, so two different renders give no answer until a side
    // is selected or has its gain scale written.
    if (!audition.audibleSide) {
        return std::nullopt;
    }
    return *audition.audibleSide == ProbeCandidateSide::A ? audition.loadedPair->first
                                                          : audition.loadedPair->second;
}

// --- Transport ---

std::optional<AuditionTransportSnapshot> FakeHostAdapter::captureAuditionTransport() {
    const Call call = enter("captureAuditionTransport");
    if (call.fails() || !transport.readable) {
        return std::nullopt;
    }
    // Handed over as held, so a test can feed a caller what a misbehaving host reports; a loop
    // that starts where it ends is "no loop", as REAPER reports it.
    std::optional<ListenTimeRange> loop = transport.loopRange;
    if (loop && loop->start == loop->end) {
        loop.reset();
    }
    return AuditionTransportSnapshot{transport.playing, transport.position, loop, transport.repeat};
}

bool FakeHostAdapter::restoreAuditionTransport(const AuditionTransportSnapshot& snapshot) {
    const Call call = enter("restoreAuditionTransport");
    // All checks come before the first write, so a refused snapshot leaves the transport as it
    // was.
    if (call.fails() || !std::isfinite(snapshot.position) ||
        (snapshot.loopRange && !validListenTimeRange(*snapshot.loopRange))) {
        return false;
    }
    transport.playing = snapshot.playing;
    transport.position = snapshot.position;
    if (snapshot.loopRange) {
        transport.loopRange = snapshot.loopRange;
    }
    transport.repeat = snapshot.repeat;
    return true;
}

// Stands in for time passing, since nothing else here moves the position while playing. A stopped
// transport stays put.
void FakeHostAdapter::advanceTransport(double seconds) {
    if (!transport.playing) {
        return;
    }
    transport.position += seconds;
    if (!transport.repeat || !transport.loopRange || !validListenTimeRange(*transport.loopRange)) {
        return;
    }
    const ListenTimeRange& loop = *transport.loopRange;
    // Reaching the end counts as wrapping, and fmod handles steps longer than the loop. With a
    // loop from 10 to 14 and the position at 13, advancing 3 gives 16, then 10 + fmod(6, 4) = 12.
    // A position before the loop's start simply runs on until it reaches the end.
    if (transport.position >= loop.end) {
        const double length = loop.end - loop.start;
        transport.position = loop.start + std::fmod(transport.position - loop.start, length);
    }
}

bool FakeHostAdapter::stopAuditionPlayback() {
    const Call call = enter("stopAuditionPlayback");
    if (call.fails()) {
        return false;
    }
    transport.playing = false;
    return true;
}

bool FakeHostAdapter::prepareAuditionTransportStart(ProbeCandidateSide side,
                                                    const ResolvedListenWindow& window) {
    const Call call = enter("prepareAuditionTransportStart");
    const ListenTimeRange range{window.start, window.end};
    if (call.fails() || !validListenTimeRange(range)) {
        return false;
    }
    // Nothing is touched until the range has passed, and playing is left alone: this only sets up
    // the side, the loop and the start position.
    audition.selectedSide = side;
    audition.audibleSide = side;
    transport.loopRange = range;
    transport.repeat = true;
    transport.position = window.start;
    return true;
}

// --- Retained audition media ---

bool FakeHostAdapter::setRetainedAuditionLevel(double previousLevel, double newLevel,
                                               bool remeasure) {
    const Call call = enter("setRetainedAuditionLevel");
    // Recorded before the failure check, so a test also sees the attempts that were made to fail.
    audition.levelChanges.push_back({previousLevel, newLevel, remeasure});
    if (call.fails()) {
        return false;
    }
    const auto move = [&](CandidateAppliedGain& gain) {
        // Shifts each gain by the difference and does not set it to the new level: a gain of -3 dB
        // moved from -14 to -12 becomes -1 dB. The measured flag can only be switched on here, so
        // a later change without remeasuring keeps it.
        gain.gainDb += newLevel - previousLevel;
        gain.measured = gain.measured || remeasure;
    };
    for (auto& [handle, gain] : media.handleGains) {
        move(gain);
    }
    if (media.baselineGain) {
        move(*media.baselineGain);
    }
    return true;
}

// An empty result has three causes: the call fails, no baseline is retained, or one is retained
// without a known gain.
std::optional<CandidateAppliedGain> FakeHostAdapter::retainedRenderedBaselineAuditionGain() {
    const Call call = enter("retainedRenderedBaselineAuditionGain");
    if (call.fails() || !media.baselineRetained) {
        return std::nullopt;
    }
    return media.baselineGain;
}

std::optional<std::string> FakeHostAdapter::saveCandidateAuditionRender(std::uint64_t handle) {
    const Call call = enter("saveCandidateAuditionRender");
    if (call.fails() || !media.retainedRenders.contains(handle)) {
        return std::nullopt;
    }
    // The number is the count after this save, so the first is 1, and saving the same handle twice
    // gives two numbers.
    audition.savedRenders.push_back(handle);
    const std::string number =
        formatInteger(static_cast<std::int64_t>(audition.savedRenders.size()));
    // The new mix row makes a save visible to renderRelevantProjectStateFingerprint and
    // projectChangeKey, which both read trackMixStates.
    activeProject().trackMixStates.push_back({"SAVED_RENDER:" + number, true, 0});
    return "Saved render #" + number;
}

} // namespace tonvik::fake
