#pragma once

namespace tonvik {

// Why the audition commands discarded a comparison; the run status keeps showing it.
inline constexpr const char* kAuditionMediaFailed = "Audition media failed; comparison discarded.";
inline constexpr const char* kAuditionOutputFailed =
    "Audition output failed; comparison discarded.";
inline constexpr const char* kAuditionProjectChanged = "Project changed; comparison discarded.";

// The decision on screen has no blind pair to go back to: it waits for the user's action.
inline constexpr const char* kExplicitDecisionRequired =
    "Baseline Match requires the explicit decision action.";

// While a match fade runs, the next match is on its way.
inline constexpr const char* kNextMatch = "Next match...";

} // namespace tonvik
