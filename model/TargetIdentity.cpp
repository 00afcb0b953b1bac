#include "model/TargetIdentity.h"

#include "model/NumberText.h"

namespace tonvik {

std::string stableTargetId(const TargetIdentity& identity) {
    std::string key;
    appendInteger(key, static_cast<std::int32_t>(identity.kind));
    key += ':';
    if (identity.fxParameter) {
        const FxParameterAddress& fx = *identity.fxParameter;
        key += fx.trackGuid;
        key += ":fx:";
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
    return key;
}

bool canCaptureTarget(const TargetIdentity& identity) {
    if (identity.kind != TargetKind::fxParameter && identity.kind != TargetKind::fxWet) {
        return true;
    }
    if (!identity.fxParameter || identity.fxParameter->chainLocation != kTrackFxChain) {
        return false;
    }
    return identity.kind == TargetKind::fxParameter || !identity.fxParameter->fxGuid.empty();
}

} // namespace tonvik
