#pragma once

#include "model/CapturedTarget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tonvik {

// A branch on the way to a browser leaf. Kind 0 is a track; the browser model interprets no
// other kind.
struct ProjectTargetBrowserAncestor {
    std::string id;
    std::string label;
    std::int32_t kind = 0;

    bool operator==(const ProjectTargetBrowserAncestor&) const = default;
};

struct ProjectTargetBrowserLeaf {
    std::vector<ProjectTargetBrowserAncestor> ancestors; // outermost (the track) first
    CapturedTarget target;

    bool operator==(const ProjectTargetBrowserLeaf&) const = default;
};

// Every addressable target of a project, as the host enumerates it.
struct ProjectTargetBrowserTopology {
    std::vector<ProjectTargetBrowserLeaf> leaves;

    bool operator==(const ProjectTargetBrowserTopology&) const = default;
};

} // namespace tonvik
