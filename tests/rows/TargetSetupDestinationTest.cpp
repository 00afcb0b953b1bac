/*
 * Checks which search setups a target's menu offers, as combinations of mode, automation policy
 * and label. The outcome depends on what the fake host reports: whether the control is automated,
 * whether that automation can be written, and whether the control can be searched continuously.
 * Several tests change those host fields between calls and compare whole menus, so the order of
 * the entries counts too.
 */
#include "rows/TargetSetupDestination.h"

#include "tests/rows/RowFixtures.h"
#include "tests/support/FakeHostAdapter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tonvik {
namespace {

using fake::FakeControl;
using fake::FakeHostAdapter;
using fixture::continuousTarget;
using fixture::discreteTarget;
using fixture::pill;
using Menu = std::vector<TargetSetupDestination>;

constexpr TargetSearchMode kContinuous = TargetSearchMode::continuous;
constexpr TargetSearchMode kDiscrete = TargetSearchMode::discrete;
constexpr AutomationTargetPolicy kExclude = AutomationTargetPolicy::excludeAutomated;
constexpr AutomationTargetPolicy kWrite = AutomationTargetPolicy::writeListenWindow;
constexpr AutomationTargetPolicy kReplace = AutomationTargetPolicy::replaceAutomation;

// Excluding appears once, under the active mode, while writing and replacing each come in both
// modes, which makes 1 + 2 * 2 = 5 entries.
TEST(CompleteTargetSetupDestinations, OffersWhatTheTargetsAutomationAllows) {
    FakeHostAdapter host;
    FakeControl& volume = host.addTrackControl(TargetKind::trackVolume, "T", "Drums");
    volume.automated = true;
    volume.automationWriteCapability = 1;
    const CapturedTarget target = continuousTarget(volume, 0.25, 0.75, 0.5);

    EXPECT_EQ(completeTargetSetupDestinations(target, host),
              (Menu{{kContinuous, kExclude, "Exclude Automated Target"},
                    {kContinuous, kWrite, "Continuous / Write Listen Window Automation"},
                    {kDiscrete, kWrite, "Discrete / Write Listen Window Automation"},
                    {kContinuous, kReplace, "Continuous / Replace Target Automation"},
                    {kDiscrete, kReplace, "Discrete / Replace Target Automation"}}));

    // Automation the host cannot write can only be excluded; the entry keeps the active mode.
    volume.automationWriteCapability = 2;
    volume.automationUnsupportedReason = "Send automation cannot be written";
    const CapturedTarget discrete = discreteTarget(volume, {pill("pill-1", 0.5, 1.0)}, 0.5);
    EXPECT_EQ(completeTargetSetupDestinations(discrete, host),
              (Menu{{kDiscrete, kExclude, "Exclude Automated Target"}}));
}

// Without a setup there is no active mode to keep, so the control's ability to search continuously
// decides: discrete when it cannot, continuous when it can.
TEST(CompleteTargetSetupDestinations, AnAutomatedTargetWithoutSetupExcludesInItsNaturalMode) {
    FakeHostAdapter host;
    FakeControl& invert = host.addTrackControl(TargetKind::trackPhaseInvert, "T", "Drums");
    invert.automated = true;
    invert.automationWriteCapability = 2;
    invert.capabilities.continuousCapable = false;
    EXPECT_EQ(completeTargetSetupDestinations(invert.capture, host),
              (Menu{{kDiscrete, kExclude, "Exclude Automated Target"}}));
    invert.capabilities.continuousCapable = true;
    EXPECT_EQ(completeTargetSetupDestinations(invert.capture, host),
              (Menu{{kContinuous, kExclude, "Exclude Automated Target"}}));
}

// Without automation the label names the mode alone, but the entry still carries the target's own
// policy, here the replacing one.
TEST(CompleteTargetSetupDestinations, WithoutAutomationOffersTheModesUnderTheTargetsPolicy) {
    FakeHostAdapter host;
    FakeControl& pan = host.addTrackControl(TargetKind::trackPan, "T", "Drums");
    CapturedTarget target = continuousTarget(pan, 0.25, 0.75, 0.5);
    target.automationPolicy = kReplace;
    EXPECT_EQ(completeTargetSetupDestinations(target, host),
              (Menu{{kContinuous, kReplace, "Continuous"}, {kDiscrete, kReplace, "Discrete"}}));
    // The setup's active mode is still continuous, yet that entry disappears: the capability
    // outweighs the stored mode.
    pan.capabilities.continuousCapable = false;
    EXPECT_EQ(completeTargetSetupDestinations(target, host),
              (Menu{{kDiscrete, kReplace, "Discrete"}}));
}

// Automation is on, which for a readable control offers at least the excluding entry; the
// unreadable Wet control loses even that.
TEST(CompleteTargetSetupDestinations, AWetControlTheHostNoLongerExposesHasNoMenu) {
    FakeHostAdapter host;
    FakeControl& wet = host.addFxWet("T", "F", "EQ");
    wet.value.reset();
    wet.automated = true;
    EXPECT_TRUE(
        completeTargetSetupDestinations(continuousTarget(wet, 0.0, 1.0, 0.5), host).empty());
}

// Values outside the enumerations still give a complete label: an unknown policy such as -1 or 3
// reads "Automation Policy", and an unknown mode such as 7 reads "Continuous".
TEST(SetupLabel, NamesTheModeAndThePolicy) {
    const struct {
        TargetSearchMode mode;
        AutomationTargetPolicy policy;
        const char* label;
    } cases[] = {
        {kDiscrete, kWrite, "Discrete / Write Listen Window Automation"},
        {kContinuous, kExclude, "Continuous / Exclude Automated Target"},
        {kContinuous, kReplace, "Continuous / Replace Target Automation"},
        {kContinuous, static_cast<AutomationTargetPolicy>(-1), "Continuous / Automation Policy"},
        {kDiscrete, static_cast<AutomationTargetPolicy>(3), "Discrete / Automation Policy"},
        {static_cast<TargetSearchMode>(7), kWrite, "Continuous / Write Listen Window Automation"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(setupLabel(c.mode, c.policy), c.label);
    }
}

} // namespace
} // namespace tonvik
