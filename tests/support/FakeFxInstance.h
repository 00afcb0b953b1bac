#pragma once

#include "model/FxInstance.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tonvik::fake {

// One FX instance of a fake project, as the FX instance operations see it. Its parameters are
// the project's ordinary controls of that track and FX GUID (addFxParameter, addFxWet).
struct FakeFxInstance {
    FxInstanceReference reference; // what enumerateEligibleFxInstances lists
    // What revalidateFxInstance reads; none: the host cannot read the plug-in any more. An
    // instance without an identity, or with an empty identifier, is neither listed nor found.
    std::optional<FxPluginIdentity> plugin;
    // The one processor state captureFxProcessorState hands out, as it is: a test may make it
    // unusable (an invalid payload, an unknown kind) or remove it.
    std::optional<FxProcessorState> state;
    // A parameter's identifier is "<index>:<parameter name>" unless replaced here. The host
    // maps only the derived identifiers back to parameters, so a replacement that names no
    // parameter, or another one, does not round-trip; an empty one reads as none.
    std::map<std::int32_t, std::string> parameterIdents;

    // How applyFxProcessorState behaves.
    bool refusesApply = false;
    // The parameter values (by index) that applying a payload sets, as loading a plug-in
    // state moves its parameters.
    std::map<std::string, std::map<std::int32_t, double>> parameterValuesByPayload;
    // When set, an applied state reads back as this one instead.
    std::optional<FxProcessorState> stateAfterApply;
    // When set, applying a state changes the plug-in identity to this one.
    std::optional<FxPluginIdentity> pluginAfterApply;
};

} // namespace tonvik::fake
