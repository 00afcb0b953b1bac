#pragma once

// The tracks that held an audition role when the project's kept track layout was last walked
// for one, with the role each held. While that layout stands (no edit of anyone else, the
// same tracks) only the run's own writes or a change without an edit can move a role, and
// those move it on a track that holds or held one: the lookups read these tracks' roles
// alone, and walk every track again once one of them answers otherwise.

#include "reaper/ReaperExtensionApi.h"
#include "reaper/ReaperTrackLayout.h"

#include <string>
#include <vector>

namespace tonvik {

struct AuditionRoleHolder {
    MediaTrack* track = nullptr;
    std::string role; // empty for a track whose role was taken away
};

struct AuditionRoleWatch {
    TrackLayoutTracks layout; // the kept layout the holders were walked in
    std::vector<AuditionRoleHolder> holders;
};

} // namespace tonvik
