// The routing check of a fade tick. Thirty times a second the audition asks whether the project,
// its solo and mute and the audition routing are still what the run was made against; reading
// all of that from the host each time costs more than a tick may. The host answers a change key
// instead, and the check runs in full only when that key or the run's own side moved since the
// last tick's check passed.

#include "run/ListenRunCoordinator.h"

#include <utility>

namespace tonvik {

namespace {

bool previewHoldsFor(const CandidatePreviewSession& preview) {
    return preview.liveApply().active() && !preview.restoredForAudition();
}

} // namespace

ListenRunCommandResult ListenRunCoordinator::validateTickRouting() {
    const Operation operation(adapter_);
    std::optional<TickRoutingCheck> last = std::exchange(lastTickRoutingCheck_, std::nullopt);
    bool unchanged = false;
    if (last && tickRoutingRunSideUnchanged(*last)) {
        const std::optional<std::string> key = adapter_.projectChangeKey(last->window);
        if (!operation.current()) {
            return interruptedComparison();
        }
        unchanged = key == last->hostKey;
    }
    if (!unchanged) {
        ListenRunCommandResult routing = validateAuditionRoutingInternal(false);
        if (routing.status == ListenRunCommandStatus::applied && operation.current()) {
            lastTickRoutingCheck_ = passedTickRoutingCheck();
        }
        return routing;
    }
    if (std::optional<ListenRunCommandResult> changed = sourceOrTargetsChanged(operation)) {
        return std::move(*changed);
    }
    const bool handedOver = adapter_.auditionRoutingHandoffActive();
    if (!operation.current()) {
        return interruptedComparison();
    }
    if (!handedOver) {
        return validateAuditionRoutingInternal(false);
    }
    lastTickRoutingCheck_ = std::move(last);
    return routingPassed();
}

// Only an audition of prepared candidates reads the project on every tick; everything else the
// check compares the project with belongs to the run.
bool ListenRunCoordinator::tickRoutingRunSideUnchanged(const TickRoutingCheck& last) const {
    return committed_.run.hasPreparedCandidates() && !auditionMutedAwaitingRetry_ &&
           probe_.state() == ListenProbeState::auditioning && committed_.listenWindow &&
           sameResolvedListenWindow(*committed_.listenWindow, last.window) &&
           committed_.trackMixStates == last.trackMixStates &&
           probe_.auditionRenderContext() == last.auditionContext &&
           previewHoldsFor(preview_) == last.previewHolds;
}

std::optional<TickRoutingCheck> ListenRunCoordinator::passedTickRoutingCheck() {
    if (!committed_.run.hasPreparedCandidates() || auditionMutedAwaitingRetry_ ||
        probe_.state() != ListenProbeState::auditioning || !committed_.listenWindow) {
        return std::nullopt;
    }
    const Operation operation(adapter_);
    std::optional<std::string> key = adapter_.projectChangeKey(*committed_.listenWindow);
    if (!key || !operation.current()) {
        return std::nullopt;
    }
    return TickRoutingCheck{std::move(*key), *committed_.listenWindow, committed_.trackMixStates,
                            probe_.auditionRenderContext(), previewHoldsFor(preview_)};
}

} // namespace tonvik
