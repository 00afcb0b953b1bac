/*
 * Runs target discovery and setup resolution against a scripted fake host, checking both the
 * resulting setup and what was written to the host on the way. A test adds a control to a
 * FakeHostAdapter, adjusts it through the returned reference, copies its capture into a
 * CapturedTarget and passes target and host to the function under test. The reference stays live,
 * so a test can move the control or refuse writes between calls. Hooks tied to a call count inject
 * failures partway through a sequence.
 */
#include "model/TargetDiscovery.h"

#include "model/TargetSearchSetup.h"

#include "tests/support/FakeHostAdapter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fake::FakeControl;
using fake::FakeHostAdapter;

// Converts decibels to the linear factor a volume control holds: 0 dB gives 1.0 and -2 dB about
// 0.794. Silence has no finite decibel value, so the silent row passes 0.0 itself.
double amplitude(double decibels) {
    return std::pow(10.0, decibels / 20.0);
}

// A volume carries two ranges: host values from 0.0 to 4.0 and distance coordinates in decibels
// from -150 to 6. An amplitude of 4.0 is about 12 dB, so near the top the decibel bound is the one
// that limits a range.
void makeVolume(FakeControl& control, double value) {
    control.decibelScale = true;
    control.capabilities = {true, 0.0, 4.0, -150.0, 6.0};
    control.value = value;
}

// Needs a setup whose discrete part is present, since the optional is dereferenced without a
// check. The values keep pill order, so comparing vectors checks count and order as well as the
// numbers.
std::vector<double> pillValues(const TargetSearchSetup& setup) {
    std::vector<double> values;
    for (const DiscreteValuePill& pill : setup.discrete->pills) {
        values.push_back(pill.value.value);
    }
    return values;
}

TEST(InitializeDiscoveredTarget, GivesEachKindItsDefaultSetup) {
    struct Case {
        const char* name;
        // Each row configures its own control and hands back a reference into the host. The
        // lambdas need their explicit FakeControl& return type, as a deduced one would drop the
        // reference and yield a copy.
        std::function<FakeControl&(FakeHostAdapter&)> scene;
        TargetSearchMode mode;
        // Continuous: the ends on the distance scale (volumes) or as host values; discrete:
        // the pill values.
        std::vector<double> expected;
        bool onDistanceScale = false;
    };
    const Case cases[] = {
        {"silent track volume",
         [](FakeHostAdapter& host) -> FakeControl& {
             // Zero amplitude still gets a range: -64 to -56 is 4 dB either side of -60.
             FakeControl& c = host.addTrackControl(TargetKind::trackVolume, "T", "Track");
             makeVolume(c, 0.0);
             return c;
         },
         TargetSearchMode::continuous,
         {-64.0, -56.0},
         true},
        {"track volume at -2 dB",
         [](FakeHostAdapter& host) -> FakeControl& {
             FakeControl& c = host.addTrackControl(TargetKind::trackVolume, "T", "Track");
             makeVolume(c, amplitude(-2.0));
             return c;
         },
         TargetSearchMode::continuous,
         {-6.0, 2.0},
         true},
        {"send volume at +4 dB, clamped to the +6 dB bound",
         [](FakeHostAdapter& host) -> FakeControl& {
             // The range reaches 4 dB to each side of the current value. Here 4 - 4 = 0 is kept,
             // while 4 + 4 = 8 lies past the upper distance bound and is cut to 6.
             FakeControl& c = host.addSendControl(TargetKind::sendVolume, "T", "D");
             makeVolume(c, amplitude(4.0));
             return c;
         },
         TargetSearchMode::continuous,
         {0.0, 6.0},
         true},
        {"track pan takes the whole legal range",
         [](FakeHostAdapter& host) -> FakeControl& {
             FakeControl& c = host.addTrackControl(TargetKind::trackPan, "T", "Track");
             c.capabilities = {true, -1.0, 1.0, -1.0, 1.0};
             c.value = 0.25;
             return c;
         },
         TargetSearchMode::continuous,
         {-1.0, 1.0}},
        {"phase invert is always discrete, one pill per reliable value",
         [](FakeHostAdapter& host) -> FakeControl& {
             FakeControl& c = host.addSendControl(TargetKind::sendPhaseInvert, "T", "D");
             c.steps = {0.0, 1.0};
             c.value = 1.0;
             return c;
         },
         TargetSearchMode::discrete,
         {0.0, 1.0}},
        {"FX parameter at 0.05 probes 0 and 0.17",
         [](FakeHostAdapter& host) -> FakeControl& {
             // The probes aim 0.12 to each side. The lower one would be 0.05 - 0.12 = -0.07 and
             // stops at 0; the upper one is 0.17.
             FakeControl& c = host.addFxParameter("T", "F", 3, "Cutoff", "EQ");
             c.value = 0.05;
             return c;
         },
         TargetSearchMode::continuous,
         {0.0, 0.05 + 0.12}},
        {"two-state FX parameter reads back equal ends and becomes discrete",
         [](FakeHostAdapter& host) -> FakeControl& {
             // The fake host snaps a write to the nearest step, so probes at 0 and 0.12 both read
             // back 0. Equal ends give no range, and the listed steps become pills instead.
             FakeControl& c = host.addFxParameter("T", "F", 3, "Mode", "EQ");
             c.steps = {0.0, 1.0};
             c.value = 0.0;
             return c;
         },
         TargetSearchMode::discrete,
         {0.0, 1.0}},
        {"FX parameter that is not continuous-capable and lists no values gets one pill",
         [](FakeHostAdapter& host) -> FakeControl& {
             FakeControl& c = host.addFxParameter("T", "F", 4, "Slope", "EQ");
             c.capabilities.continuousCapable = false;
             c.value = 0.7;
             return c;
         },
         TargetSearchMode::discrete,
         {0.7}},
    };
    for (const Case& c : cases) {
        FakeHostAdapter host;
        FakeControl& control = c.scene(host);
        CapturedTarget target = control.capture;
        TargetProbeReport report;
        // ASSERT is used where later lines dereference the result; a failure ends the whole test,
        // so the remaining rows are not run.
        ASSERT_TRUE(initializeDiscoveredTarget(target, host, &report)) << c.name;
        ASSERT_TRUE(target.searchSetup) << c.name;
        const TargetSearchSetup& setup = *target.searchSetup;
        EXPECT_EQ(setup.activeMode, c.mode) << c.name;
        if (c.mode == TargetSearchMode::continuous) {
            ASSERT_TRUE(setup.continuous && !setup.discrete) << c.name;
            const ContinuousSearchSetup& range = *setup.continuous;
            if (c.onDistanceScale) {
                EXPECT_NEAR(*range.minimum.distanceCoordinate, c.expected[0], 1e-9) << c.name;
                EXPECT_NEAR(*range.maximum.distanceCoordinate, c.expected[1], 1e-9) << c.name;
            } else {
                EXPECT_DOUBLE_EQ(range.minimum.value, c.expected[0]) << c.name;
                EXPECT_DOUBLE_EQ(range.maximum.value, c.expected[1]) << c.name;
            }
            EXPECT_EQ(range.center.value, *control.value) << c.name;
        } else {
            ASSERT_TRUE(setup.discrete && !setup.continuous) << c.name;
            EXPECT_EQ(pillValues(setup), c.expected) << c.name;
            for (const DiscreteValuePill& pill : setup.discrete->pills) {
                EXPECT_EQ(pill.weight, 1.0) << c.name;
            }
            EXPECT_EQ(setup.discrete->current.value, *control.value) << c.name;
        }
        // Only continuous-capable FX controls are probed, and a probe puts the control back.
        EXPECT_EQ(report.hostWritten, target.identity.kind == TargetKind::fxParameter &&
                                          control.capabilities.continuousCapable)
            << c.name;
        EXPECT_EQ(control.value, target.searchSetup->activeMode == TargetSearchMode::continuous
                                     ? target.searchSetup->continuous->center.value
                                     : target.searchSetup->discrete->current.value)
            << c.name;
        EXPECT_FALSE(report.restoreFailed) << c.name;
        EXPECT_EQ(host.writes.empty(), !report.hostWritten) << c.name;
    }
}

TEST(InitializeDiscoveredTarget, ProbesBothEndsAndPutsTheControlBack) {
    FakeHostAdapter host;
    FakeControl& control = host.addFxParameter("T", "F", 3, "Cutoff", "EQ");
    control.value = 0.05;
    CapturedTarget target = control.capture;
    ASSERT_TRUE(initializeDiscoveredTarget(target, host));
    // Three writes in fixed order: lower probe, upper probe, then the original value. The size is
    // asserted first because the lines below index into the list.
    ASSERT_EQ(host.writes.size(), 3u);
    EXPECT_EQ(host.writes[0].value, 0.0);
    EXPECT_DOUBLE_EQ(host.writes[1].value, 0.17);
    EXPECT_EQ(host.writes[2].value, 0.05);
    EXPECT_EQ(control.value, 0.05);
}

// Counts on four setTargetValue calls per round: two probes, the refused restore and one retry.
// The retry decides the result, since a control left at a probe value must be reported.
TEST(InitializeDiscoveredTarget, RetriesAFailedRestoreOnceThenReportsIt) {
    for (const bool secondRestoreWorks : {true, false}) {
        FakeHostAdapter host;
        FakeControl& control = host.addFxParameter("T", "F", 3, "Cutoff", "EQ");
        control.value = 0.5;
        // The two probe writes land; the first restore is refused.
        host.afterNamedCall("setTargetValue", 2, [&] { control.writable = false; });
        // The hook runs after the call it is tied to, so call 3 is still refused and call 4 finds
        // the control writable. Without the hook both restores fail, and the control stays at the
        // upper probe, 0.5 + 0.12 = 0.62.
        if (secondRestoreWorks) {
            host.afterNamedCall("setTargetValue", 3, [&] { control.writable = true; });
        }
        CapturedTarget target = control.capture;
        // An empty setup is stored first, so that a setup left alone can be told from one that was
        // cleared.
        const TargetSearchSetup before = *(target.searchSetup = TargetSearchSetup{});
        TargetProbeReport report;
        const bool initialized = initializeDiscoveredTarget(target, host, &report);
        EXPECT_EQ(initialized, secondRestoreWorks);
        EXPECT_EQ(report.restoreFailed, !secondRestoreWorks);
        EXPECT_TRUE(report.hostWritten);
        EXPECT_EQ(host.callCount("setTargetValue"), 4u);
        if (secondRestoreWorks) {
            EXPECT_EQ(control.value, 0.5);
        } else {
            EXPECT_EQ(target.searchSetup, before) << "no range, so the setup stays";
            EXPECT_NE(control.value, 0.5) << "the host kept the probe value";
        }
    }
}

TEST(InitializeDiscoveredTarget, ExcludesAnAutomatedWetControlWhoseAutomationCannotBeWritten) {
    FakeHostAdapter host;
    FakeControl& wet = host.addFxWet("T", "F", "Reverb");
    wet.automated = true;
    wet.automationWriteCapability = 2;
    wet.value = 0.3;
    CapturedTarget target = wet.capture;
    // The target starts with a different policy, so the final check passes only if the call
    // changed it. Initialization still returns true: being excluded is not a failure.
    target.automationPolicy = AutomationTargetPolicy::replaceAutomation;
    EXPECT_TRUE(initializeDiscoveredTarget(target, host));
    EXPECT_EQ(target.automationPolicy, AutomationTargetPolicy::excludeAutomated);
}

TEST(InitializeDiscoveredTarget, AnUnreadableControlGetsNothing) {
    FakeHostAdapter host;
    FakeControl& control = host.addFxParameter("T", "F", 3, "Cutoff", "EQ");
    control.value.reset();
    CapturedTarget target = control.capture;
    // Both flags start out true to show that the call resets the report even when it gives up
    // early.
    TargetProbeReport report{true, true};
    EXPECT_FALSE(initializeDiscoveredTarget(target, host, &report));
    EXPECT_FALSE(target.searchSetup);
    EXPECT_FALSE(report.hostWritten || report.restoreFailed);
    EXPECT_TRUE(host.writes.empty());
}

TEST(ResolveTargetSearchSetup, ReResolvesEveryValueAndFollowsTheLiveControl) {
    FakeHostAdapter host;
    FakeControl& control = host.addFxParameter("T", "F", 3, "Cutoff", "EQ");
    control.value = 0.4;
    control.label = [](double v) { return "at " + std::to_string(static_cast<int>(v * 100)); };
    CapturedTarget target = control.capture;

    // No setup: fixed at the current value.
    ASSERT_TRUE(resolveTargetSearchSetup(target, host));
    ASSERT_TRUE(target.searchSetup && target.searchSetup->continuous);
    EXPECT_EQ(target.searchSetup->continuous->minimum.value, 0.4);
    EXPECT_EQ(target.searchSetup->continuous->maximum.value, 0.4);

    // A continuous range: stored labels are refreshed, the center goes where the control is.
    const auto stale = [](double v) { return ResolvedTargetValue{v, v, std::nullopt, "old", v}; };
    // Both parts are filled although continuous is active, so the test can see that the inactive
    // discrete part is refreshed as well.
    target.searchSetup = TargetSearchSetup{
        TargetSearchMode::continuous, ContinuousSearchSetup{stale(0.2), stale(0.8), stale(0.5)},
        DiscreteSearchSetup{{{"pill-1", stale(0.3), 1.0, false}}, stale(0.3)}};
    // The stored center is 0.5 and the control goes to 0.6. Only the center follows; the ends stay
    // where they were chosen.
    host.userMovesControl(control.capture.stableId, 0.6);
    ASSERT_TRUE(resolveTargetSearchSetup(target, host));
    const TargetSearchSetup& setup = *target.searchSetup;
    EXPECT_EQ(setup.continuous->minimum.label, "at 20");
    EXPECT_EQ(setup.continuous->center.value, 0.6);
    EXPECT_EQ(setup.discrete->pills[0].value.label, "at 30");
    EXPECT_EQ(setup.discrete->pills[0].id, "pill-1");
    EXPECT_TRUE(host.writes.empty());
}

TEST(ResolveTargetSearchSetup, ADiscreteSetupFollowsTheControlOntoItsPills) {
    FakeHostAdapter host;
    FakeControl& control = host.addFxParameter("T", "F", 3, "Mode", "EQ");
    control.capabilities.continuousCapable = false;
    control.steps = {0.0, 0.5, 1.0};
    // The identity is the index into control.steps, so 0.0 has 0 and 1.0 has 2; the 0.5 at index 1
    // has no pill yet.
    const auto step = [](double v, std::int64_t id) {
        return ResolvedTargetValue{v, v, id, "v", std::nullopt};
    };
    CapturedTarget target = control.capture;
    target.searchSetup = TargetSearchSetup{
        TargetSearchMode::discrete, ContinuousSearchSetup{step(0, 0), step(1, 2), step(0, 0)},
        DiscreteSearchSetup{{{"pill-1", step(0, 0), 1.0, false}, {"pill-2", step(1, 2), 1.0, true}},
                            step(0, 0)}};

    // Between the pills: a zero-weight pill shows where the control stands.
    control.value = 0.5;
    ASSERT_TRUE(resolveTargetSearchSetup(target, host));
    const TargetSearchSetup& setup = *target.searchSetup;
    // The 0.5 is appended after the existing pills, not sorted between them.
    ASSERT_EQ(pillValues(setup), (std::vector<double>{0.0, 1.0, 0.5}));
    EXPECT_EQ(setup.discrete->pills[2].weight, 0.0);
    EXPECT_EQ(setup.discrete->current.value, 0.5);
    EXPECT_EQ(setup.continuous->center.value, 0.0) << "the kept range's center stays put";

    // Back on a pill: the zero-weight pill goes again.
    control.value = 1.0;
    ASSERT_TRUE(resolveTargetSearchSetup(target, host));
    EXPECT_EQ(pillValues(*target.searchSetup), (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(target.searchSetup->discrete->current.value, 1.0);

    // Under automation only the current value follows.
    control.automated = true;
    control.value = 0.5;
    ASSERT_TRUE(resolveTargetSearchSetup(target, host));
    // 0.5 has no pill here either, as in the first phase, but the automated flag keeps one from
    // being added.
    EXPECT_EQ(pillValues(*target.searchSetup), (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(target.searchSetup->discrete->current.value, 0.5);
    EXPECT_TRUE(host.writes.empty());
}

// The two cases are an upper bound below the lower one and a NaN bound. Ordered comparisons with
// NaN are false, so rejecting only when min > max would let the second case through.
TEST(InitializeDiscoveredTarget, AVolumeWithDistanceBoundsOutOfOrderGetsNoRange) {
    for (const TargetSearchCapabilities capabilities :
         {TargetSearchCapabilities{true, 0.0, 4.0, 6.0, -150.0},
          TargetSearchCapabilities{true, 0.0, 4.0, -150.0, std::nan("")}}) {
        FakeHostAdapter host;
        FakeControl& control = host.addTrackControl(TargetKind::trackVolume, "T", "Track");
        makeVolume(control, amplitude(-2.0));
        // This must follow makeVolume, which sets valid capabilities of its own.
        control.capabilities = capabilities;
        CapturedTarget target = control.capture;
        EXPECT_FALSE(initializeDiscoveredTarget(target, host));
        EXPECT_FALSE(target.searchSetup);
    }
}

TEST(ResolveTargetSearchSetup, KeepsTheSetupWhenAValueCannotBeResolved) {
    FakeHostAdapter host;
    FakeControl& control = host.addFxParameter("T", "F", 3, "Cutoff", "EQ");
    control.value = 0.4;
    CapturedTarget target = control.capture;
    const auto at = [](double v) { return ResolvedTargetValue{v, v, std::nullopt, "v", v}; };
    target.searchSetup =
        TargetSearchSetup{TargetSearchMode::continuous,
                          ContinuousSearchSetup{at(0.2), at(0.8), at(0.5)}, std::nullopt};
    const TargetSearchSetup before = *target.searchSetup;
    // The first two lookups succeed and later ones fail, so values already resolved must not leak
    // into the stored setup.
    host.afterNamedCall("resolveTargetSearchValue", 2,
                        [&] { host.failing.insert("resolveTargetSearchValue"); });
    EXPECT_FALSE(resolveTargetSearchSetup(target, host));
    EXPECT_EQ(target.searchSetup, before);
}

TEST(ResolveLiveTargetValue, WritesAndAnswersWhatTheHostHolds) {
    FakeHostAdapter host;
    FakeControl& control = host.addFxParameter("T", "F", 3, "Slope", "EQ");
    control.steps = {0.0, 0.5, 1.0};
    control.label = [](double v) { return v == 0.5 ? std::string("12 dB/oct") : std::string(); };
    // The request 0.45 snaps to the nearest step 0.5, which is index 1. The answer is what the
    // host holds, and only 0.5 has a label, so using the requested number would fail the checks.
    const std::optional<ResolvedTargetValue> live =
        resolveLiveTargetValue(host, control.capture.identity, 0.45);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->value, 0.5);
    EXPECT_EQ(live->stepIdentity, 1);
    EXPECT_EQ(live->label, "12 dB/oct");

    control.writable = false;
    // A refused write yields no value at all instead of the old reading, so a caller cannot
    // mistake 0.5 for the requested 1.0.
    EXPECT_FALSE(resolveLiveTargetValue(host, control.capture.identity, 1.0));
    EXPECT_EQ(control.value, 0.5);
}

TEST(ResolvedAdjustTargets, KeepsOnlyTargetsThatResolveNowInOrder) {
    FakeHostAdapter host;
    // These references are held across later add calls, which relies on the fake host keeping its
    // controls at fixed addresses.
    FakeControl& pan = host.addTrackControl(TargetKind::trackPan, "A", "Keys");
    FakeControl& cutoff = host.addFxParameter("B", "F", 3, "Cutoff", "EQ");
    FakeControl& gone = host.addTrackControl(TargetKind::trackVolume, "C", "Gone");
    FakeControl& unreadable = host.addTrackControl(TargetKind::trackPhaseInvert, "A", "Keys");
    unreadable.value.reset();
    AdjustTargetList list;
    list.rangeFollowsCenter = true;
    // The list order differs from the order of creation, so the result can only match by following
    // the list. The captures are copied before removeTrack, since gone refers to a control on that
    // track.
    list.targets = {cutoff.capture, gone.capture, unreadable.capture, pan.capture};
    host.removeTrack("C");
    const AdjustTargetList resolved = resolvedAdjustTargets(list, host);
    ASSERT_EQ(resolved.targets.size(), 2u);
    EXPECT_EQ(resolved.targets[0].stableId, cutoff.capture.stableId);
    EXPECT_EQ(resolved.targets[1].stableId, pan.capture.stableId);
    EXPECT_TRUE(resolved.targets[0].searchSetup);
    EXPECT_TRUE(resolved.rangeFollowsCenter);
    EXPECT_EQ(list.targets.size(), 4u);
}

// The name is the part of controlDetail before " / Wet", or the whole text when that suffix is
// absent. An empty name, from "" or " / Wet" alone, becomes "FX".
TEST(FxWetDiscoveryRefusalMessage, NamesTheFxOrFallsBack) {
    const struct {
        const char* detail;
        const char* message;
    } cases[] = {
        {"Reverb / Wet",
         "Wet could not be added — REAPER does not expose a stable Wet control for Reverb."},
        {"", "Wet could not be added — REAPER does not expose a stable Wet control for FX."},
        {" / Wet", "Wet could not be added — REAPER does not expose a stable Wet control for FX."},
        {"Delay",
         "Wet could not be added — REAPER does not expose a stable Wet control for Delay."},
    };
    for (const auto& c : cases) {
        CapturedTarget target;
        target.controlDetail = c.detail;
        EXPECT_EQ(fxWetDiscoveryRefusalMessage(target), c.message) << c.detail;
    }
}

} // namespace
} // namespace tonvik
