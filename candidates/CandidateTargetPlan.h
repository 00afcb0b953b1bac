#pragma once

#include "model/CapturedTarget.h"
#include "model/ResolvedTargetValue.h"
#include "model/TargetSearchSetup.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

class HostAdapter;

// How one adjust target takes part in a preparation.
struct CandidateTargetPlan {
    std::string targetId;
    TargetSearchSetup searchSetup; // range ends, center and pill values re-resolved on the host
    TargetSearchCapabilities capabilities;
    ResolvedTargetValue before; // the value when the plan was made; carries a distance coordinate
    bool active = false;        // whether the target varies in this preparation
    // Maps a search coordinate to a host value. Holds a reference to the adapter that made the
    // plan, so it is valid only while that adapter lives.
    std::function<std::optional<ResolvedTargetValue>(double)> coordinateMapping;
};

// True when the plan searches its discrete pills (the discrete setup is the active mode).
bool candidatePlanIsDiscrete(const CandidateTargetPlan& plan);

// Whether a plan can take more than one value: two or more positive pills, or a range whose
// ends differ.
bool candidatePlanCanVary(const CandidateTargetPlan& plan);

// Re-resolves the target's Before value, search setup and capabilities on the host. Empty on
// any failure, including a project or generation change seen after any host call.
std::optional<CandidateTargetPlan> resolveCandidateTargetPlan(const CapturedTarget& target,
                                                              HostAdapter& adapter);

// For each plan, the index of the first plan of its target: where a record built in plan order
// holds the value a lookup of that target finds first. The hint for findCandidateTargetValue.
std::vector<std::size_t> candidatePlanValueSlots(const std::vector<CandidateTargetPlan>& plans);

} // namespace tonvik
