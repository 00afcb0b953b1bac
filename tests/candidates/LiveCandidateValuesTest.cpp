/*
 * Checks how rows of an adjust list and a map of values by target id become the list of live
 * values to write, and what is asked of the host before writing. Building a list is all or
 * nothing: a row that takes part but has no value voids the whole result. Later tests cover the
 * questions asked of such a list: whether replacing automation needs confirmation, why a temporary
 * preview is unavailable, and how the values read as text. Where the host is consulted and the
 * project changes during the check, the answer falls to the cautious side.
 */
#include "candidates/LiveCandidateValues.h"

#include "tests/support/LivePreviewFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::LivePreviewScene;
using Policy = AutomationTargetPolicy;

// Lists the scene's targets in index order and maps them to 0.5, 0.6 and 0.7, so a value that
// lands on the wrong row shows up.
struct ValuesScene : LivePreviewScene {
    AdjustTargetList list;
    std::map<std::string, double> mapped;

    ValuesScene() {
        for (std::size_t k = 0; k < controls.size(); ++k) {
            list.targets.push_back(controls[k]->capture);
            mapped[id(k)] = 0.5 + 0.1 * static_cast<double>(k);
        }
    }
};

// A missing result and an empty one both become an empty list here, so tests that care about the
// difference must check the optional itself.
std::vector<std::string> ids(const std::optional<std::vector<LiveCandidateValue>>& values) {
    std::vector<std::string> result;
    for (const LiveCandidateValue& value : values.value_or(std::vector<LiveCandidateValue>{})) {
        result.push_back(stableTargetId(value.target));
    }
    return result;
}

TEST(LiveCandidateValues, ListsFollowRowOrderAndAreNeverPartial) {
    ValuesScene scene;
    scene.list.targets[1].automationPolicy = Policy::replaceAutomation;
    const auto all = liveCandidateValuesForTargets(scene.list, scene.mapped);
    ASSERT_TRUE(all);
    EXPECT_EQ(ids(all), (std::vector<std::string>{scene.id(0), scene.id(1), scene.id(2)}));
    EXPECT_EQ((*all)[1].value, 0.6);
    EXPECT_EQ((*all)[1].automationPolicy, Policy::replaceAutomation);

    // One missing value out of three voids the result in both functions; a shorter list would
    // apply just part of a candidate.
    scene.mapped.erase(scene.id(2));
    EXPECT_FALSE(liveCandidateValuesForTargets(scene.list, scene.mapped));
    EXPECT_FALSE(liveCandidateValuesForVaryingTargets(scene.host, scene.list, scene.mapped));
}

TEST(LiveCandidateValues, VaryingTargetsLeaveOutIdleHiddenAndExcludedAutomatedRows) {
    ValuesScene scene;
    scene.list.targets[0].participates = false;
    scene.list.targets[1].hidden = true;
    // Row 2 keeps its value in the map; it drops out because it is automated and its policy
    // excludes automated targets.
    scene.controls[2]->automated = true;
    // Rows left out need no value at all.
    scene.mapped.erase(scene.id(0));
    scene.mapped.erase(scene.id(1));
    EXPECT_EQ(ids(liveCandidateValuesForVaryingTargets(scene.host, scene.list, scene.mapped)),
              std::vector<std::string>{});

    // The policy passed here replaces the row's own, so the automated row 2 now counts, while the
    // idle row 0 and hidden row 1 still stay out.
    const auto written = liveCandidateValuesForTargetsWithAutomationPolicy(
        scene.host, scene.list, scene.mapped, Policy::writeListenWindow);
    EXPECT_EQ(ids(written), std::vector<std::string>{scene.id(2)});
    EXPECT_EQ((*written)[0].automationPolicy, Policy::writeListenWindow);
}

TEST(LiveCandidateValues, ReplaceAutomationNeedsConfirmationOnlyForWritableAutomation) {
    LivePreviewScene scene;
    const auto values = scene.values({0.5, 0.5}, Policy::replaceAutomation);
    // Without a host the policy alone decides. The overload that takes the host also looks at each
    // target's write capability.
    EXPECT_TRUE(winnerValuesRequireReplaceAutomationConfirmation(values));
    EXPECT_FALSE(winnerValuesRequireReplaceAutomationConfirmation(scene.values({0.5})));

    EXPECT_FALSE(winnerValuesRequireReplaceAutomationConfirmation(scene.host, values));
    // Of the capabilities set here, 2 does not ask for confirmation and 1 does, so the check
    // cannot be a plain test for non-zero.
    scene.controls[1]->automationWriteCapability = 2;
    EXPECT_FALSE(winnerValuesRequireReplaceAutomationConfirmation(scene.host, values));
    scene.controls[1]->automationWriteCapability = 1;
    EXPECT_TRUE(winnerValuesRequireReplaceAutomationConfirmation(scene.host, values));

    // A check the project moved under cannot be trusted: it asks for confirmation.
    scene.controls[1]->automationWriteCapability = 0;
    // Clears the earlier capability queries so that the next one counts as the first and triggers
    // the switch.
    scene.host.calls.clear();
    scene.host.afterNamedCall("automationWriteCapability", 1,
                              [&] { scene.host.switchToProject(LivePreviewScene::kOtherProject); });
    EXPECT_TRUE(winnerValuesRequireReplaceAutomationConfirmation(scene.host, values));
}

TEST(LiveCandidateValues, PreviewIsUnavailableForAutomationOverrides) {
    const std::string longReason =
        "Tonvik temporarily used automation to render this candidate, but cannot safely keep "
        "that automation override active for manual preview. Continue the audition or choose one "
        "of the available candidate actions.";
    struct Case {
        const char* name;
        Policy policy;
        bool automated;
        // Text the host reports for the target. When present it replaces the built-in explanation,
        // as the last case shows.
        std::string hostReason;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"excluded automated target is ignored", Policy::excludeAutomated, true, "", ""},
        {"plain target", Policy::writeListenWindow, false, "", ""},
        {"automation override", Policy::writeListenWindow, true, "", longReason},
        {"replaced automation", Policy::replaceAutomation, true, "", longReason},
        {"host reason wins", Policy::writeListenWindow, true, "Envelope is locked.",
         "Envelope is locked."},
    };
    for (const Case& c : cases) {
        LivePreviewScene scene;
        scene.controls[0]->automated = c.automated;
        scene.controls[0]->automationUnsupportedReason = c.hostReason;
        EXPECT_EQ(temporaryLiveCandidatePreviewUnavailableReason(scene.host,
                                                                 scene.values({0.5}, c.policy)),
                  c.expected)
            << c.name;
    }

    LivePreviewScene scene;
    // This target is not automated, so the reason would otherwise be empty; the message below
    // comes from the generation change alone.
    scene.host.afterNamedCall("targetHasAutomation", 1, [&] { ++scene.host.generation; });
    EXPECT_EQ(temporaryLiveCandidatePreviewUnavailableReason(
                  scene.host, scene.values({0.5}, Policy::writeListenWindow)),
              "Project changed during Preview validation.");
}

TEST(LiveCandidateValues, SummaryJoinsIdsAndHostLabels) {
    LivePreviewScene scene;
    // The label splits at 0.5, so 0.75 reads "loud" in the summary, while target 0 keeps its
    // numeric text.
    scene.controls[1]->label = [](double value) { return value > 0.5 ? "loud" : "soft"; };
    EXPECT_EQ(liveCandidateValueSummary(scene.host, scene.values({0.25, 0.75})),
              scene.id(0) + "=0.25, " + scene.id(1) + "=loud");
    EXPECT_EQ(liveCandidateValueSummary(scene.host, {}), "");
}

} // namespace
} // namespace tonvik
