// FX of a track's ordinary chain in the simulated host, with parameters and value texts.

#include "standin/reaper/StandinFxLookup.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tonvik::standin {

namespace {

Fx* fxAt(std::vector<Fx>& chain, int index) {
    return index < 0 || static_cast<std::size_t>(index) >= chain.size()
               ? nullptr
               : &chain[static_cast<std::size_t>(index)];
}

// A child of a top-level container: base + (child + 1) * (chain size + 1) + container + 1.
Fx* containerChild(MediaTrack* track, int fx) {
    const int stride = static_cast<int>(track->fx.size()) + 1;
    const int offset = fx - kContainerChildBase;
    Fx* container = fxAt(track->fx, offset % stride - 1);
    if (container == nullptr || !container->container) {
        return nullptr;
    }
    return fxAt(container->children, offset / stride - 1);
}

} // namespace

Fx* liveFx(const StandinCall& call, MediaTrack* track, int fx) {
    if (call.failed() || !call.host().trackAlive(track) || fx < 0) {
        return nullptr;
    }
    if (fx >= kContainerChildBase) {
        return containerChild(track, fx);
    }
    if ((fx & kInputFxFlag) != 0) {
        return fxAt(track->inputFx, fx & ~kInputFxFlag);
    }
    return fxAt(track->fx, fx);
}

Parameter* liveParameter(const StandinCall& call, MediaTrack* track, int fx, int parameter) {
    Fx* found = liveFx(call, track, fx);
    if (found == nullptr || parameter < 0 ||
        static_cast<std::size_t>(parameter) >= found->parameters.size()) {
        return nullptr;
    }
    return &found->parameters[static_cast<std::size_t>(parameter)];
}

namespace {

int trackFxGetCount(MediaTrack* track) {
    StandinCall call("TrackFX_GetCount");
    return call.failed() || !call.host().trackAlive(track) ? 0 : static_cast<int>(track->fx.size());
}

GUID* trackFxGetFxGuid(MediaTrack* track, int fx) {
    StandinCall call("TrackFX_GetFXGUID");
    Fx* found = liveFx(call, track, fx);
    return found == nullptr || !found->guidReadable ? nullptr : &found->guid;
}

bool trackFxGetFxName(MediaTrack* track, int fx, char* name, int nameSize) {
    StandinCall call("TrackFX_GetFXName");
    Fx* found = liveFx(call, track, fx);
    copyToBuffer(found == nullptr ? std::string() : found->name, name, nameSize);
    return found != nullptr;
}

int trackFxGetNumParams(MediaTrack* track, int fx) {
    StandinCall call("TrackFX_GetNumParams");
    Fx* found = liveFx(call, track, fx);
    return found == nullptr ? 0 : static_cast<int>(found->parameters.size());
}

bool trackFxGetParamName(MediaTrack* track, int fx, int parameter, char* name, int nameSize) {
    StandinCall call("TrackFX_GetParamName");
    Parameter* found = liveParameter(call, track, fx, parameter);
    copyToBuffer(found == nullptr ? std::string() : found->name, name, nameSize);
    return found != nullptr;
}

double trackFxGetParamNormalized(MediaTrack* track, int fx, int parameter) {
    StandinCall call("TrackFX_GetParamNormalized");
    Parameter* found = liveParameter(call, track, fx, parameter);
    return found == nullptr ? -1.0 : found->value;
}

bool trackFxSetParamNormalized(MediaTrack* track, int fx, int parameter, double value) {
    StandinCall call("TrackFX_SetParamNormalized");
    Parameter* found = liveParameter(call, track, fx, parameter);
    if (found == nullptr) {
        return false;
    }
    // A stepped plug-in keeps the step nearest to what it is given.
    double kept = std::fmin(1.0, std::fmax(0.0, value));
    if (found->toggle) {
        kept = kept > 0.5 ? 1.0 : 0.0;
    } else if (found->step && *found->step > 0.0) {
        kept = std::fmin(1.0, std::round(kept / *found->step) * *found->step);
    }
    found->value = kept;
    call.host().touch(track->project);
    return true;
}

int trackFxGetParamFromIdent(MediaTrack* track, int fx, const char* ident) {
    StandinCall call("TrackFX_GetParamFromIdent");
    Fx* found = liveFx(call, track, fx);
    if (found == nullptr || ident == nullptr) {
        return -1;
    }
    for (std::size_t i = 0; i < found->parameters.size(); ++i) {
        if (found->parameters[i].ident == ident) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool trackFxGetParamIdent(MediaTrack* track, int fx, int parameter, char* ident, int identSize) {
    StandinCall call("TrackFX_GetParamIdent");
    Parameter* found = liveParameter(call, track, fx, parameter);
    copyToBuffer(found == nullptr ? std::string() : found->ident, ident, identSize);
    return found != nullptr;
}

} // namespace

void ReaperStandin::serveFx() {
    serve<reaperapi::TrackFX_GetCount>(&trackFxGetCount);
    serve<reaperapi::TrackFX_GetFXGUID>(&trackFxGetFxGuid);
    serve<reaperapi::TrackFX_GetFXName>(&trackFxGetFxName);
    serve<reaperapi::TrackFX_GetNumParams>(&trackFxGetNumParams);
    serve<reaperapi::TrackFX_GetParamName>(&trackFxGetParamName);
    serve<reaperapi::TrackFX_GetParamNormalized>(&trackFxGetParamNormalized);
    serve<reaperapi::TrackFX_SetParamNormalized>(&trackFxSetParamNormalized);
    serve<reaperapi::TrackFX_GetParamFromIdent>(&trackFxGetParamFromIdent);
    serve<reaperapi::TrackFX_GetParamIdent>(&trackFxGetParamIdent);
}

Fx ReaperStandin::newFx(std::string name, std::vector<Parameter> parameters, std::string ident,
                        std::string type) {
    Fx fx;
    fx.guid = newGuid();
    fx.pluginName = name;
    fx.name = std::move(name);
    fx.ident = std::move(ident);
    fx.type = std::move(type);
    fx.parameters = std::move(parameters);
    fx.parameters.push_back({"Wet", ":wet", 1.0});
    fx.parameters.push_back({"Bypass", ":bypass", 0.0});
    fx.parameters.push_back({"Delta", ":delta", 0.0});
    return fx;
}

int ReaperStandin::addFx(MediaTrack* track, std::string name, std::vector<Parameter> parameters,
                         std::string ident, std::string type) {
    track->fx.push_back(
        newFx(std::move(name), std::move(parameters), std::move(ident), std::move(type)));
    touch(track->project);
    return static_cast<int>(track->fx.size()) - 1;
}

int ReaperStandin::addInputFx(MediaTrack* track, std::string name,
                              std::vector<Parameter> parameters) {
    track->inputFx.push_back(newFx(std::move(name), std::move(parameters)));
    touch(track->project);
    return kInputFxFlag | (static_cast<int>(track->inputFx.size()) - 1);
}

int ReaperStandin::containerChildIndex(MediaTrack* track, int container, int child) {
    const int stride = static_cast<int>(track->fx.size()) + 1;
    return kContainerChildBase + (child + 1) * stride + container + 1;
}

} // namespace tonvik::standin
