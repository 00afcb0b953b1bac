// A batch of candidates with a tab switch, or a failed REAPER call, after every one of its
// REAPER calls: whatever is left changed in the project has a pending record, and the
// pending-edit restore gives back the project as it was before the batch.

#include "ReaperRenderProbeScene.h"

#include <functional>
#include <map>
#include <set>
#include <string>

namespace tonvik::test {
namespace {

// The batch's calls are shared out over a few tests that run side by side.
constexpr int kShards = 4;

class ReaperRenderProbeSweepTest : public ReaperRenderProbeScene,
                                   public ::testing::WithParamInterface<int> {
  protected:
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");

    // A short window and no settling check keep thousands of batches quick; the check's own
    // faults are tried with the slow plug-in.
    ReaperRenderProbeSweepTest() {
        window.end = window.start + 0.05;
        host.removeFunction("ShowMessageBox");
    }

    struct ProjectState {
        double gain;
        bool normStageEnabled;
        std::optional<std::string> normStageState;
        std::map<std::string, double> renderNumbers;
        std::map<std::string, std::string> renderTexts;
        bool operator==(const ProjectState&) const = default;
    };
    ProjectState state() const {
        const standin::Fx& stage = vocal->fx[static_cast<std::size_t>(normStage)];
        return {gainValue(), stage.enabled, stage.serializedState, project->renderNumbers,
                project->renderTexts};
    }

    // Every change the batch left in the project has a record the pending restore works from.
    void expectRecorded(const ProjectState& before, const std::string& where) {
        const ProjectState now = state();
        if (now.gain != before.gain) {
            EXPECT_FALSE(reaper().pendingCandidateRestores().empty()) << where;
        }
        if (now.renderNumbers != before.renderNumbers || now.renderTexts != before.renderTexts) {
            EXPECT_TRUE(reaper().pendingRenderSettings().has_value()) << where;
        }
        if (now.normStageEnabled != before.normStageEnabled ||
            now.normStageState != before.normStageState) {
            EXPECT_TRUE(reaper().normGainBypassPending()) << where;
        }
    }

    // Arms the fault after the nth call of the function, for every call of an undisturbed
    // batch. Reads of the active tab are left out: a tab cannot change between the guard's
    // read and the call it guards, and a failed read is seen as a switch.
    void sweep(const std::function<void(const std::string&, int)>& arm,
               const std::set<std::string>& unfailing = {}) {
        batch(gains({0.25, 0.75})); // makes the audition tracks, as any later batch finds them
        const ProjectState before = state();
        const std::size_t start = host.callLog().size();
        ASSERT_TRUE(batch(gains({0.25, 0.75})).accepted);
        const std::vector<std::string> calls = callsAfter(start);
        ASSERT_EQ(state(), before);
        std::map<std::string, int> seen;
        for (std::size_t index = 0; index < calls.size(); ++index) {
            const std::string& function = calls[index];
            const int nth = ++seen[function];
            if (static_cast<int>(index % kShards) != GetParam() || unfailing.contains(function)) {
                continue;
            }
            const std::string where = "after " + function + " " + std::to_string(nth);
            const int otherChanges = other->changeCount;
            host.clearCallLog();
            arm(function, nth);
            batch(gains({0.25, 0.75}));
            // A batch that took another way may not reach the nth call: the fault then goes
            // unfired, and must not fall into the restore instead.
            host.clearCallFaults();
            expectRecorded(before, where);
            EXPECT_EQ(other->changeCount, otherChanges) << where;
            host.selectProject(project);
            EXPECT_TRUE(adapter->restorePendingProjectEdits()) << where;
            EXPECT_EQ(state(), before) << where;
            if (HasFailure()) {
                return; // one place is enough to look at
            }
        }
    }
};

TEST_P(ReaperRenderProbeSweepTest, ATabSwitchAfterAnyCallLeavesOnlyRecordedChanges) {
    sweep([&](const std::string& function, int nth) {
        host.switchProjectAfterCall(function, nth, other);
    });
}

TEST_P(ReaperRenderProbeSweepTest, AFailedCallAnywhereLeavesOnlyRecordedChanges) {
    // Reads that answer a bare number or bool have no failure answer: a failed one gives a
    // plausible value the adapter cannot tell from the real one.
    sweep([&](const std::string& function, int nth) { host.failCall(function, nth); },
          {"TrackFX_GetEnabled", "GetSetProjectInfo", "GetMediaTrackInfo_Value"});
}

INSTANTIATE_TEST_SUITE_P(Shards, ReaperRenderProbeSweepTest, ::testing::Range(0, kShards));

} // namespace
} // namespace tonvik::test
