// Adding, deleting and bypassing FX in the simulated host, their raw parameter values, and
// the extension's two Norm Gain JSFX as REAPER loads them.

#include "standin/reaper/StandinFxLookup.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace tonvik::standin {

namespace {

// The make-up of a track's chains changes here: FX are added by name, deleted together with their
// envelopes, and switched on or off. Raw parameter calls convert between a parameter's own range
// and the normalised value that is stored. An FX is built in full by newFx or one of the two Norm
// Gain builders and only then appended, and its index is taken from the chain's new size.
// Successful changes to a track end by touching its project.
constexpr std::string_view kJsPrefix = "JS: ";
constexpr const char* kStaticNormGainFile = "Tonvik_Norm_Gain_Static.jsfx";
constexpr const char* kLegacyNormGainFile = "tonvik_norm_gain.jsfx";

// Handles A to Z only and leaves other bytes alone, so the result does not depend on the locale.
std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

int trackFxGetRecCount(MediaTrack* track) {
    StandinCall call("TrackFX_GetRecCount");
    return call.failed() || !call.host().trackAlive(track)
               ? 0
               : static_cast<int>(track->inputFx.size());
}

// Only "JS: <file>" of a file installed under Effects/ is found, and only instantiate -1
// (always add a new instance) is modelled.
int trackFxAddByName(MediaTrack* track, const char* name, bool recordInputChain, int instantiate) {
    StandinCall call("TrackFX_AddByName");
    ReaperStandin& host = call.host();
    if (call.failed() || !host.trackAlive(track) || name == nullptr || instantiate != -1) {
        return -1;
    }
    const std::string_view text = name;
    if (!text.starts_with(kJsPrefix)) {
        return -1;
    }
    const std::string file(text.substr(kJsPrefix.size()));
    // The overload with an error code does not throw on a file system error; it answers false, and
    // the effect counts as not installed.
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(
                            std::filesystem::path(host.resourcePath()) / "Effects" / file, error)) {
        return -1;
    }
    // The two known files are recognised whatever their letter case and get their prepared
    // parameters. Another installed file becomes an FX with nothing but the three parameters newFx
    // adds.
    Fx added = lowerAscii(file) == lowerAscii(kStaticNormGainFile) ? host.newStaticNormGain()
               : lowerAscii(file) == lowerAscii(kLegacyNormGainFile)
                   ? host.newLegacyNormGain()
                   : host.newFx(file, {}, file, "JS");
    std::vector<Fx>& chain = recordInputChain ? track->inputFx : track->fx;
    chain.push_back(std::move(added));
    host.touch(track->project);
    const int index = static_cast<int>(chain.size()) - 1;
    // A second FX in the input chain answers kRecordInputFx | 1, the form liveFx expects.
    return recordInputChain ? (reaperapi::kRecordInputFx | index) : index;
}

// An FX of the ordinary or record-input chain; its envelopes go with it.
bool trackFxDelete(MediaTrack* track, int fx) {
    StandinCall call("TrackFX_Delete");
    // Container children are refused, because the erase below works only on the two top-level
    // chains.
    Fx* found = fx < kContainerChildBase ? liveFx(call, track, fx) : nullptr;
    if (found == nullptr) {
        return false;
    }
    // Has to pick the same vector that liveFx searched, since the position is later computed as a
    // distance from its start.
    std::vector<Fx>& chain = (fx & reaperapi::kRecordInputFx) != 0 ? track->inputFx : track->fx;
    const GUID guid = found->guid;
    // Walks a copy of the list, as deleteEnvelope erases from the original and would invalidate
    // the iteration.
    for (TrackEnvelope* envelope : std::vector<TrackEnvelope*>(track->envelopes)) {
        if (envelope->fxGuid && sameGuid(*envelope->fxGuid, guid)) {
            call.host().deleteEnvelope(envelope);
        }
    }
    chain.erase(chain.begin() + (found - chain.data()));
    call.host().touch(track->project);
    return true;
}

// False means either bypassed or not there; the two cannot be told apart by this call.
bool trackFxGetEnabled(MediaTrack* track, int fx) {
    StandinCall call("TrackFX_GetEnabled");
    const Fx* found = liveFx(call, track, fx);
    return found != nullptr && found->enabled;
}

void trackFxSetEnabled(MediaTrack* track, int fx, bool enabled) {
    StandinCall call("TrackFX_SetEnabled");
    Fx* found = liveFx(call, track, fx);
    if (found != nullptr) {
        found->enabled = enabled;
        call.host().touch(track->project);
    }
}

double trackFxGetParam(MediaTrack* track, int fx, int parameter, double* minimum, double* maximum) {
    StandinCall call("TrackFX_GetParam");
    const Parameter* found = liveParameter(call, track, fx, parameter);
    // Supplies the default range for the optional outputs when there is no such parameter, so they
    // are written in every case.
    const Parameter none;
    const Parameter& answer = found == nullptr ? none : *found;
    if (minimum != nullptr) {
        *minimum = answer.minimum;
    }
    if (maximum != nullptr) {
        *maximum = answer.maximum;
    }
    // Maps the stored value linearly onto the range: in -24 to 24, a stored 0.75 gives -24 + 0.75
    // * 48 = 12.
    return found == nullptr ? 0.0
                            : answer.minimum + answer.value * (answer.maximum - answer.minimum);
}

// The plug-in keeps the nearest value within its range.
bool trackFxSetParam(MediaTrack* track, int fx, int parameter, double value) {
    StandinCall call("TrackFX_SetParam");
    Parameter* found = liveParameter(call, track, fx, parameter);
    // Written as a negated comparison so that NaN limits are refused along with empty ranges,
    // which would divide by zero. A NaN value has to be caught here because std::clamp would let
    // it through.
    if (found == nullptr || !(found->maximum > found->minimum) || std::isnan(value)) {
        return false;
    }
    // In a range of -24 to 24, 12 gives 36 / 48 = 0.75, while 30 gives 1.125 and is stored as 1.0.
    const double normalized = (value - found->minimum) / (found->maximum - found->minimum);
    call.host().parameterWritten(*found, std::clamp(normalized, 0.0, 1.0));
    call.host().touch(track->project);
    return true;
}

} // namespace

void ReaperStandin::serveFxChain() {
    serve<reaperapi::TrackFX_GetRecCount>(&trackFxGetRecCount);
    serve<reaperapi::TrackFX_AddByName>(&trackFxAddByName);
    serve<reaperapi::TrackFX_Delete>(&trackFxDelete);
    serve<reaperapi::TrackFX_GetEnabled>(&trackFxGetEnabled);
    serve<reaperapi::TrackFX_SetEnabled>(&trackFxSetEnabled);
    serve<reaperapi::TrackFX_GetParam>(&trackFxGetParam);
    serve<reaperapi::TrackFX_SetParam>(&trackFxSetParam);
}

// No parameters of its own are listed, so index 0 is Wet; the settings are carried in
// serializedState instead.
Fx ReaperStandin::newStaticNormGain() {
    Fx fx = newFx("JS: Tonvik Norm Gain (Fixed)", {}, kStaticNormGainFile, "JS");
    fx.serializedState = "AACAPwAAAAA="; // 1.0, then 0 tenths of a decibel
    return fx;
}

// The gain is parameter 0 with ident "0". Its stored 0.5 is the middle of -24 to 24 and so reads
// as 0 dB.
Fx ReaperStandin::newLegacyNormGain() {
    Parameter gain{"Gain (dB)", "0", 0.5};
    gain.minimum = -24.0;
    gain.maximum = 24.0;
    gain.mid = 0.0;
    return newFx("JS: Tonvik Norm Gain", {gain}, kLegacyNormGainFile, "JS");
}

// Takes an FX that is already built and keeps its GUID. The track must be alive, as it is not
// checked.
int ReaperStandin::appendFx(MediaTrack* track, Fx fx) {
    track->fx.push_back(std::move(fx));
    touch(track->project);
    return static_cast<int>(track->fx.size()) - 1;
}

// Makes the file that trackFxAddByName looks for, which tests only that it exists. An existing
// file of that name is overwritten, and a folder that cannot be created throws.
void ReaperStandin::installEffect(const std::string& file) {
    const std::filesystem::path folder = std::filesystem::path(resourcePath_) / "Effects";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / file) << "desc: " << file << "\n";
}

} // namespace tonvik::standin
