/*
 * Builds the text key that tells targets apart and decides which identities may become adjust
 * targets. The key holds the kind number and then the first address present, tried in the order
 * FX, track, send. The size estimate tries them in that same order, so it measures the address the
 * key will use.
 */
#include "model/TargetIdentity.h"

#include "model/NumberText.h"

namespace tonvik {

namespace {

// Room for the GUIDs and the fixed parts, so that building a key allocates once.
std::size_t expectedKeySize(const TargetIdentity& identity) {
    // An estimate that falls short costs one more allocation and leaves the key itself unchanged.
    constexpr std::size_t kFixedParts = 40;
    if (identity.fxParameter) {
        return kFixedParts + identity.fxParameter->trackGuid.size() +
               identity.fxParameter->fxGuid.size();
    }
    if (identity.trackGuid) {
        return kFixedParts + identity.trackGuid->size();
    }
    if (identity.send) {
        return kFixedParts + identity.send->trackGuid.size() +
               identity.send->destinationTrackGuid.size();
    }
    return kFixedParts;
}

} // namespace

std::string stableTargetId(const TargetIdentity& identity) {
    std::string key;
    appendStableTargetId(key, identity);
    return key;
}

void appendStableTargetId(std::string& key, const TargetIdentity& identity) {
    key.reserve(key.size() + expectedKeySize(identity));
    // Leading with the kind keeps controls of one track apart: volume gives "1:" and pan "2:"
    // before the same GUID.
    appendInteger(key, static_cast<std::int32_t>(identity.kind));
    key += ':';
    if (identity.fxParameter) {
        const FxParameterAddress& fx = *identity.fxParameter;
        key += fx.trackGuid;
        key += ":fx:";
        // Without an FX GUID the slot takes its place, so parameter 5 in slot 2 of track T becomes
        // "0:T:fx:slot=2:param=5".
        if (!fx.fxGuid.empty()) {
            key += fx.fxGuid;
        } else {
            key += "slot=";
            appendInteger(key, fx.fxSlot);
        }
        if (identity.kind == TargetKind::fxWet) {
            key += ":control=:wet";
        } else {
            key += ":param=";
            appendInteger(key, fx.parameterIndex);
        }
    } else if (identity.trackGuid) {
        key += *identity.trackGuid;
    } else if (identity.send) {
        const SendAddress& send = *identity.send;
        key += send.trackGuid;
        key += ":send:";
        if (!send.destinationTrackGuid.empty()) {
            key += send.destinationTrackGuid;
        } else {
            key += "slot=";
            appendInteger(key, send.sendSlot);
        }
    }
}

bool canCaptureTarget(const TargetIdentity& identity) {
    if (identity.kind != TargetKind::fxParameter && identity.kind != TargetKind::fxWet) {
        return true;
    }
    if (!identity.fxParameter || identity.fxParameter->chainLocation != kTrackFxChain) {
        return false;
    }
    // resolveTarget refuses a Wet identity without an FX GUID, while an FX parameter can still be
    // found by its slot.
    return identity.kind == TargetKind::fxParameter || !identity.fxParameter->fxGuid.empty();
}

} // namespace tonvik
