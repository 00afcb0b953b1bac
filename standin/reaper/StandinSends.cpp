// Track sends (category 0) of the simulated host.

#include "standin/reaper/ReaperStandin.h"

#include <cstring>

namespace tonvik::standin {

namespace {

constexpr int kTrackSends = 0;

Send* liveSend(const StandinCall& call, MediaTrack* track, int category, int sendIndex) {
    if (call.failed() || !call.host().trackAlive(track) || category != kTrackSends ||
        sendIndex < 0 || static_cast<std::size_t>(sendIndex) >= track->sends.size()) {
        return nullptr;
    }
    return &track->sends[static_cast<std::size_t>(sendIndex)];
}

int getTrackNumSends(MediaTrack* track, int category) {
    StandinCall call("GetTrackNumSends");
    if (call.failed() || !call.host().trackAlive(track) || category != kTrackSends) {
        return 0;
    }
    return static_cast<int>(track->sends.size());
}

double getTrackSendInfoValue(MediaTrack* track, int category, int sendIndex, const char* key) {
    StandinCall call("GetTrackSendInfo_Value");
    Send* send = liveSend(call, track, category, sendIndex);
    if (send == nullptr || key == nullptr) {
        return 0.0;
    }
    const auto found = send->info.find(key);
    return found == send->info.end() ? 0.0 : found->second;
}

bool setTrackSendInfoValue(MediaTrack* track, int category, int sendIndex, const char* key,
                           double value) {
    StandinCall call("SetTrackSendInfo_Value");
    Send* send = liveSend(call, track, category, sendIndex);
    if (send == nullptr || key == nullptr || send->info.find(key) == send->info.end()) {
        return false;
    }
    send->info[key] = value;
    call.host().touch(track->project);
    return true;
}

void* getSetTrackSendInfo(MediaTrack* track, int category, int sendIndex, const char* key,
                          void* newValue) {
    StandinCall call("GetSetTrackSendInfo");
    Send* send = liveSend(call, track, category, sendIndex);
    // Only the destination is served, and only for reading.
    if (send == nullptr || key == nullptr || std::strcmp(key, "P_DESTTRACK") != 0 ||
        newValue != nullptr) {
        return nullptr;
    }
    return send->destination;
}

bool getTrackSendName(MediaTrack* track, int sendIndex, char* name, int nameSize) {
    StandinCall call("GetTrackSendName");
    Send* send = liveSend(call, track, kTrackSends, sendIndex);
    copyToBuffer(send == nullptr ? std::string() : send->name, name, nameSize);
    return send != nullptr;
}

} // namespace

void ReaperStandin::serveSends() {
    serve<reaperapi::GetTrackNumSends>(&getTrackNumSends);
    serve<reaperapi::GetTrackSendInfo_Value>(&getTrackSendInfoValue);
    serve<reaperapi::SetTrackSendInfo_Value>(&setTrackSendInfoValue);
    serve<reaperapi::GetSetTrackSendInfo>(&getSetTrackSendInfo);
    serve<reaperapi::GetTrackSendName>(&getTrackSendName);
}

int ReaperStandin::addSend(MediaTrack* source, MediaTrack* destination) {
    Send send;
    send.destination = destination;
    source->sends.push_back(std::move(send));
    touch(source->project);
    return static_cast<int>(source->sends.size()) - 1;
}

} // namespace tonvik::standin
