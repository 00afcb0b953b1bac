// Finishing interrupted edits in their fixed order: candidate values, render settings, the
// Norm Gain bypass, solo and mute, the media transaction. A step that cannot be finished
// stops the restore and leaves every later one as it was, to be finished by a retry.

#include "ReaperRenderProbeScene.h"

#include <functional>
#include <sstream>

namespace tonvik::test {
namespace {

class ReaperPendingEditsTest : public ReaperRenderProbeScene {
  protected:
    // Without the settling question a batch makes no check render.
    ReaperPendingEditsTest() { host.removeFunction("ShowMessageBox"); }

    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");

    // One step of the restore: whether it has work left, and the part of the project it
    // puts back, as text.
    struct Step {
        const char* name;
        std::function<bool()> pending;
        std::function<std::string()> state;
    };
    const std::vector<Step> steps = {
        {"candidate values", [this] { return !reaper().pendingCandidateRestores().empty(); },
         [this] { return std::to_string(gainValue()); }},
        {"render settings", [this] { return reaper().pendingRenderSettings().has_value(); },
         [this] {
             std::ostringstream text;
             for (const auto& [key, value] : project->renderNumbers) {
                 text << key << '=' << value << ';';
             }
             for (const auto& [key, value] : project->renderTexts) {
                 text << key << '=' << value << ';';
             }
             return text.str();
         }},
        {"Norm Gain bypass", [this] { return reaper().normGainBypassPending(); },
         [this] { return std::string(normStageEnabled() ? "enabled" : "bypassed"); }},
        {"solo and mute", [this] { return reaper().soloMuteRestorePending(); },
         [this] {
             std::string text;
             for (const auto& entry : adapter->renderRelevantProjectStateFingerprint()) {
                 text += entry.key + (entry.mute ? " m" : " -") + std::to_string(entry.solo);
             }
             return text;
         }},
        {"media transaction", [this] { return reaper().candidateMediaCheckpoint().has_value(); },
         [this] {
             return std::to_string(reaper().retainedAuditionMedia().candidateRenders.size());
         }},
    };
    std::vector<std::string> states() const {
        std::vector<std::string> all;
        for (const Step& step : steps) {
            all.push_back(step.state());
        }
        return all;
    }

    // Leaves every step with work: a batch cut off by a tab switch after its candidate render,
    // a solo/mute restore cut off after its first write, and an open media transaction, the
    // latter begun in the other tab when asked.
    void leaveEverythingPending(bool mediaInOtherTab) {
        host.switchProjectAfterCall("Main_OnCommand", 2, other);
        batch(gains({0.75}));
        host.selectProject(project);

        std::vector<RenderRelevantTrackMixState> recorded =
            adapter->renderRelevantProjectStateFingerprint();
        recorded.front().mute = !recorded.front().mute;
        host.switchProjectAfterCall("SetMediaTrackInfo_Value", 1, other);
        EXPECT_FALSE(adapter->restoreProjectSoloMute(recorded));

        host.selectProject(mediaInOtherTab ? other : project);
        EXPECT_TRUE(adapter->beginCandidateMediaTransaction());
        host.selectProject(project);
    }
};

TEST_F(ReaperPendingEditsTest, AFailedStepStopsTheRestoreAndLeavesTheLaterOnesUntouched) {
    const std::vector<std::string> original = states();
    struct Case {
        std::function<void()> block;   // makes the step fail once
        std::function<void()> unblock; // lets it succeed again
    };
    const std::vector<Case> cases = {
        {[&] { host.failCall("TrackFX_SetParamNormalized"); }, [] {}},
        {[&] { project->renderTexts.erase("RENDER_PATTERN"); },
         [&] { project->renderTexts["RENDER_PATTERN"] = ""; }},
        {[&] { host.failCall("TrackFX_SetEnabled"); }, [] {}},
        {[&] { host.failCall("SetMediaTrackInfo_Value"); }, [] {}},
        {[] {},
         [&] {
             host.selectProject(other);
             EXPECT_TRUE(adapter->restorePendingProjectEdits());
             host.selectProject(project);
         }},
    };
    for (std::size_t failing = 0; failing < steps.size(); ++failing) {
        const char* name = steps[failing].name;
        leaveEverythingPending(failing == steps.size() - 1);
        for (const Step& step : steps) {
            ASSERT_TRUE(step.pending()) << name << ": " << step.name;
        }
        const std::vector<std::string> interrupted = states();
        ASSERT_NE(interrupted, original) << name;

        cases[failing].block();
        const int otherChanges = other->changeCount;
        EXPECT_FALSE(adapter->restorePendingProjectEdits()) << name;
        for (std::size_t index = 0; index < steps.size(); ++index) {
            const Step& step = steps[index];
            if (index < failing) {
                EXPECT_FALSE(step.pending()) << name << ": " << step.name;
                EXPECT_EQ(step.state(), original[index]) << name << ": " << step.name;
            } else if (index > failing) {
                EXPECT_TRUE(step.pending()) << name << ": " << step.name;
                EXPECT_EQ(step.state(), interrupted[index]) << name << ": " << step.name;
            }
        }
        EXPECT_TRUE(steps[failing].pending()) << name;

        cases[failing].unblock();
        EXPECT_TRUE(adapter->restorePendingProjectEdits()) << name;
        EXPECT_EQ(states(), original) << name;
        EXPECT_EQ(other->changeCount, otherChanges) << name;
        for (const Step& step : steps) {
            EXPECT_FALSE(step.pending()) << name << ": " << step.name;
        }
    }
}

TEST_F(ReaperPendingEditsTest, WithNothingPendingTheRestoreAnswersTrueWritingNothing) {
    ASSERT_TRUE(batch(gains({0.75})).accepted);
    const int changes = project->changeCount;
    const std::size_t undoPoints = project->undoStates.size();
    host.clearCallLog();
    EXPECT_TRUE(adapter->restorePendingProjectEdits());
    EXPECT_EQ(project->changeCount, changes);
    EXPECT_EQ(project->undoStates.size(), undoPoints);
    for (const std::string& call : host.callLog()) {
        EXPECT_FALSE(call.starts_with("Set") || call.starts_with("TrackFX_Set") ||
                     call.starts_with("GetSetProjectInfo") || call == "Main_OnCommand" ||
                     call.starts_with("Delete") || call.starts_with("Undo_"))
            << call;
    }
}

} // namespace
} // namespace tonvik::test
