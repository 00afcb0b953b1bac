// FX of a track's ordinary chain in the simulated host, with parameters and value texts.

#include "standin/reaper/ReaperStandin.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tonvik::standin {

namespace {

Fx* liveFx(const StandinCall& call, MediaTrack* track, int fx) {
    if (call.failed() || !call.host().trackAlive(track) || fx < 0 ||
        static_cast<std::size_t>(fx) >= track->fx.size()) {
        return nullptr;
    }
    return &track->fx[static_cast<std::size_t>(fx)];
}

Parameter* liveParameter(const StandinCall& call, MediaTrack* track, int fx, int parameter) {
    Fx* found = liveFx(call, track, fx);
    if (found == nullptr || parameter < 0 ||
        static_cast<std::size_t>(parameter) >= found->parameters.size()) {
        return nullptr;
    }
    return &found->parameters[static_cast<std::size_t>(parameter)];
}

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
    found->value = std::fmin(1.0, std::fmax(0.0, value));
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

bool trackFxGetNamedConfigParm(MediaTrack* track, int fx, const char* key, char* value,
                               int valueSize) {
    StandinCall call("TrackFX_GetNamedConfigParm");
    Fx* found = liveFx(call, track, fx);
    copyToBuffer({}, value, valueSize);
    if (found == nullptr || key == nullptr) {
        return false;
    }
    if (std::strcmp(key, "fx_ident") == 0) {
        copyToBuffer(found->ident, value, valueSize);
        return true;
    }
    if (std::strcmp(key, "fx_type") == 0) {
        copyToBuffer(found->type, value, valueSize);
        return true;
    }
    return false;
}

// REAPER's own wording of volumes and pans differs from the adapter's fallbacks, so tests see
// which one answered.
void mkvolstr(char* text, double volume) {
    StandinCall call("mkvolstr");
    std::array<char, 64> buffer{};
    if (volume <= 0.0) {
        std::snprintf(buffer.data(), buffer.size(), "-inf");
    } else {
        std::snprintf(buffer.data(), buffer.size(), "%+.2fdB", 20.0 * std::log10(volume));
    }
    copyToBuffer(call.failed() ? "" : buffer.data(), text, 64);
}

void mkpanstr(char* text, double pan) {
    StandinCall call("mkpanstr");
    std::array<char, 64> buffer{};
    if (std::fabs(pan) < 0.005) {
        std::snprintf(buffer.data(), buffer.size(), "C");
    } else {
        std::snprintf(buffer.data(), buffer.size(), "%.0f%%%c", std::fabs(pan) * 100.0,
                      pan < 0 ? 'L' : 'R');
    }
    copyToBuffer(call.failed() ? "" : buffer.data(), text, 64);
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
    serve<reaperapi::TrackFX_GetNamedConfigParm>(&trackFxGetNamedConfigParm);
    serve<reaperapi::mkvolstr>(&mkvolstr);
    serve<reaperapi::mkpanstr>(&mkpanstr);
}

int ReaperStandin::addFx(MediaTrack* track, std::string name, std::vector<Parameter> parameters,
                         std::string ident, std::string type) {
    Fx fx;
    fx.guid = newGuid();
    fx.name = std::move(name);
    fx.ident = std::move(ident);
    fx.type = std::move(type);
    fx.parameters = std::move(parameters);
    fx.parameters.push_back({"Wet", ":wet", 1.0});
    fx.parameters.push_back({"Bypass", ":bypass", 0.0});
    track->fx.push_back(std::move(fx));
    touch(track->project);
    return static_cast<int>(track->fx.size()) - 1;
}

} // namespace tonvik::standin
