#pragma once

#include "candidates/CandidateTargetPlan.h"
#include "model/TargetIdentity.h"
#include "model/TargetKind.h"

namespace tonvik {

// One adjust target bound for preparation.
struct CandidatePreparationTargetBinding {
    CandidateTargetPlan plan;
    TargetIdentity target;
    AutomationTargetPolicy automationPolicy = AutomationTargetPolicy::excludeAutomated;
};

} // namespace tonvik
