#pragma once

// A fake project of FX parameters for the preparation's tests: renders are made handle by handle,
// and each control is bound for a preparation with the search it is given, by default a range
// of 0.2 to 0.8 about its value.

#include "candidates/CandidatePreparationTargetBinding.h"
#include "candidates/CandidateTargetPlan.h"

#include "tests/support/FakeHostAdapter.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tonvik::fixture {

struct PreparationHost {
    fake::FakeHostAdapter host;
    std::vector<fake::FakeControl*> controls;

    PreparationHost() { host.renderEachHandle(); }

    ResolvedTargetValue resolve(fake::FakeControl& control, double value) {
        return *host.resolveTargetSearchValue(control.capture.identity, value);
    }

    CandidatePreparationTargetBinding bind(fake::FakeControl& control,
                                           std::optional<TargetSearchSetup> setup = {}) {
        CapturedTarget target = control.capture;
        target.searchSetup =
            setup ? *setup
                  : TargetSearchSetup{TargetSearchMode::continuous,
                                      ContinuousSearchSetup{resolve(control, 0.2),
                                                            resolve(control, 0.8),
                                                            resolve(control, *control.value)},
                                      std::nullopt};
        const std::optional<CandidateTargetPlan> plan = resolveCandidateTargetPlan(target, host);
        EXPECT_TRUE(plan) << target.stableId;
        return {plan.value_or(CandidateTargetPlan{}), target.identity,
                AutomationTargetPolicy::excludeAutomated};
    }
};

} // namespace tonvik::fixture
