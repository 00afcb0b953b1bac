/*
 * Holds the FX instances of the active fake project and answers the host calls about their plugin,
 * parameter identifiers and processor state. A test places instances first; host calls then look
 * them up by track GUID, FX GUID and location. Parameter values are not kept in the instance: they
 * live among the project's controls, and findFxControl joins the two by identity. Applying a state
 * can therefore change control values as well as the stored state, and optional overrides on the
 * instance let a test make the host answer differently from what was sent.
 */
#include "tests/support/FakeHostAdapter.h"

#include "model/Base64Payload.h"
#include "model/NumberText.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace tonvik::fake {

namespace {

constexpr std::string_view kMasterTrackGuid = "MASTER";

// Names the accepted kinds one by one, so a value outside them, such as one cast from a bad
// number, makes applyFxProcessorState refuse.
bool knownStateKind(FxProcessorStateKind kind) {
    return kind == FxProcessorStateKind::VstChunkProgram ||
           kind == FxProcessorStateKind::VstChunk || kind == FxProcessorStateKind::ClapChunk;
}

// True only when fxParameter is set, which callers rely on before they read through it. The
// location in fx is not compared here; the track GUID alone tells the master from a track.
bool onFxChainOf(const TargetIdentity& identity, const FxInstanceReference& fx) {
    return identity.fxParameter && identity.fxParameter->trackGuid == fx.trackGuid &&
           identity.fxParameter->fxGuid == fx.fxGuid &&
           identity.fxParameter->chainLocation == kTrackFxChain;
}

// Index 3 with the name "Cutoff" gives "3:Cutoff", so renaming a control changes its identifier
// too.
std::string derivedParameterIdent(std::int32_t parameterIndex, const std::string& name) {
    return formatInteger(parameterIndex) + ":" + name;
}

} // namespace

// --- Scene building ---

FakeFxInstance& FakeHostAdapter::placeFxInstance(const std::string& chainKey,
                                                 FxInstanceReference reference,
                                                 FxPluginIdentity plugin) {
    std::vector<std::string>& chain = activeProject().fx[chainKey];
    const auto found = std::find(chain.begin(), chain.end(), reference.fxGuid);
    // The slot is taken before the chain grows: a GUID already listed keeps its slot, while a new
    // one gets the old length, which is the index it has after the push. With two FX in the chain,
    // a new one gets 2.
    reference.fxIndex = static_cast<std::int32_t>(found - chain.begin());
    if (found == chain.end()) {
        chain.push_back(reference.fxGuid);
    }
    FakeFxInstance created;
    created.reference = std::move(reference);
    created.plugin = std::move(plugin);
    // A starting state lets captureFxProcessorState answer before anything has been applied.
    created.state = FxProcessorState{FxProcessorStateKind::VstChunk, "U1RBVEU="};
    activeProject().fxInstances.push_back(std::move(created));
    return activeProject().fxInstances.back();
}

FakeFxInstance& FakeHostAdapter::addFxInstance(const std::string& trackGuid,
                                               const std::string& fxGuid, FxPluginIdentity plugin) {
    // Must come before the search below, which counts on the track being in the list.
    addTrackIfMissing(trackGuid);
    const std::vector<std::string>& tracks = activeProject().tracks;
    FxInstanceReference reference;
    reference.trackGuid = trackGuid;
    reference.fxGuid = fxGuid;
    reference.location = FxInstanceLocation::track;
    reference.trackName = activeProject().trackNames[trackGuid];
    // Track numbers start at 1 while positions start at 0, so the second track in the list gets 2.
    // The master uses 0 and is thus never mistaken for a track.
    reference.trackNumber = static_cast<std::int32_t>(
        std::find(tracks.begin(), tracks.end(), trackGuid) - tracks.begin() + 1);
    return placeFxInstance(trackGuid, std::move(reference), std::move(plugin));
}

FakeFxInstance& FakeHostAdapter::addMasterFxInstance(const std::string& fxGuid,
                                                     FxPluginIdentity plugin) {
    FxInstanceReference reference;
    // The master's GUID is also its chain key. It is not added to the project's tracks, so it
    // takes no track number away from them.
    reference.trackGuid = std::string(kMasterTrackGuid);
    reference.fxGuid = fxGuid;
    reference.location = FxInstanceLocation::master;
    reference.trackName = "Master";
    reference.trackNumber = 0;
    return placeFxInstance(reference.trackGuid, std::move(reference), std::move(plugin));
}

// Meant for a test that knows the instance is there: it matches on the FX GUID alone and throws
// when nothing matches, where findFxInstance returns null.
FakeFxInstance& FakeHostAdapter::fxInstance(const std::string& fxGuid) {
    for (FakeFxInstance& candidate : activeProject().fxInstances) {
        if (candidate.reference.fxGuid == fxGuid) {
            return candidate;
        }
    }
    throw std::out_of_range("no such fake FX instance");
}

// Only the two GUIDs and the location count. Index, track name and track number may be out of date
// in the caller's reference and it still resolves.
FakeFxInstance* FakeHostAdapter::findFxInstance(const FxInstanceReference& fx) {
    for (FakeFxInstance& candidate : activeProject().fxInstances) {
        const FxInstanceReference& reference = candidate.reference;
        if (reference.trackGuid == fx.trackGuid && reference.fxGuid == fx.fxGuid &&
            reference.location == fx.location) {
            return &candidate;
        }
    }
    return nullptr;
}

// The parameter control of the instance; index -1 is its Wet control.
FakeControl* FakeHostAdapter::findFxControl(const FxInstanceReference& fx,
                                            std::int32_t parameterIndex) {
    const TargetKind kind = parameterIndex < 0 ? TargetKind::fxWet : TargetKind::fxParameter;
    for (auto& [id, candidate] : activeProject().controls) {
        const TargetIdentity& identity = candidate.capture.identity;
        // onFxChainOf has to stay ahead of the index test, because it is what shows that
        // fxParameter holds a value. For the Wet control the index is not compared at all.
        if (identity.kind == kind && onFxChainOf(identity, fx) &&
            (parameterIndex < 0 || identity.fxParameter->parameterIndex == parameterIndex)) {
            return &candidate;
        }
    }
    return nullptr;
}

std::optional<std::string> FakeHostAdapter::currentParameterIdent(const FakeFxInstance& fx,
                                                                  std::int32_t parameterIndex) {
    // A negative index is the Wet control, which has no identifier. An index without a control has
    // none either, even if parameterIdents holds an entry for it.
    const FakeControl* parameter =
        parameterIndex < 0 ? nullptr : findFxControl(fx.reference, parameterIndex);
    if (!parameter) {
        return std::nullopt;
    }
    // A test's replacement wins over the derived text. An empty replacement means the host reports
    // no identifier for this parameter.
    const auto replaced = fx.parameterIdents.find(parameterIndex);
    std::string ident = replaced != fx.parameterIdents.end()
                            ? replaced->second
                            : derivedParameterIdent(parameterIndex, parameter->capture.controlName);
    if (ident.empty()) {
        return std::nullopt;
    }
    return ident;
}

// --- FX instances and processor state ---

std::vector<FxInstanceReference> FakeHostAdapter::enumerateEligibleFxInstances() {
    const Call call = enter("enumerateEligibleFxInstances");
    std::vector<FxInstanceReference> listed;
    if (call.fails()) {
        return listed;
    }
    const FakeProject& scene = activeProject();
    for (const FakeFxInstance& candidate : scene.fxInstances) {
        // An instance without a plugin, a plugin identifier or an FX GUID is left out, though it
        // stays in the scene and findFxInstance can still reach it.
        if (candidate.plugin && !candidate.plugin->fxIdent.empty() &&
            !candidate.reference.fxGuid.empty()) {
            listed.push_back(candidate.reference);
        }
    }
    // The master's FX first, then track by track, each chain in order.
    const auto trackPosition = [&](const FxInstanceReference& fx) {
        if (fx.location == FxInstanceLocation::master) {
            return std::ptrdiff_t{-1};
        }
        return std::find(scene.tracks.begin(), scene.tracks.end(), fx.trackGuid) -
               scene.tracks.begin();
    };
    // Track position decides before the slot: slot 5 on the first track, (0, 5), comes before slot
    // 0 on the second, (1, 0). A missing index counts as 0, and equal pairs keep the order in
    // which they were placed.
    std::ranges::stable_sort(listed,
                             [&](const FxInstanceReference& a, const FxInstanceReference& b) {
                                 return std::make_tuple(trackPosition(a), a.fxIndex.value_or(0)) <
                                        std::make_tuple(trackPosition(b), b.fxIndex.value_or(0));
                             });
    return listed;
}

std::optional<FxPluginIdentity>
FakeHostAdapter::revalidateFxInstance(const FxInstanceReference& fx) {
    const Call call = enter("revalidateFxInstance");
    const FakeFxInstance* found = findFxInstance(fx);
    // Asks for the same plugin data as the listing, so an instance that loses its plugin after
    // being listed no longer validates.
    if (call.fails() || !found || !found->plugin || found->plugin->fxIdent.empty()) {
        return std::nullopt;
    }
    return found->plugin;
}

std::optional<std::string> FakeHostAdapter::fxParameterIdent(const FxInstanceReference& fx,
                                                             std::int32_t parameterIndex) {
    const Call call = enter("fxParameterIdent");
    const FakeFxInstance* found = findFxInstance(fx);
    if (call.fails() || !found) {
        return std::nullopt;
    }
    return currentParameterIdent(*found, parameterIndex);
}

std::optional<FxParameterIdentMatch>
FakeHostAdapter::fxParameterFromIdent(const FxInstanceReference& fx, const std::string& ident) {
    const Call call = enter("fxParameterFromIdent");
    const FakeFxInstance* found = findFxInstance(fx);
    if (call.fails() || !found || ident.empty()) {
        return std::nullopt;
    }
    // The host maps the derived identifier to its parameter, then accepts the mapping only when
    // the identifier that parameter reports now is the same text.
    for (const auto& [id, candidate] : activeProject().controls) {
        const TargetIdentity& identity = candidate.capture.identity;
        if (identity.kind != TargetKind::fxParameter || !onFxChainOf(identity, fx)) {
            continue;
        }
        const std::int32_t index = identity.fxParameter->parameterIndex;
        // Looks for the derived text, not the replacement. If parameter 2 is named "Gain" but its
        // replacement is "2:Drive", then "2:Gain" finds the parameter and is turned down because
        // it reports "2:Drive", while "2:Drive" matches no derived text. Both give nullopt.
        if (derivedParameterIdent(index, candidate.capture.controlName) == ident) {
            if (currentParameterIdent(*found, index) != ident) {
                return std::nullopt;
            }
            return FxParameterIdentMatch{index, candidate.capture.controlName};
        }
    }
    return std::nullopt;
}

std::optional<FxProcessorState>
FakeHostAdapter::captureFxProcessorState(const FxInstanceReference& fx) {
    const Call call = enter("captureFxProcessorState");
    const FakeFxInstance* found = findFxInstance(fx);
    if (call.fails() || !found) {
        return std::nullopt;
    }
    return found->state;
}

bool FakeHostAdapter::applyFxProcessorState(const FxInstanceReference& fx,
                                            const FxProcessorState& state) {
    const Call call = enter("applyFxProcessorState");
    FakeFxInstance* found = findFxInstance(fx);
    // Everything that can refuse is checked before the first write, so a false result means that
    // neither the state, the plugin nor a control has changed.
    if (call.fails() || !knownStateKind(state.kind) || !validBase64Payload(state.base64) ||
        !found || found->refusesApply) {
        return false;
    }
    // Plays the part of a plugin that moves its parameters when a state is loaded. A payload
    // without an entry changes no control, an index without a control is skipped, and a negative
    // index reaches the Wet control.
    const auto values = found->parameterValuesByPayload.find(state.base64);
    if (values != found->parameterValuesByPayload.end()) {
        for (const auto& [index, value] : values->second) {
            if (FakeControl* parameter = findFxControl(fx, index)) {
                parameter->value = value;
            }
        }
    }
    // The result is true even when stateAfterApply puts another state in place, so a caller learns
    // of the difference only by capturing again.
    found->state = found->stateAfterApply ? *found->stateAfterApply : state;
    // Lets a test change the plugin's identity during an apply, which revalidateFxInstance then
    // reports.
    if (found->pluginAfterApply) {
        found->plugin = *found->pluginAfterApply;
    }
    return true;
}

std::optional<std::string> FakeHostAdapter::userResourcePath() {
    const Call call = enter("userResourcePath");
    if (call.fails()) {
        return std::nullopt;
    }
    return resourcePath;
}

} // namespace tonvik::fake
