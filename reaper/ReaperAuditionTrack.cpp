#include "reaper/ReaperAuditionTrack.h"

#include <cstring>
#include <vector>

namespace tonvik {

bool isAuditionTrack(const reaper_plugin_info_t& api, MediaTrack* track) {
    const auto getSet = reaperapi::fetch<reaperapi::GetSetMediaTrackInfo_String>(api);
    if (getSet == nullptr || track == nullptr) {
        return false;
    }
    // REAPER takes no size for string reads; the buffer is kept large.
    std::vector<char> role(4096, '\0');
    if (!getSet(track, kAuditionRoleKey, role.data(), false)) {
        return false;
    }
    role.back() = '\0';
    return std::strcmp(role.data(), "A") == 0 || std::strcmp(role.data(), "B") == 0;
}

} // namespace tonvik
