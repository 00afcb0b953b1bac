// Envelopes of the simulated host: of a track's controls, of its sends and of FX parameters.
// Every getter answers an existing envelope or null; only GetFXEnvelope with create set makes
// one, as REAPER does.

#include "standin/reaper/StandinEnvelopes.h"

#include "standin/reaper/StandinFader.h"
#include "standin/reaper/StandinFxLookup.h"

#include <algorithm>
#include <cstring>

namespace tonvik::standin {

namespace {

// Handlers for the envelope calls open a StandinCall under the API name, turn away failed calls
// and dead handles, and only then read or change the track's envelope list. The ReaperStandin
// members further down create, retag and delete the envelopes those handlers find. allEnvelopes_
// owns the objects, while a track's envelopes vector holds plain pointers to them in order of
// creation. A deleted envelope leaves the track's list but stays owned, so a stale pointer can
// still be recognised and counted instead of being followed into freed memory.
constexpr std::string_view kEnvelopeKey = "P_ENV:";
// Bytes that copyToBuffer may fill when a GUID is handed out; the call carries no buffer size, so
// the caller's buffer has to be this large. Braced GUID text takes 38 characters and a NUL.
constexpr int kGuidTextBuffer = 64;

// Serves a single key family, "P_ENV:" followed by a chunk name or braced GUID. "P_ENV:<VOLENV"
// searches for "<VOLENV" among the track's own envelopes. A non-null newValue is refused, as
// nothing can be set through this call.
void* getSetMediaTrackInfo(MediaTrack* track, const char* key, void* newValue) {
    StandinCall call("GetSetMediaTrackInfo");
    if (call.failed() || !call.host().trackAlive(track) || key == nullptr || newValue != nullptr) {
        return nullptr;
    }
    const std::string_view name = key;
    return name.starts_with(kEnvelopeKey)
               ? envelopeByName(track, name.substr(kEnvelopeKey.size()), -1)
               : nullptr;
}

// An existing envelope is answered whatever create says, so asking twice with create set does not
// make a second one for the same parameter.
TrackEnvelope* getFxEnvelope(MediaTrack* track, int fx, int parameter, bool create) {
    StandinCall call("GetFXEnvelope");
    const Parameter* found = liveParameter(call, track, fx, parameter);
    if (found == nullptr) {
        return nullptr;
    }
    // The lookup cannot come back null here, because liveParameter has just resolved the same FX
    // with the same arguments. The GUID is compared rather than the index, since an index shifts
    // when an earlier FX is deleted.
    const GUID guid = liveFx(call, track, fx)->guid;
    for (TrackEnvelope* envelope : track->envelopes) {
        if (envelope->fxGuid && sameGuid(*envelope->fxGuid, guid) &&
            envelope->parameter == parameter) {
            return envelope;
        }
    }
    // The parameter index was range-checked by liveParameter above, which addFxEnvelope relies on
    // for its own at() access.
    return create ? call.host().addFxEnvelope(track, fx, parameter) : nullptr;
}

int countTrackEnvelopes(MediaTrack* track) {
    StandinCall call("CountTrackEnvelopes");
    return call.failed() || !call.host().trackAlive(track)
               ? 0
               : static_cast<int>(track->envelopes.size());
}

// Indexes follow track->envelopes: newEnvelope appends and deleteEnvelope closes the gap, so after
// envelope 0 is deleted the former envelope 1 answers to index 0.
TrackEnvelope* getTrackEnvelope(MediaTrack* track, int index) {
    StandinCall call("GetTrackEnvelope");
    if (call.failed() || !call.host().trackAlive(track) || index < 0 ||
        static_cast<std::size_t>(index) >= track->envelopes.size()) {
        return nullptr;
    }
    return track->envelopes[static_cast<std::size_t>(index)];
}

// By chunk name this reaches the track's own control envelopes alone, but by GUID it also reaches
// those of sends and FX, because the send number is passed as -1.
TrackEnvelope* getTrackEnvelopeByChunkName(MediaTrack* track, const char* chunkNameOrGuid) {
    StandinCall call("GetTrackEnvelopeByChunkName");
    if (call.failed() || !call.host().trackAlive(track) || chunkNameOrGuid == nullptr) {
        return nullptr;
    }
    return envelopeByName(track, chunkNameOrGuid, -1);
}

// Only envelopes and tracks are known types; the pointer is compared, never followed.
bool validatePtr2(ReaProject* project, void* pointer, const char* typeName) {
    StandinCall call("ValidatePtr2");
    ReaperStandin& host = call.host();
    // A failed call skips resolveProject and ends in the same false as a project that cannot be
    // resolved.
    ReaProject* resolved = call.failed() ? nullptr : host.resolveProject(project);
    if (resolved == nullptr || pointer == nullptr || typeName == nullptr) {
        return false;
    }
    const std::string_view type = typeName;
    for (MediaTrack* track : resolved->tracks) {
        if (type == "MediaTrack*" && pointer == track) {
            return true;
        }
        // Deleted envelopes are no longer in the list and therefore answer false. Going through
        // the list instead of envelopeAlive also means that asking about a stale pointer is not
        // counted as a use of it.
        if (type == "TrackEnvelope*" && std::find(track->envelopes.begin(), track->envelopes.end(),
                                                  pointer) != track->envelopes.end()) {
            return true;
        }
    }
    return type == "MediaTrack*" && pointer == resolved->master;
}

// Answers the owning track, and through the two optional outputs which FX and parameter the
// envelope belongs to. An envelope of a track control or a send gives -1 for both.
MediaTrack* envelopeGetParentTrack(TrackEnvelope* envelope, int* fx, int* parameter) {
    StandinCall call("Envelope_GetParentTrack");
    TrackEnvelope* live = liveEnvelope(call, envelope);
    int fxIndex = -1;
    if (live != nullptr && live->fxGuid) {
        const std::vector<Fx>& chain = live->track->fx;
        const auto found = std::find_if(chain.begin(), chain.end(), [live](const Fx& candidate) {
            return sameGuid(candidate.guid, *live->fxGuid);
        });
        // The index is worked out afresh from the stored GUID, as the FX may have moved since the
        // envelope was made. An envelope on FX 2 answers 1 once FX 0 has been deleted.
        fxIndex = found == chain.end() ? -1 : static_cast<int>(found - chain.begin());
    }
    // The outputs are written even when the envelope is dead, so the caller finds -1 there rather
    // than what its variables held before.
    if (fx != nullptr) {
        *fx = fxIndex;
    }
    if (parameter != nullptr) {
        *parameter = live != nullptr && live->fxGuid ? live->parameter : -1;
    }
    return live == nullptr ? nullptr : live->track;
}

// Only the GUID is served, and only for reading.
bool getSetEnvelopeInfoString(TrackEnvelope* envelope, const char* key, char* value, bool set) {
    StandinCall call("GetSetEnvelopeInfo_String");
    TrackEnvelope* live = liveEnvelope(call, envelope);
    // Everything is checked before the buffer is touched, so a refused call leaves value as it
    // was.
    if (live == nullptr || key == nullptr || value == nullptr || set ||
        std::strcmp(key, "GUID") != 0) {
        return false;
    }
    copyToBuffer(call.host().guidText(live->guid), value, kGuidTextBuffer);
    return true;
}

// A dead envelope answers 0, which is also the mode of envelopes that store their value unscaled.
int getEnvelopeScalingMode(TrackEnvelope* envelope) {
    StandinCall call("GetEnvelopeScalingMode");
    TrackEnvelope* live = liveEnvelope(call, envelope);
    return live == nullptr ? 0 : live->scalingMode;
}

// Mode 1 is the fader's scaling; every other mode stores the value itself.
double scaleToEnvelopeMode(int scalingMode, double value) {
    StandinCall call("ScaleToEnvelopeMode");
    // With mode 1 a gain of 1.0 becomes 1000 * (1 / 4)^0.25, about 707.1. Negative gains count as
    // 0.
    return call.failed() ? 0.0 : scalingMode == 1 ? faderPositionOfGain(value) : value;
}

double scaleFromEnvelopeMode(int scalingMode, double value) {
    StandinCall call("ScaleFromEnvelopeMode");
    // The inverse of the function above: position 707.1 gives 4 * 0.7071^4, which is a gain of
    // about 1.0.
    return call.failed() ? 0.0 : scalingMode == 1 ? faderGainOfPosition(value) : value;
}

} // namespace

// The failure test comes first, so a failed call never reaches envelopeAlive and does not raise
// the count of deleted-envelope uses.
TrackEnvelope* liveEnvelope(const StandinCall& call, TrackEnvelope* envelope) {
    return !call.failed() && call.host().envelopeAlive(envelope) ? envelope : nullptr;
}

// The track is followed without a check, so callers must have found it alive first. When several
// envelopes match, the earliest in the track's list wins.
TrackEnvelope* envelopeByName(MediaTrack* track, std::string_view chunkNameOrGuid, int send) {
    const ReaperStandin& host = ReaperStandin::current();
    // A leading brace is enough to tell the two kinds of text apart, since chunk names begin with
    // "<".
    const bool byGuid = chunkNameOrGuid.starts_with('{');
    for (TrackEnvelope* envelope : track->envelopes) {
        // The send number separates envelopes that share a chunk name: two sends can each have a
        // "<VOLENV". FX envelopes are excluded here, so no chunk name finds them.
        const bool sameOwner = envelope->send == send && !envelope->fxGuid;
        // A GUID search with send -1 accepts any envelope of the track, whoever owns it; with a
        // send number, the envelope must also belong to that send.
        if (byGuid ? host.guidText(envelope->guid) == chunkNameOrGuid && (send < 0 || sameOwner)
                   : sameOwner && envelope->chunkName == chunkNameOrGuid) {
            return envelope;
        }
    }
    return nullptr;
}

void ReaperStandin::serveEnvelopes() {
    serve<reaperapi::GetSetMediaTrackInfo>(&getSetMediaTrackInfo);
    serve<reaperapi::GetFXEnvelope>(&getFxEnvelope);
    serve<reaperapi::CountTrackEnvelopes>(&countTrackEnvelopes);
    serve<reaperapi::GetTrackEnvelope>(&getTrackEnvelope);
    serve<reaperapi::GetTrackEnvelopeByChunkName>(&getTrackEnvelopeByChunkName);
    serve<reaperapi::ValidatePtr2>(&validatePtr2);
    serve<reaperapi::Envelope_GetParentTrack>(&envelopeGetParentTrack);
    serve<reaperapi::GetSetEnvelopeInfo_String>(&getSetEnvelopeInfoString);
    serve<reaperapi::GetEnvelopeScalingMode>(&getEnvelopeScalingMode);
    serve<reaperapi::ScaleToEnvelopeMode>(&scaleToEnvelopeMode);
    serve<reaperapi::ScaleFromEnvelopeMode>(&scaleFromEnvelopeMode);
}

// Common to the three add functions below, which supply the starting value and then mark the
// owner. The answered pointer is not owned by the caller.
TrackEnvelope* ReaperStandin::newEnvelope(MediaTrack* track, std::string chunkName,
                                          double controlValue) {
    auto envelope = std::make_unique<TrackEnvelope>();
    envelope->track = track;
    envelope->guid = newGuid();
    // Tested as a prefix, so longer names that begin with "<VOLENV" get fader scaling too. This
    // has to happen before chunkName is moved away below.
    envelope->scalingMode = chunkName.starts_with("<VOLENV") ? 1 : 0;
    // The default is kept in the envelope's own scale: a volume of 1.0 is stored as about 707.1,
    // whereas a pan of 0.5 stays 0.5.
    envelope->defaultValue =
        envelope->scalingMode == 1 ? faderPositionOfGain(controlValue) : controlValue;
    envelope->chunkName = std::move(chunkName);
    // The plain pointer must be taken before ownership moves into allEnvelopes_, after which the
    // local unique_ptr is empty.
    TrackEnvelope* added = envelope.get();
    allEnvelopes_.push_back(std::move(envelope));
    track->envelopes.push_back(added);
    touch(track->project);
    return added;
}

// The envelope starts from the control's present volume or pan, so making it does not by itself
// stand for a different value. Other chunk names start at 0.0.
TrackEnvelope* ReaperStandin::addTrackEnvelope(MediaTrack* track, std::string chunkName) {
    const double value = chunkName.starts_with("<VOLENV")   ? track->info["D_VOL"]
                         : chunkName.starts_with("<PANENV") ? track->info["D_PAN"]
                                                            : 0.0;
    return newEnvelope(track, std::move(chunkName), value);
}

TrackEnvelope* ReaperStandin::addSendEnvelope(MediaTrack* track, int send, std::string chunkName) {
    // at() throws std::out_of_range for a send that does not exist; a negative number becomes a
    // huge index in the cast and throws as well.
    std::map<std::string, double>& info = track->sends.at(static_cast<std::size_t>(send)).info;
    const double value = chunkName.starts_with("<VOLENV")   ? info["D_VOL"]
                         : chunkName.starts_with("<PANENV") ? info["D_PAN"]
                                                            : 0.0;
    TrackEnvelope* envelope = newEnvelope(track, std::move(chunkName), value);
    // Set after creation because newEnvelope knows nothing of sends. This tag is what
    // envelopeByName compares.
    envelope->send = send;
    return envelope;
}

TrackEnvelope* ReaperStandin::addFxEnvelope(MediaTrack* track, int fx, int parameter) {
    Fx* found = fxInChain(track->fx, fx);
    if (found == nullptr) {
        return nullptr; // record-input FX have no envelopes here
    }
    // Starts from the parameter's normalised value. A parameter index beyond the list throws, so
    // callers check it beforehand.
    TrackEnvelope* envelope = newEnvelope(
        track, "<PARMENV", found->parameters.at(static_cast<std::size_t>(parameter)).value);
    // The GUID is copied, not the index, which keeps the link valid when the FX changes its place
    // in the chain.
    envelope->fxGuid = found->guid;
    envelope->parameter = parameter;
    return envelope;
}

// Takes the pointer out of the track's list while the object stays in allEnvelopes_, marked as
// deleted. Code that walks track->envelopes while deleting must walk a copy, as trackFxDelete
// does.
void ReaperStandin::deleteEnvelope(TrackEnvelope* envelope) {
    std::vector<TrackEnvelope*>& envelopes = envelope->track->envelopes;
    envelopes.erase(std::remove(envelopes.begin(), envelopes.end(), envelope), envelopes.end());
    envelope->deleted = true;
    touch(envelope->track->project);
}

// The object and its pointer stay the same, but text of the former GUID no longer finds the
// envelope.
void ReaperStandin::renewEnvelopeGuid(TrackEnvelope* envelope) {
    envelope->guid = newGuid();
    touch(envelope->track->project);
}

// An envelope goes with its track.
bool ReaperStandin::envelopeAlive(TrackEnvelope* envelope) {
    // Null is answered without counting it as a use of a deleted envelope.
    if (envelope == nullptr) {
        return false;
    }
    // The address is compared with the owned ones before anything is read through it, so even an
    // unknown pointer can be passed in.
    const bool known =
        std::any_of(allEnvelopes_.begin(), allEnvelopes_.end(),
                    [envelope](const auto& owned) { return owned.get() == envelope; });
    // The order matters: envelope->deleted may be read only once the pointer is known. Unknown
    // pointers, deleted envelopes and envelopes of deleted tracks all raise the counter.
    if (!known || envelope->deleted || envelope->track->deleted) {
        ++deletedEnvelopeUses_;
        return false;
    }
    return true;
}

// Comparing raw bytes is exact here, because the 16 bytes of a GUID contain no padding.
bool sameGuid(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

} // namespace tonvik::standin
