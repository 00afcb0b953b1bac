/*
 * Runs the audition's gain fades from ticks that say how much time has passed. A tick checks the
 * routing, reads the transport and hands over to a fade step, which sets the gain on the host. A
 * change of match goes from fadeOut through loadingNextMatch to fadeIn, while a run's first fade
 * leaves the phase at none and is told apart by initialFadeArmed_ and initialFadeRunning_. Both
 * kinds share the elapsed time, duration and gain members. The operation opened on entry is asked
 * again after host calls, and the step ends early once it is no longer current.
 */
#include "run/ListenRunAuditionMessages.h"
#include "run/ListenRunCoordinator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tonvik {

namespace {

constexpr const char* kNoTransition = "No Match Transition can advance.";
constexpr const char* kGainFailed = "Audition gain failed; comparison discarded.";
constexpr const char* kAuditionPlaying = "Audition playing.";
constexpr double kDefaultFadeSeconds = 0.25;
constexpr double kLongestFadeSeconds = 2.0;

// Progress of a fade of that length, 0 to 1; a fade of no length is already complete.
double fadeProgress(double elapsedSeconds, double durationSeconds) {
    // Answered apart because a zero duration would divide by zero, and 0 / 0 is not a number that
    // the clamp could mend.
    if (durationSeconds <= 0.0) {
        return 1.0;
    }
    return std::clamp(elapsedSeconds / durationSeconds, 0.0, 1.0);
}

// The raised-cosine curve: starts and ends with no slope, so neither end clicks.
double raisedCosine(double progress) {
    // A quarter of the way gives about 0.146, half gives 0.5 and the end gives 1, so the curve
    // moves slowest near its ends.
    return 0.5 - 0.5 * std::cos(std::numbers::pi * progress);
}

// No snapshot counts as stopped, the same as a snapshot that says so.
bool playing(const std::optional<AuditionTransportSnapshot>& transport) {
    return transport && transport->playing;
}

} // namespace

// The fade length in seconds, from 0 to 2: a host answer of 3 becomes 2 and -1 becomes 0, which
// means no fade. The finite test comes first because a NaN would pass through the clamp unchanged;
// it also turns infinity into the default 0.25 instead of the longest fade.
double ListenRunCoordinator::matchFadeDuration() {
    const double seconds = adapter_.matchFadeDurationSeconds();
    if (!std::isfinite(seconds)) {
        return kDefaultFadeSeconds;
    }
    return std::clamp(seconds, 0.0, kLongestFadeSeconds);
}

ListenRunCommandResult ListenRunCoordinator::advanceMatchTransition(double elapsedSeconds) {
    const Operation operation(adapter_);
    if (!std::isfinite(elapsedSeconds) || elapsedSeconds < 0.0) {
        return rejected(kNoTransition);
    }
    ListenRunCommandResult routing = validateTickRouting();
    if (routing.status != ListenRunCommandStatus::applied) {
        return routing;
    }
    if (!operation.current()) {
        return interruptedComparison();
    }
    // Left empty while the probe has no active output, so the steps below take that case as a
    // stopped transport.
    std::optional<AuditionTransportSnapshot> transport;
    if (probe_.outputActive()) {
        transport = adapter_.captureAuditionTransport();
    }
    if (!operation.current()) {
        return interruptedComparison();
    }
    switch (transitionPhase_) {
    case ListenRunTransitionPhase::none:
        // An armed fade has not begun and a running one has; startInitialFade turns the first into
        // the second, so later ticks go straight to fadeStep.
        if (initialFadeArmed_) {
            return startInitialFade(elapsedSeconds, transport, operation);
        }
        if (initialFadeRunning_) {
            return fadeStep(elapsedSeconds, transport, operation);
        }
        return rejected(kNoTransition);
    // prepareNextTransitionMatch holds this phase while it works, so a tick that arrives meanwhile
    // cannot start a second load.
    case ListenRunTransitionPhase::loadingNextMatch:
        return rejected("Next match preparation is already active.");
    case ListenRunTransitionPhase::fadeOut:
    case ListenRunTransitionPhase::fadeIn:
        break;
    }
    return fadeStep(elapsedSeconds, transport, operation);
}

// The first fade-in of a prepared run waits for the transport to play, then rises from silence.
ListenRunCommandResult
ListenRunCoordinator::startInitialFade(double elapsedSeconds,
                                       const std::optional<AuditionTransportSnapshot>& transport,
                                       const Operation& operation) {
    // The fade stays armed, so the next tick asks again and no fade time is used up before
    // playback starts.
    if (!playing(transport)) {
        return applied("");
    }
    initialFadeArmed_ = false;
    transitionDurationSeconds_ = matchFadeDuration();
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (transitionDurationSeconds_ <= 0.0) {
        initialFadeRunning_ = false;
        if (!adapter_.setAuditionCandidateGainScale(probe_.side(), 1.0) || !operation.current()) {
            return discardInterruptedComparison(kGainFailed, &operation);
        }
        currentGainScale_ = 1.0;
        return applied(kAuditionPlaying);
    }
    // The tick that starts the fade already counts: with a fade of 0.25 seconds and a tick of
    // 0.05, progress is 0.2 and the first gain about 0.095.
    transitionElapsedSeconds_ = 0.0;
    fadeOutStartGain_ = 0.0;
    currentGainScale_ = 0.0;
    transitionText_ = kAuditionPlaying;
    initialFadeRunning_ = true;
    return fadeStep(elapsedSeconds, transport, operation);
}

ListenRunCommandResult
ListenRunCoordinator::fadeStep(double elapsedSeconds,
                               const std::optional<AuditionTransportSnapshot>& transport,
                               const Operation& operation) {
    if (!playing(transport)) {
        return fadeWhileStopped(operation);
    }
    // The phase is none during a run's first fade, which therefore rises on the same branch as
    // fadeIn.
    const bool fadingOut = transitionPhase_ == ListenRunTransitionPhase::fadeOut;
    transitionElapsedSeconds_ += elapsedSeconds;
    const double progress = fadeProgress(transitionElapsedSeconds_, transitionDurationSeconds_);
    const double curve = raisedCosine(progress);
    // The fall starts from fadeOutStartGain_, not from 1, so a fade-out that begins at 0.8 stands
    // at 0.4 halfway and does not jump up first. At full progress the gain is 0, which silences
    // the old match before the next one is loaded.
    const double gain = fadingOut ? (1.0 - curve) * fadeOutStartGain_ : curve;
    if (!adapter_.setAuditionCandidateGainScale(probe_.side(), gain) || !operation.current()) {
        return discardInterruptedComparison(kGainFailed, &operation);
    }
    // Recorded after the host took the gain, so the member does not run ahead of what was set.
    currentGainScale_ = gain;
    if (progress < 1.0) {
        return applied(kNextMatch);
    }
    if (fadingOut) {
        if (!prepareNextTransitionMatch(transport)) {
            return discardInterruptedComparison(kAuditionMediaFailed, &operation);
        }
        // With no fade-in to run, the switch is complete and the vote's message is shown.
        return applied(transitionPhase_ == ListenRunTransitionPhase::none
                           ? statusText_
                           : std::string(kNextMatch));
    }
    // Copied before the clearing, so the answer does not depend on what that leaves in
    // transitionText_.
    const std::string text = transitionText_;
    clearMatchTransition();
    return applied(text);
}

// The transport stopped during a fade: the next match is loaded at once and left at full gain.
ListenRunCommandResult ListenRunCoordinator::fadeWhileStopped(const Operation& operation) {
    // Silence comes before the load and full gain after it, so the switch itself happens at gain
    // 0. A fade that was already rising has its match loaded and skips straight to full gain.
    if (!adapter_.setAuditionCandidateGainScale(probe_.side(), 0.0) || !operation.current()) {
        return discardInterruptedComparison(kGainFailed, &operation);
    }
    if (transitionPhase_ == ListenRunTransitionPhase::fadeOut &&
        !prepareNextTransitionMatch(std::nullopt)) {
        return discardInterruptedComparison(kAuditionMediaFailed, &operation);
    }
    if (!adapter_.setAuditionCandidateGainScale(probe_.side(), 1.0) || !operation.current()) {
        return discardInterruptedComparison(kGainFailed, &operation);
    }
    resetMatchTransition();
    return applied("Audition stopped; prepared match armed at full gain.");
}

// Loads the current pair and sets up its fade-in from silence, which the next tick begins. A false
// return does not put the phase back, so the callers discard the comparison.
bool ListenRunCoordinator::prepareNextTransitionMatch(
    std::optional<AuditionTransportSnapshot> transport) {
    const Operation operation(adapter_);
    transitionPhase_ = ListenRunTransitionPhase::loadingNextMatch;
    if (!operation.current()) {
        return false;
    }
    const auto routingHolds = [this, &operation] {
        return validateAuditionRoutingInternal(false).status == ListenRunCommandStatus::applied &&
               operation.current();
    };
    if (!probe_.prepareNextMatch(currentPair(), committed_.listenWindow, std::move(transport),
                                 routingHolds) ||
        !operation.current()) {
        return false;
    }
    // Read anew for the fade-in, so its length may differ from the fade-out just finished.
    const double duration = matchFadeDuration();
    if (!operation.current()) {
        return false;
    }
    transitionDurationSeconds_ = duration;
    transitionElapsedSeconds_ = 0.0;
    fadeOutStartGain_ = 0.0;
    currentGainScale_ = 0.0;
    transitionPhase_ = ListenRunTransitionPhase::fadeIn;
    if (duration > 0.0) {
        return true;
    }
    // With a duration of 0 no later tick would raise the gain or show the message, so both are
    // done here; fadeStep then answers with this statusText_.
    const std::string text = transitionText_;
    if (!adapter_.setAuditionCandidateGainScale(probe_.side(), 1.0) || !operation.current()) {
        return false;
    }
    clearMatchTransition();
    statusText_ = text;
    statusIsAttention_ = false;
    return true;
}

} // namespace tonvik
