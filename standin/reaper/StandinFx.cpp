// FX of a track's ordinary chain in the simulated host, with parameters and value texts.

#include "standin/reaper/StandinFxLookup.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace tonvik::standin {

namespace {

// FX indexes as REAPER's calls carry them are turned into FX objects here, and names, GUIDs and
// parameters are served from those. A plain index addresses the track's chain, one with the
// kRecordInputFx bit its input chain, and one from kContainerChildBase up is decoded into a path
// through nested containers. Track functions that take an FX index go through liveFx or
// liveParameter, which answer null for failed calls, dead tracks and places out of range. The
// pointers they answer lead into vectors, so they hold only until that chain or parameter list
// changes. Parameter writes go through parameterWritten, which also remembers the value from
// before the write.
Fx* fxAt(std::vector<Fx>& chain, long long index) {
    return index < 0 || static_cast<std::size_t>(index) >= chain.size()
               ? nullptr
               : &chain[static_cast<std::size_t>(index)];
}

} // namespace

// REAPER's index of an FX inside containers: kContainerChildBase + (c0 + 1) + (n0 + 1) *
// ((c1 + 1) + (n1 + 1) * ((c2 + 1) + ...)), where c0 is the container's place in the chain of
// n0 FX, c1 the place inside it among its n1 FX, and so on down.
std::optional<std::vector<int>> nestedFxPath(std::vector<Fx>& chain, int fx) {
    std::vector<int> path;
    std::vector<Fx>* level = &chain;
    // Computed in long long so that the subtraction cannot overflow. An index at or below the base
    // leaves nothing to decode, and the answer is nullopt.
    long long rest = static_cast<long long>(fx) - kContainerChildBase;
    while (rest > 0) {
        // Each level is one digit of a mixed-radix number, with one more value than the level has
        // FX because places count from 1. With 3 FX in the chain and 2 in the container at place
        // 1, its first child has offset 2 + 4 * 1 = 6. Decoding gives 6 % 4 - 1 = 1 with 1 left
        // over, then 1 % 3 - 1 = 0, so the path is {1, 0}.
        const auto stride = static_cast<long long>(level->size()) + 1;
        // A remainder of 0 stands for no place at all and gives -1, which fxAt refuses.
        const long long place = rest % stride - 1;
        Fx* found = fxAt(*level, place);
        rest /= stride;
        // Anything left in rest means a further step down, which only a container can take.
        if (found == nullptr || (rest > 0 && !found->container)) {
            return std::nullopt;
        }
        path.push_back(static_cast<int>(place));
        level = &found->children;
    }
    return path.empty() ? std::nullopt : std::optional(path);
}

// The inverse of nestedFxPath: {1, 0} in the example there gives 2 + 4 = 6 above the base. The
// strides come from the present FX counts, so an index goes stale when an FX is added to or
// removed from a level along the path, other than the last.
std::optional<int> nestedFxIndex(std::vector<Fx>& chain, const std::vector<int>& path) {
    long long offset = 0;
    long long multiplier = 1;
    std::vector<Fx>* level = &chain;
    for (const int place : path) {
        Fx* found = fxAt(*level, place);
        if (found == nullptr) {
            return std::nullopt;
        }
        offset += (place + 1) * multiplier;
        // Uses the size of the level just passed, so it must come before level moves down to the
        // children.
        multiplier *= static_cast<long long>(level->size()) + 1;
        level = &found->children;
        // Tested after every step, so an offset too large for int ends in nullopt and never
        // reaches the cast below.
        if (offset > std::numeric_limits<int>::max() - kContainerChildBase) {
            return std::nullopt;
        }
    }
    // A place at the top of the chain gets its plain index rather than the encoded form.
    return path.size() == 1 ? path.front() : static_cast<int>(kContainerChildBase + offset);
}

Fx* fxInChain(std::vector<Fx>& chain, int fx) {
    if (fx < kContainerChildBase) {
        return fxAt(chain, fx);
    }
    const std::optional<std::vector<int>> path = nestedFxPath(chain, fx);
    if (!path) {
        return nullptr;
    }
    Fx* found = nullptr;
    std::vector<Fx>* level = &chain;
    // No null check is needed in this walk, because nestedFxPath has just found an FX at each of
    // these places.
    for (const int place : *path) {
        found = fxAt(*level, place);
        level = &found->children;
    }
    return found;
}

// The gate for track FX: the track is followed only after trackAlive has accepted it.
Fx* liveFx(const StandinCall& call, MediaTrack* track, int fx) {
    if (call.failed() || !call.host().trackAlive(track) || fx < 0) {
        return nullptr;
    }
    // The record-input bit is read only below the container base, since above it the bits belong
    // to the encoded position. kRecordInputFx | 2 leads to inputFx[2].
    if (fx < kContainerChildBase && (fx & reaperapi::kRecordInputFx) != 0) {
        return fxAt(track->inputFx, fx & ~reaperapi::kRecordInputFx);
    }
    return fxInChain(track->fx, fx);
}

// Takes have no record-input chain here, so that bit gets no special treatment.
Fx* liveTakeFx(const StandinCall& call, MediaItem_Take* take, int fx) {
    if (call.failed() || !call.host().takeAlive(take) || fx < 0) {
        return nullptr;
    }
    return fxInChain(take->fx, fx);
}

// The pointer is writable and leads into the FX itself. Valid indexes include the three parameters
// that newFx appends.
Parameter* liveParameter(const StandinCall& call, MediaTrack* track, int fx, int parameter) {
    Fx* found = liveFx(call, track, fx);
    if (found == nullptr || parameter < 0 ||
        static_cast<std::size_t>(parameter) >= found->parameters.size()) {
        return nullptr;
    }
    return &found->parameters[static_cast<std::size_t>(parameter)];
}

namespace {

// Counts the top level of the chain only; a container counts as one, whatever it holds.
int trackFxGetCount(MediaTrack* track) {
    StandinCall call("TrackFX_GetCount");
    return call.failed() || !call.host().trackAlive(track) ? 0 : static_cast<int>(track->fx.size());
}

GUID* trackFxGetFxGuid(MediaTrack* track, int fx) {
    StandinCall call("TrackFX_GetFXGUID");
    Fx* found = liveFx(call, track, fx);
    // An FX can exist and still answer null here when its guidReadable is off.
    return found == nullptr || !found->guidReadable ? nullptr
                                                    : call.host().handedOutFxGuid(found->guid);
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
    // -1.0 lies outside the normalised range of 0 to 1, so a missing parameter cannot be mistaken
    // for a value.
    return found == nullptr ? -1.0 : found->value;
}

// The value is clamped to 0 to 1 before any rounding. NaN ends up as 0, because std::fmax prefers
// the number.
bool trackFxSetParamNormalized(MediaTrack* track, int fx, int parameter, double value) {
    StandinCall call("TrackFX_SetParamNormalized");
    Parameter* found = liveParameter(call, track, fx, parameter);
    if (found == nullptr) {
        return false;
    }
    // A stepped plug-in keeps the step nearest to what it is given.
    double kept = std::fmin(1.0, std::fmax(0.0, value));
    // A toggle takes precedence over a step, and exactly 0.5 counts as off.
    if (found->toggle) {
        kept = kept > 0.5 ? 1.0 : 0.0;
    } else if (found->step && *found->step > 0.0) {
        // With a step of 0.25, 0.4 becomes round(1.6) * 0.25 = 0.5. The second clamp matters when
        // the steps do not divide the range evenly: with 0.35, a value of 1.0 rounds to 1.05 and
        // is cut to 1.0.
        kept = std::fmin(1.0, std::round(kept / *found->step) * *found->step);
    }
    call.host().parameterWritten(*found, kept);
    call.host().touch(track->project);
    return true;
}

// The match is exact and case-sensitive, and the first parameter with the ident wins.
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

// Gives the same address for equal GUIDs on every call. The copy sits on the heap apart from the
// FX, so a caller's pointer survives the chain's vector growing or the FX being deleted.
GUID* ReaperStandin::handedOutFxGuid(const GUID& guid) {
    std::unique_ptr<GUID>& kept = handedOutFxGuids_[guidText(guid)];
    if (!kept) {
        kept = std::make_unique<GUID>(guid);
    }
    return kept.get();
}

Fx ReaperStandin::newFx(std::string name, std::vector<Parameter> parameters, std::string ident,
                        std::string type) {
    Fx fx;
    fx.guid = newGuid();
    // Copied before name is moved from on the next line; in the other order pluginName could be
    // left empty.
    fx.pluginName = name;
    fx.name = std::move(name);
    fx.ident = std::move(ident);
    fx.type = std::move(type);
    fx.parameters = std::move(parameters);
    // These follow the plug-in's own parameters, whose indexes therefore start at 0. With 2 of its
    // own, Wet is 2, Bypass 3 and Delta 4.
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

// The answered index already carries the record-input bit and can be passed to the API functions
// as it is: the first input FX answers kRecordInputFx | 0.
int ReaperStandin::addInputFx(MediaTrack* track, std::string name,
                              std::vector<Parameter> parameters) {
    track->inputFx.push_back(newFx(std::move(name), std::move(parameters)));
    touch(track->project);
    return reaperapi::kRecordInputFx | (static_cast<int>(track->inputFx.size()) - 1);
}

// Answers -1 when either place does not exist. The index is bound to the chain's present length,
// as nestedFxIndex explains.
int ReaperStandin::containerChildIndex(MediaTrack* track, int container, int child) {
    return nestedFxIndex(track->fx, {container, child}).value_or(-1);
}

void ReaperStandin::parameterWritten(Parameter& parameter, double value) {
    const auto now = clock();
    // A parameter counts as settled when it was never written or its last write lies at least
    // slowFxSettlingSeconds back.
    const bool settled =
        !parameter.writtenAt ||
        now - *parameter.writtenAt >= std::chrono::duration<double>(slowFxSettlingSeconds);
    // Must run before the value is overwritten. During a burst the value from before the first
    // write is kept: at 0.2, quick writes of 0.5 and then 0.8 leave valueBeforeWrite at 0.2.
    parameter.valueBeforeWrite = settled ? parameter.value : parameter.valueBeforeWrite;
    parameter.value = value;
    // Renewed by every write, so the settling time starts again with the latest one.
    parameter.writtenAt = now;
}

} // namespace tonvik::standin
