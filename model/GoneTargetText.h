#pragma once

// What the user reads when a value held to be given back is let go because its target's track
// or plug-in is gone from the project: the target by the name the user knows, and what was
// lost with it.

#include <string>

namespace tonvik {

inline std::string goneTargetText(const std::string& name, const char* unnamed, const char* lost) {
    return "The target " + (name.empty() ? std::string(unnamed) : "\"" + name + "\"") +
           " is gone from the project; " + lost;
}

} // namespace tonvik
