// The comparison button in a real window over the fake host: once the Baseline Match has
// selected the candidate it reads "Continue Match", and a click goes back to that match.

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

} // namespace
} // namespace tonvik::mac::test
