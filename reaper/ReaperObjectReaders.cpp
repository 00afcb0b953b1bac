/*
 * Wraps REAPER's C functions as small readers and writers that fetch the function they need, check
 * their arguments and turn the result into an owned string or a plain value. The simple ones call
 * once and leave it to the caller to know that the project still stands. Those that chain several
 * calls hold a NativeOperation and ask it again after REAPER was called, before a result is used
 * or returned. No state is kept between calls.
 */
#include "reaper/ReaperObjectReaders.h"

#include "reaper/NativeOperation.h"

#include <array>

namespace tonvik {

namespace {

constexpr std::size_t kNameBuffer = 256;

using NameBuffer = std::array<char, kNameBuffer>;

} // namespace

// The terminator is forced first, so a buffer filled without one is not read past its end. A text
// shorter than size - 1 bytes left room and is taken as whole: with 256 bytes, 254 pass at once
// and 255 are looked at for a cut character.
std::string nameBufferText(char* buffer, std::size_t size) {
    if (size == 0) {
        return {};
    }
    buffer[size - 1] = '\0';
    std::string text = buffer;
    if (text.size() + 1 < size) {
        return text;
    }
    // Steps back over UTF-8 continuation bytes (10xxxxxx), four at most, to bring lead - 1 to the
    // byte that starts the last character.
    std::size_t lead = text.size();
    while (lead > 0 && text.size() - lead < 4 &&
           (static_cast<unsigned char>(text[lead - 1]) & 0xC0u) == 0x80u) {
        --lead;
    }
    // Only continuation bytes, or an empty text from a one-byte buffer: lead - 1 would wrap
    // around.
    if (lead == 0) {
        return text;
    }
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    // The start byte tells how many bytes its character needs. A 255-byte text ending in E2 82 has
    // its start at 253, needs 3 bytes and holds 2, so it is cut to 253; one ending in E2 82 AC
    // holds all 3 and stays.
    const std::size_t length = first >= 0xF0u ? 4 : first >= 0xE0u ? 3 : first >= 0xC0u ? 2 : 1;
    if (text.size() - (lead - 1) < length) {
        text.resize(lead - 1);
    }
    return text;
}

std::string guidToString(const reaper_plugin_info_t& api, const GUID* guid) {
    const auto toString = reaperapi::fetch<reaperapi::guidToString>(api);
    if (guid == nullptr || toString == nullptr) {
        return {};
    }
    // REAPER's function is told no size, so the array itself must have room for the text; a braced
    // GUID takes 38 characters and the terminator.
    std::array<char, 64> text{};
    toString(guid, text.data());
    text.back() = '\0';
    return text.data();
}

std::string readTrackName(const reaper_plugin_info_t& api, MediaTrack* track) {
    const auto getName = reaperapi::fetch<reaperapi::GetTrackName>(api);
    NameBuffer name{};
    if (track == nullptr || getName == nullptr ||
        !getName(track, name.data(), static_cast<int>(name.size()))) {
        return {};
    }
    return nameBufferText(name.data(), name.size());
}

std::string readFxName(const reaper_plugin_info_t& api, MediaTrack* track, int fx) {
    const auto getName = reaperapi::fetch<reaperapi::TrackFX_GetFXName>(api);
    NameBuffer name{};
    if (track == nullptr || getName == nullptr ||
        !getName(track, fx, name.data(), static_cast<int>(name.size()))) {
        return {};
    }
    return nameBufferText(name.data(), name.size());
}

std::string readParamName(const reaper_plugin_info_t& api, MediaTrack* track, int fx,
                          int parameter) {
    const auto getName = reaperapi::fetch<reaperapi::TrackFX_GetParamName>(api);
    NameBuffer name{};
    if (track == nullptr || getName == nullptr ||
        !getName(track, fx, parameter, name.data(), static_cast<int>(name.size()))) {
        return {};
    }
    return nameBufferText(name.data(), name.size());
}

// A 0.0 can also be the real value, so a caller that must tell the two apart checks the track
// beforehand.
double readTrackInfoValue(const reaper_plugin_info_t& api, MediaTrack* track, const char* key) {
    const auto get = reaperapi::fetch<reaperapi::GetMediaTrackInfo_Value>(api);
    return track == nullptr || get == nullptr ? 0.0 : get(track, key);
}

bool writeTrackInfoValue(const reaper_plugin_info_t& api, MediaTrack* track, const char* key,
                         double value) {
    const auto set = reaperapi::fetch<reaperapi::SetMediaTrackInfo_Value>(api);
    return track != nullptr && set != nullptr && set(track, key, value);
}

// The slot counts within the track send category, so 0 is the first track send however many
// hardware outputs the track has.
double readSendInfoValue(const reaper_plugin_info_t& api, MediaTrack* track, int send,
                         const char* key) {
    const auto get = reaperapi::fetch<reaperapi::GetTrackSendInfo_Value>(api);
    return track == nullptr || send < 0 || get == nullptr
               ? 0.0
               : get(track, reaperapi::kTrackSends, send, key);
}

bool writeSendInfoValue(const reaper_plugin_info_t& api, MediaTrack* track, int send,
                        const char* key, double value) {
    const auto set = reaperapi::fetch<reaperapi::SetTrackSendInfo_Value>(api);
    return track != nullptr && send >= 0 && set != nullptr &&
           set(track, reaperapi::kTrackSends, send, key, value);
}

MediaTrack* readSendDestinationTrack(const reaper_plugin_info_t& api, MediaTrack* track, int send) {
    const auto getSet = reaperapi::fetch<reaperapi::GetSetTrackSendInfo>(api);
    if (track == nullptr || send < 0 || getSet == nullptr) {
        return nullptr;
    }
    // A null new value makes REAPER's get-and-set function read only.
    return static_cast<MediaTrack*>(
        getSet(track, reaperapi::kTrackSends, send, "P_DESTTRACK", nullptr));
}

int readProjectChangeCount(const NativeOperation& operation) {
    const auto changeCount =
        reaperapi::fetch<reaperapi::GetProjectStateChangeCount>(operation.api());
    if (changeCount == nullptr) {
        return 0;
    }
    const int count = changeCount(operation.project());
    // A count other than 0 is answered without asking the guard, so the caller still has to check
    // its operation before relying on it.
    return count != 0 || !operation.current() ? count : changeCount(operation.project());
}

bool trackInProject(const NativeOperation& operation, MediaTrack* track) {
    const auto validate = reaperapi::fetch<reaperapi::ValidatePtr2>(operation.api());
    if (track == nullptr || !operation.current()) {
        return false;
    }
    // The guard is asked before, so that the project is fit to be passed, and after, so that the
    // answer still belongs to it.
    const bool listed = validate == nullptr || validate(operation.project(), track, "MediaTrack*");
    return listed && operation.current();
}

std::string readTrackGuid(const reaper_plugin_info_t& api, MediaTrack* track,
                          HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    const auto getGuid = reaperapi::fetch<reaperapi::GetTrackGUID>(api);
    if (track == nullptr || getGuid == nullptr || !operation.current()) {
        return {};
    }
    const GUID* guid = getGuid(track);
    // The pointer is REAPER's own memory, so the guard comes before anything reads through it, and
    // the text is copied out right after.
    if (!operation.current() || guid == nullptr) {
        return {};
    }
    std::string text = guidToString(api, guid);
    if (!operation.current()) {
        return {};
    }
    return text;
}

// The track is not compared with the master here: allowMaster must carry that knowledge, or an
// ordinary track with an unreadable GUID would be called "MASTER".
std::string trackGuidOrMasterFallback(const reaper_plugin_info_t& api, MediaTrack* track,
                                      bool allowMaster, HostAdapter* adapter) {
    std::string guid = readTrackGuid(api, track, adapter);
    if (guid.empty() && allowMaster) {
        return kMasterTrackKey;
    }
    return guid;
}

std::string sendDestinationTrackGuid(const reaper_plugin_info_t& api, MediaTrack* track, int send,
                                     HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    const auto getMaster = reaperapi::fetch<reaperapi::GetMasterTrack>(api);
    MediaTrack* destination = readSendDestinationTrack(api, track, send);
    if (!operation.current() || destination == nullptr || getMaster == nullptr) {
        return {};
    }
    MediaTrack* master = getMaster(operation.project());
    if (!operation.current()) {
        return {};
    }
    // The inner read guards only its own span, so this operation, begun before the destination was
    // read, is asked again afterwards.
    std::string guid = readTrackGuid(api, destination, adapter);
    if (!operation.current()) {
        return {};
    }
    if (guid.empty() && destination == master) {
        return kMasterTrackKey;
    }
    return guid;
}

std::string sendDisplayName(const reaper_plugin_info_t& api, MediaTrack* track, int send,
                            HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    MediaTrack* destination = readSendDestinationTrack(api, track, send);
    if (!operation.current()) {
        return {};
    }
    std::string name = readTrackName(api, destination);
    if (!operation.current()) {
        return {};
    }
    if (!name.empty()) {
        return name;
    }
    // Reached when the destination is null or gave no name. The readers above check the track and
    // slot themselves; the direct calls below need the check here.
    const auto numSends = reaperapi::fetch<reaperapi::GetTrackNumSends>(api);
    const auto getSendName = reaperapi::fetch<reaperapi::GetTrackSendName>(api);
    if (track == nullptr || send < 0 || numSends == nullptr || getSendName == nullptr) {
        return {};
    }
    // REAPER numbers the hardware outputs first here, then the sends.
    const int outputs = numSends(track, reaperapi::kHardwareOutputs);
    if (!operation.current()) {
        return {};
    }
    // With 2 hardware outputs, send 1 is asked for as number 3; without the offset the name of an
    // output would come back.
    NameBuffer sendName{};
    if (!getSendName(track, outputs + send, sendName.data(), static_cast<int>(sendName.size())) ||
        !operation.current()) {
        return {};
    }
    return nameBufferText(sendName.data(), sendName.size());
}

} // namespace tonvik
