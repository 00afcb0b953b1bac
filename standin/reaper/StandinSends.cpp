// Track sends of the simulated host, in REAPER's three categories: receives (below 0), sends
// (0) and hardware outputs (above 0).

#include "standin/reaper/StandinEnvelopes.h"

#include <cstring>

namespace tonvik::standin {

namespace {

// Answers the track-send calls on the vectors of Send that each track holds. liveSend turns a
// track, category and index into a SendRef that points straight into the vector of the track
// owning the send. Receives have no storage of their own: they are found by scanning the project's
// tracks, so changing a receive changes the source track's send. A SendRef holds only until that
// vector grows or shrinks. Calls that change something also touch the project, which moves its
// change count.
struct SendRef {
    Send* send = nullptr;
    MediaTrack* source = nullptr;
};

// The receives of a track are the sends to it, in the order of their source tracks.
std::vector<SendRef> receivesOf(MediaTrack* track) {
    std::vector<SendRef> receives;
    for (MediaTrack* source : track->project->tracks) {
        for (Send& send : source->sends) {
            if (send.destination == track) {
                // Two sends from one source make two receives, in the order of that source's
                // sends.
                receives.push_back({&send, source});
            }
        }
    }
    return receives;
}

// The one place where a caller's track and index are checked. A failed call, a track that is not
// alive, a negative index or one past the end all give an empty SendRef, so callers need to test
// only send.
SendRef liveSend(const StandinCall& call, MediaTrack* track, int category, int sendIndex) {
    if (call.failed() || !call.host().trackAlive(track) || sendIndex < 0) {
        return {};
    }
    const auto index = static_cast<std::size_t>(sendIndex);
    if (category < reaperapi::kTrackSends) {
        const std::vector<SendRef> receives = receivesOf(track);
        return index < receives.size() ? receives[index] : SendRef{};
    }
    std::vector<Send>& sends =
        category == reaperapi::kTrackSends ? track->sends : track->hardwareOutputs;
    return index < sends.size() ? SendRef{&sends[index], track} : SendRef{};
}

int getTrackNumSends(MediaTrack* track, int category) {
    StandinCall call("GetTrackNumSends");
    if (call.failed() || !call.host().trackAlive(track)) {
        return 0;
    }
    if (category < reaperapi::kTrackSends) {
        return static_cast<int>(receivesOf(track).size());
    }
    return static_cast<int>(category == reaperapi::kTrackSends ? track->sends.size()
                                                               : track->hardwareOutputs.size());
}

double getTrackSendInfoValue(MediaTrack* track, int category, int sendIndex, const char* key) {
    StandinCall call("GetTrackSendInfo_Value");
    const SendRef found = liveSend(call, track, category, sendIndex);
    if (found.send == nullptr || key == nullptr) {
        return 0.0;
    }
    const auto value = found.send->info.find(key);
    // An unknown key and a stored 0 give the same answer.
    return value == found.send->info.end() ? 0.0 : value->second;
}

bool setTrackSendInfoValue(MediaTrack* track, int category, int sendIndex, const char* key,
                           double value) {
    StandinCall call("SetTrackSendInfo_Value");
    const SendRef found = liveSend(call, track, category, sendIndex);
    // The key must already exist; without this test the assignment through [] below would add it.
    if (found.send == nullptr || key == nullptr ||
        found.send->info.find(key) == found.send->info.end()) {
        return false;
    }
    found.send->info[key] = coercedInfoValue(key, value);
    // For a receive this is also the source's project, since receives are gathered only from the
    // track's own project.
    call.host().touch(track->project);
    return true;
}

void* getSetTrackSendInfo(MediaTrack* track, int category, int sendIndex, const char* key,
                          void* newValue) {
    StandinCall call("GetSetTrackSendInfo");
    const SendRef found = liveSend(call, track, category, sendIndex);
    // Only the two ends and the envelopes of track sends are served, and only for reading; a
    // hardware output has no destination track.
    if (found.send == nullptr || key == nullptr || newValue != nullptr) {
        return nullptr;
    }
    const std::string_view name = key;
    // The text after the six characters of "P_ENV:" names the envelope, and sendIndex tells which
    // send it belongs to. Receives and hardware outputs answer null.
    if (name.starts_with("P_ENV:")) {
        return category == reaperapi::kTrackSends ? envelopeByName(track, name.substr(6), sendIndex)
                                                  : nullptr;
    }
    if (std::strcmp(key, "P_DESTTRACK") == 0) {
        return found.send->destination;
    }
    if (std::strcmp(key, "P_SRCTRACK") == 0) {
        // For a receive the source is the track that owns the send, not the one that was asked
        // about.
        return category == reaperapi::kTrackSends ? track : found.source;
    }
    return nullptr;
}

// Hardware outputs first, then the sends, as REAPER counts them here.
bool getTrackSendName(MediaTrack* track, int sendIndex, char* name, int nameSize) {
    StandinCall call("GetTrackSendName");
    if (call.failed() || !call.host().trackAlive(track)) {
        // The name is emptied on failure too, so the caller does not read old text from its
        // buffer.
        copyToBuffer({}, name, nameSize);
        return false;
    }
    const int outputs = static_cast<int>(track->hardwareOutputs.size());
    // One index runs over both kinds: with two hardware outputs, index 1 is the second output and
    // index 3 is send 1. A negative index takes the first branch, where liveSend turns it away.
    const SendRef found = sendIndex < outputs ? liveSend(call, track, 1, sendIndex)
                                              : liveSend(call, track, 0, sendIndex - outputs);
    copyToBuffer(found.send == nullptr ? std::string() : found.send->name, name, nameSize);
    return found.send != nullptr;
}

// With no destination a hardware output; the index among its kind, negative on failure.
int createTrackSend(MediaTrack* track, MediaTrack* destination) {
    StandinCall call("CreateTrackSend");
    if (call.failed() || !call.host().trackAlive(track)) {
        return -1;
    }
    if (destination == nullptr) {
        track->hardwareOutputs.push_back(newHardwareOutput({}));
        call.host().touch(track->project);
        return static_cast<int>(track->hardwareOutputs.size()) - 1;
    }
    // Both ends must be alive and in the same project, and a track cannot send to itself.
    if (!call.host().trackAlive(destination) || destination->project != track->project ||
        destination == track) {
        return -1;
    }
    return call.host().addSend(track, destination);
}

// A removed send takes its envelopes with it; the later sends' envelopes move down by one.
void forgetSendEnvelopes(ReaperStandin& host, MediaTrack* owner, int removed) {
    // A copy is walked, so the loop does not depend on what deleteEnvelope does to the track's own
    // list.
    const std::vector<TrackEnvelope*> envelopes = owner->envelopes;
    for (TrackEnvelope* envelope : envelopes) {
        // After removing send 1, its envelopes are deleted and those of send 2 now belong to send
        // 1. Envelopes with a lower number, such as those of send 0, stay as they are.
        if (envelope->send == removed) {
            host.deleteEnvelope(envelope);
        } else if (envelope->send > removed) {
            --envelope->send;
        }
    }
}

bool removeTrackSend(MediaTrack* track, int category, int sendIndex) {
    StandinCall call("RemoveTrackSend");
    const SendRef found = liveSend(call, track, category, sendIndex);
    if (found.send == nullptr) {
        return false;
    }
    // A receive is removed from its source track's sends, so from here on the owner counts, not
    // the track that was passed in.
    MediaTrack* owner = found.source;
    std::vector<Send>& sends =
        category <= reaperapi::kTrackSends ? owner->sends : owner->hardwareOutputs;
    // sendIndex cannot be used for a receive: receive 0 of a track may be send 2 of its source.
    // The position comes from the pointer and has to be worked out before the erase.
    const auto index = static_cast<int>(found.send - sends.data());
    sends.erase(sends.begin() + index);
    // Only track sends have their envelopes renumbered; removing a hardware output must not shift
    // them, as its index counts in another list.
    if (category <= reaperapi::kTrackSends) {
        forgetSendEnvelopes(call.host(), owner, index);
    }
    call.host().touch(track->project);
    return true;
}

} // namespace

// The keys set here are the whole set a hardware output offers, because SetTrackSendInfo_Value
// refuses a key that is not present.
Send newHardwareOutput(std::string name) {
    Send output;
    output.name = std::move(name);
    output.info = {{"B_MUTE", 0.0},     {"B_PHASE", 0.0},     {"B_MONO", 0.0},
                   {"D_VOL", 1.0},      {"D_PAN", 0.0},       {"D_PANLAW", -1.0},
                   {"I_SENDMODE", 0.0}, {"I_AUTOMODE", -1.0}, {"I_SRCCHAN", 0.0},
                   {"I_DSTCHAN", 0.0},  {"I_SLOT_HINT", 0.0}, {"I_MIDIFLAGS", 0.0}};
    return output;
}

void ReaperStandin::serveSends() {
    serve<reaperapi::GetTrackNumSends>(&getTrackNumSends);
    serve<reaperapi::GetTrackSendInfo_Value>(&getTrackSendInfoValue);
    serve<reaperapi::SetTrackSendInfo_Value>(&setTrackSendInfoValue);
    serve<reaperapi::GetSetTrackSendInfo>(&getSetTrackSendInfo);
    serve<reaperapi::GetTrackSendName>(&getTrackSendName);
    serve<reaperapi::CreateTrackSend>(&createTrackSend);
    serve<reaperapi::RemoveTrackSend>(&removeTrackSend);
}

// Checks neither track; createTrackSend does that before calling it. Direct callers must pass two
// tracks of the same project. The result is the new send's index among the source's sends.
int ReaperStandin::addSend(MediaTrack* source, MediaTrack* destination) {
    Send send;
    send.destination = destination;
    source->sends.push_back(std::move(send));
    touch(source->project);
    return static_cast<int>(source->sends.size()) - 1;
}

// Unlike CreateTrackSend, which leaves a new output's name empty, this lets the caller name it.
// The result counts among hardware outputs only.
int ReaperStandin::addHardwareOutput(MediaTrack* track, std::string name) {
    track->hardwareOutputs.push_back(newHardwareOutput(std::move(name)));
    touch(track->project);
    return static_cast<int>(track->hardwareOutputs.size()) - 1;
}

} // namespace tonvik::standin
