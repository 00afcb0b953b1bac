// The comparison button in a real window over the fake host: once the Baseline Match has
// selected the candidate it reads "Continue Match", and a click goes back to that match; the
// status while the Baseline Match runs.

#import "mac/DrawListPainter.h"
#import "tests/support/display/DisplayFixture.h"

#include "tests/mac/PanelWindowDisplayScene.h"

namespace tonvik::mac::test {
namespace {

class ComparisonButtonDisplayTest : public DisplayTest {};

TEST_F(ComparisonButtonDisplayTest, ContinueMatchGoesBackToTheBaselineMatch) {
    // Which side holds the candidate is the run's secret: one of the two votes selects it.
    bool selectedTheCandidate = false;
    for (const std::int32_t side : {0, 1}) {
        SCOPED_TRACE(side);
        PanelWindowDisplayScene scene;
        scene.open();
        scene.runToResult();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(scene.panel->startBaselineMatchAgainstBefore());
        scene.tickThrough();
        scene.voteForSide(side);
        ASSERT_FALSE(HasFatalFailure());
        if (scene.snapshot().decisionKind != ListenRunDecisionKind::baselineCandidateSelected) {
            continue;
        }
        selectedTheCandidate = true;
        [scene.view() refreshFromPanel];
        NSButton* comparison = [scene.view() valueForKey:@"baselineMatchButton"];
        ASSERT_FALSE([comparison isHidden]);
        EXPECT_EQ(utf8Text([comparison title]), "Continue Match");
        [comparison performClick:nil];
        spin();
        EXPECT_EQ(scene.snapshot().decisionKind, ListenRunDecisionKind::baselineMatch)
            << scene.snapshot().statusText;
    }
    EXPECT_TRUE(selectedTheCandidate);
}

TEST_F(ComparisonButtonDisplayTest, TheBaselineMatchsStatusNamesThatMatch) {
    PanelWindowDisplayScene scene;
    scene.open();
    ASSERT_TRUE(scene.panel->setVisualModeEnabled(true));
    scene.runToResult();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(scene.panel->startBaselineMatchAgainstBefore());
    scene.tickThrough();
    ASSERT_EQ(scene.snapshot().decisionKind, ListenRunDecisionKind::baselineMatch);
    [scene.view() refreshFromPanel];
    spin(0.1);
    const std::string status = utf8Text(
        [static_cast<NSTextView*>([scene.view() valueForKey:@"candidateStatusText"]) string]);
    EXPECT_EQ(status.rfind(scene.snapshot().presentation.runStatus, 0), 0u) << status;
    EXPECT_EQ(status.find("Next match ready."), std::string::npos) << status;
    screenshot(scene.view(), "baseline-match");
}

} // namespace
} // namespace tonvik::mac::test
