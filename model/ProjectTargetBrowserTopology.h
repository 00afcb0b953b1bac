#pragma once

#include "model/CapturedTarget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tonvik {

// The kinds of branch a host files its leaves under. The browser model reads only `track`
// (its first fill expands the tracks); the others tell the branches apart for the host.
namespace browser_node {
inline constexpr std::int32_t track = 0;
inline constexpr std::int32_t trackControls = 1;
inline constexpr std::int32_t sends = 2;
inline constexpr std::int32_t send = 3;
inline constexpr std::int32_t fx = 4;
inline constexpr std::int32_t parameterGroup = 5;
} // namespace browser_node

// A branch on the way to a browser leaf, of a kind in `browser_node`.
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
