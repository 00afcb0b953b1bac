#pragma once

#include "model/TargetIdentity.h"
#include "model/TargetKind.h"

#include <vector>

namespace tonvik {

// One value to write to the host for a candidate.
struct LiveCandidateValue {
    TargetIdentity target;
    double value = 0.0; // host value, as setTargetValue takes it
    AutomationTargetPolicy automationPolicy = AutomationTargetPolicy::excludeAutomated;

    bool operator==(const LiveCandidateValue&) const = default;
};

// A target's value before a candidate is first written into it, and how the candidate writes it.
struct CandidateValueRollback {
    TargetIdentity target;
    double value = 0.0; // host value before the write
    AutomationTargetPolicy automationPolicy = AutomationTargetPolicy::excludeAutomated;
};

// One list of values per candidate, in candidate order.
using LiveCandidateValueLists = std::vector<std::vector<LiveCandidateValue>>;

} // namespace tonvik
