/*
 * Checks how a captured target and its search setup become a candidate plan, with the active
 * mode's values resolved again by the host. Stored values are labelled "stale" and the fake host
 * answers "host", so each comparison shows which of the two the plan took. The later tests cover
 * when a plan is inactive, when there is none, and what happens if the project or its generation
 * changes between host calls.
 */
#include "candidates/CandidateTargetPlan.h"
#include "tests/support/CandidateFixtures.h"
#include "tests/support/FakeHostAdapter.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tonvik {
namespace {

// A stale stored value: the plan must take the host's resolution, not this.
ResolvedTargetValue stored(double value) {
    // The fake host answers 0.3 as 0.3, 0.3, no value, "host", 0.3, so both the 0.0 and the label
    // here make a stored value compare unequal to a resolved one.
    return {value, 0.0, std::nullopt, "stale", std::nullopt};
}

class ResolveCandidateTargetPlan : public ::testing::Test {
  protected:
    ResolveCandidateTargetPlan() {
        addCutoff();
        // A second project with the same control: only the guard tells the two apart.
        host.addProject(2, "Other");
        host.switchToProject(2);
        addCutoff();
        host.switchToProject(1);

        // Captured after the switch back, so the target belongs to project 1. It is a copy: tests
        // change the target and the host's control independently.
        target = host.control(stableTargetId(identity())).capture;
        target.automationPolicy = AutomationTargetPolicy::writeListenWindow;
        TargetSearchSetup setup;
        // Both modes are filled in but only one is active, which lets a test show that the other
        // is left untouched.
        setup.activeMode = TargetSearchMode::continuous;
        setup.continuous = ContinuousSearchSetup{stored(0.2), stored(0.8), stored(0.5)};
        setup.discrete = DiscreteSearchSetup{{DiscreteValuePill{"pill-1", stored(0.3), 1.0, false}},
                                             stored(0.3)};
        target.searchSetup = setup;
    }

    // Adds the control to whichever project is current. Its track, effect and parameter index must
    // agree with identity(), or the lookup by stable id would miss it.
    void addCutoff() {
        fake::FakeControl& cutoff = host.addFxParameter("T1", "F1", 3, "Cutoff", "EQ");
        cutoff.value = 0.5;
        cutoff.capabilities.distanceMaximum = 2.0;
        cutoff.label = [](double) { return std::string("host"); };
    }

    static TargetIdentity identity() {
        return fixture::fxIdentity(TargetKind::fxParameter, "T1", "F1", 0, 3);
    }

    fake::FakeHostAdapter host;
    CapturedTarget target;
};

TEST_F(ResolveCandidateTargetPlan, ReresolvesBeforeRangeAndCapabilities) {
    const std::optional<CandidateTargetPlan> plan = resolveCandidateTargetPlan(target, host);
    ASSERT_TRUE(plan);
    EXPECT_EQ(host.operationDepth, 0);
    EXPECT_EQ(plan->targetId, target.stableId);
    EXPECT_EQ(plan->before, (ResolvedTargetValue{0.5, 0.5, std::nullopt, "host", 0.5}));
    EXPECT_EQ(plan->capabilities.distanceMaximum, 2.0);
    EXPECT_TRUE(plan->active);
    const ContinuousSearchSetup& range = *plan->searchSetup.continuous;
    EXPECT_EQ(range.minimum, (ResolvedTargetValue{0.2, 0.2, std::nullopt, "host", 0.2}));
    EXPECT_EQ(range.maximum.label, "host");
    EXPECT_EQ(range.center.label, "host");
    // The inactive discrete part is kept as it was.
    EXPECT_EQ(plan->searchSetup.discrete->pills[0].value, stored(0.3));

    // The guarded operation has already closed, yet the plan's mapping still answers. 0.25 lies
    // within 0.2 to 0.8 and maps to itself.
    const std::optional<ResolvedTargetValue> mapped = plan->coordinateMapping(0.25);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->value, 0.25);
}

TEST_F(ResolveCandidateTargetPlan, ReresolvesTheActivePillsButNotTheCurrentValue) {
    target.searchSetup->activeMode = TargetSearchMode::discrete;
    // A plan needs a setup for its active mode only, so the missing continuous part must not make
    // it fail.
    target.searchSetup->continuous.reset();
    const std::optional<CandidateTargetPlan> plan = resolveCandidateTargetPlan(target, host);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->searchSetup.discrete->pills[0].value,
              (ResolvedTargetValue{0.3, 0.3, std::nullopt, "host", 0.3}));
    EXPECT_EQ(plan->searchSetup.discrete->current, stored(0.3));
}

TEST_F(ResolveCandidateTargetPlan, ActiveOnlyWhenParticipatingShownAndNotExcludedByAutomation) {
    // Automation matters only under excludeAutomated; the two other policies stay active on an
    // automated control. An inactive target still gets a plan, marked as such.
    const struct {
        bool participates;
        bool hidden;
        bool automated;
        AutomationTargetPolicy policy;
        bool active;
    } cases[] = {
        {true, false, false, AutomationTargetPolicy::excludeAutomated, true},
        {true, false, true, AutomationTargetPolicy::excludeAutomated, false},
        {true, false, true, AutomationTargetPolicy::writeListenWindow, true},
        {true, false, true, AutomationTargetPolicy::replaceAutomation, true},
        {false, false, false, AutomationTargetPolicy::writeListenWindow, false},
        {true, true, false, AutomationTargetPolicy::writeListenWindow, false},
    };
    for (const auto& c : cases) {
        // Set on the host's control and not on the captured target, so the plan has to read the
        // current automation state.
        host.control(target.stableId).automated = c.automated;
        target.participates = c.participates;
        target.hidden = c.hidden;
        target.automationPolicy = c.policy;
        const std::optional<CandidateTargetPlan> plan = resolveCandidateTargetPlan(target, host);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->active, c.active) << c.participates << c.hidden << c.automated;
    }
}

TEST_F(ResolveCandidateTargetPlan, EmptyWithoutSetupOrReadableValues) {
    CapturedTarget unset = target;
    unset.searchSetup.reset();
    EXPECT_FALSE(resolveCandidateTargetPlan(unset, host));

    host.control(target.stableId).value.reset();
    EXPECT_FALSE(resolveCandidateTargetPlan(target, host));
    // The value is put back so that the next refusal can come only from the failing resolution.
    host.control(target.stableId).value = 0.5;

    host.failing.insert("resolveTargetSearchValue");
    EXPECT_FALSE(resolveCandidateTargetPlan(target, host));
    host.failing.clear();

    // A discrete pill the host cannot place fails the plan.
    target.searchSetup->activeMode = TargetSearchMode::discrete;
    // The first pill still resolves, so the one that is not a number is enough to lose the whole
    // plan.
    target.searchSetup->discrete->pills.push_back(
        DiscreteValuePill{"pill-2", stored(std::nan("")), 1.0, false});
    EXPECT_FALSE(resolveCandidateTargetPlan(target, host));
    EXPECT_EQ(host.operationDepth, 0);
}

TEST_F(ResolveCandidateTargetPlan, EmptyWhenTheGroundMovesAfterAnyHostCall) {
    const std::size_t before = host.calls.size();
    ASSERT_TRUE(resolveCandidateTargetPlan(target, host));
    const std::size_t total = host.calls.size() - before;
    // Keeps the loops below from passing with hardly any calls to disturb.
    ASSERT_GT(total, 10u);
    for (std::size_t n = 1; n <= total; ++n) {
        // The host's call list keeps growing across runs, so each position is taken relative to
        // its current length.
        const std::size_t start = host.calls.size();
        host.raiseGenerationAfterCall(start + n);
        EXPECT_FALSE(resolveCandidateTargetPlan(target, host)) << "generation after call " << n;
        EXPECT_EQ(host.operationDepth, 0);
    }
    // A project switch after the last call is too late to be seen.
    for (std::size_t n = 1; n < total; ++n) {
        // The previous round left the host in project 2. The start is read after switching back,
        // so n counts only the calls of the run under test.
        host.switchToProject(1);
        const std::size_t start = host.calls.size();
        host.switchProjectAfterCall(start + n, 2);
        EXPECT_FALSE(resolveCandidateTargetPlan(target, host)) << "switch after call " << n;
    }
}

} // namespace
} // namespace tonvik
