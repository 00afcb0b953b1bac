/*
 * Finds a stored target in the host again by sending its kind to one of three helpers. Each helper
 * checks the address it needs, queries the adapter and returns a status with the index found,
 * leaving -1 in the index that does not apply. An FX address that is absent, on another chain or
 * too sparse for Wet is incomplete; the other failures count as not found.
 */
#include "model/TargetResolution.h"

#include "model/HostAdapter.h"

namespace tonvik {

namespace {

TargetResolution withStatus(TargetResolutionStatus status) {
    return {status, -1, -1};
}

TargetResolution resolveTrackTarget(const TargetIdentity& identity, HostAdapter& adapter) {
    if (!identity.trackGuid || identity.trackGuid->empty()) {
        return withStatus(TargetResolutionStatus::notFound);
    }
    return withStatus(adapter.trackExists(*identity.trackGuid) ? TargetResolutionStatus::resolved
                                                               : TargetResolutionStatus::notFound);
}

TargetResolution resolveFxTarget(const TargetIdentity& identity, HostAdapter& adapter) {
    if (!identity.fxParameter || identity.fxParameter->chainLocation != kTrackFxChain) {
        return withStatus(TargetResolutionStatus::incompleteIdentity);
    }
    const FxParameterAddress& address = *identity.fxParameter;
    const bool wet = identity.kind == TargetKind::fxWet;
    if (wet && address.fxGuid.empty()) {
        return withStatus(TargetResolutionStatus::incompleteIdentity);
    }
    // The cheap checks come first, so the host is not asked about an empty track GUID. A Wet
    // target skips the index check because its parameter index is normally -1.
    if (address.trackGuid.empty() || (!wet && address.parameterIndex < 0) ||
        !adapter.trackExists(address.trackGuid)) {
        return withStatus(TargetResolutionStatus::notFound);
    }
    if (!address.fxGuid.empty()) {
        const std::optional<std::int32_t> slot =
            adapter.findFxSlotByGuid(address.trackGuid, address.fxGuid);
        // A GUID the host cannot find ends the search, since the stored slot may now hold a
        // different FX. With stored slot 2 and the GUID found in slot 0, the answer carries 0.
        if (!slot) {
            return withStatus(TargetResolutionStatus::notFound);
        }
        return {TargetResolutionStatus::resolved, *slot, -1};
    }
    // Only an FX parameter gets this far, as a Wet target without a GUID was turned away above.
    if (address.fxSlot < 0 || !adapter.fxSlotExists(address.trackGuid, address.fxSlot)) {
        return withStatus(TargetResolutionStatus::notFound);
    }
    return {TargetResolutionStatus::resolved, address.fxSlot, -1};
}

TargetResolution resolveSendTarget(const TargetIdentity& identity, HostAdapter& adapter) {
    if (!identity.send) {
        return withStatus(TargetResolutionStatus::notFound);
    }
    const std::optional<std::int32_t> index = adapter.resolveSendSlot(*identity.send);
    if (!index) {
        return withStatus(TargetResolutionStatus::notFound);
    }
    return {TargetResolutionStatus::resolved, -1, *index};
}

} // namespace

TargetResolution resolveTarget(const TargetIdentity& identity, HostAdapter& adapter) {
    switch (identity.kind) {
    case TargetKind::trackVolume:
    case TargetKind::trackPan:
    case TargetKind::trackPhaseInvert:
        return resolveTrackTarget(identity, adapter);
    case TargetKind::fxParameter:
    case TargetKind::fxWet:
        return resolveFxTarget(identity, adapter);
    // The send kinds, 4 to 6, land here.
    default:
        return resolveSendTarget(identity, adapter);
    }
}

} // namespace tonvik
