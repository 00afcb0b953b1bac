// The settings of the next preparation, their prompts and the preparation range text.

#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PanelScene;

// Drives the panel's setters, prompts and range text over a fake host whose settings and project
// are plain values that the tests read and change directly. A setter answers false when the
// setting is locked, when the value is refused, or when the host fails to save it; putting a
// function's name into the host's failing set brings about the last case. What is locked depends
// on the selected segment, on an open preparation review and on a prepared run, so the order of
// those steps matters. The level target is the exception to plain refusal: the panel may hold a
// value that it does not save.
TEST(ReaperProbePanelRunSettings, CandidateCountsComeFromTheListOfTheNextPreparation) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    EXPECT_EQ(panel.candidateCountChoices(), (std::vector<std::int32_t>{2, 4, 10, 20}));
    EXPECT_FALSE(panel.canEditCandidateCount()); // the Adjust segment
    EXPECT_FALSE(panel.setSelectedCandidateCount(10));
    ASSERT_TRUE(panel.beginContextualCandidatePreparation());
    EXPECT_TRUE(panel.canEditCandidateCount()); // the review is open
    // 8 belongs to the list for a run that is already prepared, not to this first list of 2, 4, 10
    // and 20.
    EXPECT_FALSE(panel.setSelectedCandidateCount(8));
    EXPECT_TRUE(panel.setSelectedCandidateCount(10));
    EXPECT_EQ(panel.selectedCandidateCount(), 10);
    // 20 is in the list, so only the failing save can refuse it, and the host keeps 10.
    scene.host.failing.insert("savePreparationCount");
    EXPECT_FALSE(panel.setSelectedCandidateCount(20));
    EXPECT_EQ(scene.host.settings.initialContenders, 10);

    // The review is closed and a run prepared, so that the next review asks for further contenders
    // and offers the other list.
    ASSERT_TRUE(panel.cancelBlindPreparationReview());
    scene.host.failing.clear();
    scene.prepareRun();
    ASSERT_TRUE(panel.beginContextualCandidatePreparation());
    EXPECT_EQ(panel.candidateCountChoices(), (std::vector<std::int32_t>{4, 8, 12}));
    EXPECT_FALSE(panel.setSelectedCandidateCount(2));
    EXPECT_TRUE(panel.setSelectedCandidateCount(12));
    // The two lists have a setting each: 12 goes to the further contenders and the initial count
    // stays 10.
    EXPECT_EQ(scene.host.settings.furtherContenders, 12);
    EXPECT_EQ(scene.host.settings.initialContenders, 10);

    // Neither a blocked switch nor a stale audition lets the count change, review or not.
    scene.host.audition.staleRecoveryRequired = true;
    EXPECT_FALSE(panel.canEditCandidateCount());
    scene.host.audition.staleRecoveryRequired = false;
    // Activation of the owning project is refused before the switch, so the refresh cannot return
    // to it and the switch ends up blocked.
    scene.host.refusedActivation = PanelScene::kOwning;
    scene.host.switchToProject(PanelScene::kOther);
    panel.notifyProjectLifecycleChange();
    ASSERT_TRUE(panel.refreshProjectStateIfChanged(false));
    ASSERT_TRUE(panel.projectSwitchBlocked());
    EXPECT_FALSE(panel.canEditCandidateCount());
}

TEST(ReaperProbePanelRunSettings, RenderCapsAndMatchFadesOutsideTheirRangeAreRefused) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double cap : {0.0, -1.0, infinity, nan}) {
        EXPECT_FALSE(panel.setListenRenderCapSeconds(cap)) << cap;
    }
    // The refused values are turned away before the host is asked to save.
    EXPECT_EQ(scene.host.callCount("saveListenRenderCapSeconds"), 0u);
    // The smallest positive double is accepted, so the cap has no lower limit other than being
    // above zero.
    const double subnormal = std::numeric_limits<double>::denorm_min();
    EXPECT_TRUE(panel.setListenRenderCapSeconds(subnormal));
    EXPECT_EQ(scene.host.settings.listenRenderCapSeconds, subnormal);
    scene.host.failing.insert("saveListenRenderCapSeconds");
    EXPECT_FALSE(panel.setListenRenderCapSeconds(4.0));

    // The accepted range is 0 to 2 with both ends included, and negative zero counts as Off. The
    // unit is chosen before rounding: 0.9996 is below one second, so it is shown in milliseconds,
    // and 999.6 rounds to 1000 ms instead of becoming 1 s.
    const struct {
        double seconds;
        bool accepted;
        const char* label;
    } fades[] = {{2.0, true, "2 s"},        {0.0, true, "Off"},     {-0.0, true, "Off"},
                 {0.25, true, "250 ms"},    {1.5, true, "1.5 s"},   {0.9996, true, "1000 ms"},
                 {2.0001, false, nullptr},  {-0.5, false, nullptr}, {nan, false, nullptr},
                 {infinity, false, nullptr}};
    for (const auto& fade : fades) {
        SCOPED_TRACE(fade.seconds);
        EXPECT_EQ(panel.setMatchFadeDurationSeconds(fade.seconds), fade.accepted);
        if (fade.accepted) {
            EXPECT_EQ(panel.matchFadeDurationLabel(), fade.label);
        }
    }
    // 0.9996 is the last accepted entry of the table; the four refused ones after it left the
    // setting alone.
    EXPECT_EQ(scene.host.settings.matchFadeDurationSeconds, 0.9996);
}

TEST(ReaperProbePanelRunSettings, ModeSwitchesFillDefaultsAndSaveOnlyValidTargets) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    // A reference into the fake project, so it shows what was really saved while
    // optimizerLevelTarget shows what the panel holds.
    CandidateAppliedGainRequest& stored = scene.host.activeProject().levelTarget;
    ASSERT_TRUE(panel.setOptimizerLevelTargetMode(CandidateAppliedGainMode::off));
    EXPECT_EQ(stored.mode, CandidateAppliedGainMode::off);

    // The range has no values yet, so entering its mode fills in -35 to -15, which is valid and
    // saved at once.
    ASSERT_TRUE(panel.setOptimizerLevelTargetMode(CandidateAppliedGainMode::lufsIRange));
    EXPECT_EQ(stored.lufsIRangeMinimum, -35.0);
    EXPECT_EQ(stored.lufsIRangeMaximum, -15.0);
    EXPECT_EQ(stored.mode, CandidateAppliedGainMode::lufsIRange);

    // An invalid value stays in the panel, where the preflight shows it, and is never saved.
    EXPECT_TRUE(panel.setMinimumLufsI(-10.0));
    // A minimum of -10 lies above the maximum of -15. The setter still answers true and the panel
    // keeps the value, but the project stays at -35.
    EXPECT_EQ(panel.optimizerLevelTarget().lufsIRangeMinimum, -10.0);
    EXPECT_EQ(stored.lufsIRangeMinimum, -35.0);
    const std::vector<ListenPreflightIssue> issues = panel.listenPreflightSnapshot().issues;
    const auto levelIssue = std::find_if(issues.begin(), issues.end(),
                                         [](const ListenPreflightIssue& i) { return i.code == 6; });
    ASSERT_NE(levelIssue, issues.end());
    EXPECT_EQ(*levelIssue,
              (ListenPreflightIssue{true, 6, "Minimum LUFS-I must not exceed Maximum LUFS-I."}));

    // A value of another mode is refused and changes nothing.
    const CandidateAppliedGainRequest before = panel.optimizerLevelTarget();
    EXPECT_FALSE(panel.setCeilingDbtp(-1.0));
    EXPECT_FALSE(panel.setTargetLufsI(-14.0));
    // The enum can carry the number 4, but the setter does not take it as a mode.
    EXPECT_FALSE(panel.setOptimizerLevelTargetMode(CandidateAppliedGainMode{4}));
    EXPECT_EQ(panel.optimizerLevelTarget(), before);

    // An exact target of -50 is kept when its mode returns, and not saved.
    ASSERT_TRUE(panel.setOptimizerLevelTargetMode(CandidateAppliedGainMode::lufsIExact));
    ASSERT_TRUE(panel.setTargetLufsI(-50.0));
    ASSERT_TRUE(panel.setOptimizerLevelTargetMode(CandidateAppliedGainMode::off));
    // Counted after the switch to off, which is valid and saved, so the return to the exact mode
    // must add no save.
    const std::int32_t saves =
        static_cast<std::int32_t>(scene.host.callCount("saveOptimizerLevelTarget"));
    EXPECT_TRUE(panel.setOptimizerLevelTargetMode(CandidateAppliedGainMode::lufsIExact));
    EXPECT_EQ(panel.optimizerLevelTarget().lufsIExactTarget, -50.0);
    EXPECT_EQ(scene.host.callCount("saveOptimizerLevelTarget"), static_cast<std::size_t>(saves));
    // The project still says off although the panel is back in the exact mode, because the -50
    // held there is not saved.
    EXPECT_EQ(stored.mode, CandidateAppliedGainMode::off);
    EXPECT_TRUE(panel.setOptimizerLevelTargetMode(CandidateAppliedGainMode::lufsIExact));

    // -14 is a valid target and would be saved, so here the failing save is what makes the setter
    // answer false.
    scene.host.failing.insert("saveOptimizerLevelTarget");
    EXPECT_FALSE(panel.setTargetLufsI(-14.0));

    // Setup is locked while a run is prepared.
    scene.host.failing.clear();
    scene.prepareRun();
    EXPECT_FALSE(panel.canEditOptimizerLevelTarget());
    EXPECT_FALSE(panel.setTargetLufsI(-16.0));
    EXPECT_FALSE(panel.setOptimizerLevelTargetMode(CandidateAppliedGainMode::off));
    EXPECT_FALSE(panel.setLowerQualityCandidateRendering(true));
    EXPECT_FALSE(scene.host.settings.lowerQualityCandidateRendering);
}

TEST(ReaperProbePanelRunSettings, TheNormGainToggleNamesWhatItDoesAndWaitsForTheOwningTab) {
    PanelScene scene;
    scene.host.activeProject().normGainStages.push_back(
        {{"MASTER", "Master", "{NG}", std::nullopt, 0, NormGainStagePlacement::master, 0},
         {0.0, -60.0, 42.0, true, false}});
    ReaperProbePanel& panel = scene.open();
    // The title names what the next press will do, not the present state: an enabled stage offers
    // the bypass.
    EXPECT_EQ(panel.productNormGainStatus().toggleTitle, "Bypass Norm Gain");
    ASSERT_TRUE(panel.toggleProductNormGainEnabled());
    EXPECT_FALSE(scene.host.activeProject().normGainStages[0].state.enabled);
    EXPECT_EQ(panel.productNormGainStatus().toggleTitle, "Enable Norm Gain");

    scene.blockInOther();
    EXPECT_FALSE(panel.toggleProductNormGainEnabled());
    // The other project is active now, so the stage is looked up through the owning project; it
    // stays bypassed as the first toggle left it.
    EXPECT_FALSE(scene.host.project(PanelScene::kOwning).normGainStages[0].state.enabled);
}

TEST(ReaperProbePanelRunSettings, TheRangeTextNamesTheStretchThatWillBeRendered) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    // Assigning through this reference changes the selection the panel reads, so each case needs
    // no reopening.
    std::optional<ListenTimeRange>& selection =
        scene.host.activeProject().listenWindowCandidates.timeSelection;
    EXPECT_EQ(panel.preparationRangeText(), "Make Reaper time selection at your point-of-interest");
    // A selection longer than the cap is cut from its start: 10 to 30 with a cap of 8 gives 10 to
    // 18. A shorter one is used whole, as 1.25 to 3.5 gives 2.25 seconds. Times are rounded to
    // milliseconds, so -0.0004 prints as zero without a minus sign, and minutes run on past 59:
    // 6000 seconds is 100:00.
    const struct {
        ListenTimeRange range;
        double cap;
        const char* text;
    } cases[] = {
        {{10.0, 30.0},
         8.0,
         "Using first 8 seconds of Reaper time selection (00:10.000 s - 00:18.000 s)"},
        {{1.25, 3.5},
         8.0,
         "Using 2.25 seconds of Reaper time selection (00:01.250 s - 00:03.500 s)"},
        {{-0.0004, 2.0},
         8.0,
         "Using 2.0004 seconds of Reaper time selection (00:00.000 s - 00:02.000 s)"},
        {{-61.5, -1.0},
         100.0,
         "Using 60.5 seconds of Reaper time selection (-01:01.500 s - -00:01.000 s)"},
        {{6000.0, 6012.0},
         8.0,
         "Using first 8 seconds of Reaper time selection (100:00.000 s - 100:08.000 s)"},
    };
    for (const auto& c : cases) {
        selection = c.range;
        scene.host.settings.listenRenderCapSeconds = c.cap;
        EXPECT_EQ(panel.preparationRangeText(), c.text);
    }
    // The last time selection is still set, but a prepared run keeps its own range and the text no
    // longer follows the selection.
    scene.prepareRun();
    EXPECT_EQ(panel.preparationRangeText(), "Using the original comparison range");
}

TEST(ReaperProbePanelRunSettings, PromptsAskForSecondsAndAcceptOnlyANumber) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    scene.host.settings.listenRenderCapSeconds = 0.1;
    // One answer is used up by each prompt, in this order. Spaces around a number and an exponent
    // are accepted; a missing answer, an empty one, or text left over after the number gives no
    // value.
    scene.reaper.userInputsAnswers = {std::string("12.5"), std::string(" 8.5 "), std::string("1e0"),
                                      std::nullopt,        std::string("8 x"),   std::string("8 9"),
                                      std::string("")};
    const std::vector<std::optional<double>> expected = {
        12.5, 8.5, 1.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    for (const std::optional<double>& answer : expected) {
        EXPECT_EQ(panel.promptListenRenderCapSeconds(), answer);
    }
    ASSERT_EQ(scene.reaper.userInputsPrompts.size(), expected.size());
    const auto& asked = scene.reaper.userInputsPrompts[0];
    EXPECT_EQ(asked.title, "Tonvik Listen Render Cap");
    EXPECT_EQ(asked.fieldCount, 1);
    EXPECT_EQ(asked.captions, "Seconds");
    // The current cap is offered with 17 significant digits, enough to read the same double back,
    // which is why 0.1 appears this way.
    EXPECT_EQ(asked.defaultText, "0.10000000000000001");
    EXPECT_EQ(asked.bufferSize, 128);

    scene.reaper.userInputsAnswers = {std::string("0.5")};
    EXPECT_EQ(panel.promptMatchFadeDurationSeconds(), 0.5);
    EXPECT_EQ(scene.reaper.userInputsPrompts.back().title, "Tonvik Match Fade");
    EXPECT_EQ(scene.reaper.userInputsPrompts.back().captions, "Seconds (0-2)");
    EXPECT_EQ(scene.reaper.userInputsPrompts.back().defaultText, "0.25");

    // Without the REAPER function the prompt gives no value, even though an answer is waiting.
    scene.reaper.removeFunction("GetUserInputs");
    scene.reaper.userInputsAnswers = {std::string("3")};
    EXPECT_EQ(panel.promptListenRenderCapSeconds(), std::nullopt);
}

} // namespace
} // namespace tonvik
