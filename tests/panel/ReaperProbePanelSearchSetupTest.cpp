// A row's search setup as the panel summarises and edits it: the summaries, the saved list,
// the live centre and pill writes that keep what the host took, and the nudge.

#include "model/AdjustTargetText.h"
#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace tonvik {
namespace {

using fixture::PanelScene;

// Drives the panel's search setup commands against a fake host and checks the texts and values
// that come out. A typical test arranges the host's controls and the stored target list, calls
// `scene.open()`, gives the panel a command, then compares the live control, the panel's own list
// and sometimes the stored text. Rows built by `storeMixerRowFirst` go into the stored text before
// the panel opens and are then addressed as row 0. Failures are switched on by call name in
// `scene.host.failing`, after opening, so that they hit the edit and not the setup.
std::string twoDecimals(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// A mixer control of Vocals with a range of its own, stored as the first row over `setup`.
struct MixerRow {
    std::string id;
    // Points at the control the scene's host handed out, so a MixerRow must not outlive its scene.
    fake::FakeControl* control = nullptr;
};

// Adds the control, then rewrites the project's stored list with a captured target for it. The
// project must already hold a stored list, since its text is dereferenced unchecked. `setup` runs
// after the maximum and the value are set, and receives the target before it has a search setup.
MixerRow storeMixerRowFirst(
    PanelScene& scene, TargetKind kind, double value, double maximum,
    const std::function<TargetSearchSetup(PanelScene&, const CapturedTarget&)>& setup) {
    fake::FakeControl& control = scene.host.addTrackControl(kind, "T1", "Vocals");
    control.capabilities.legalMaximum = maximum;
    control.value = value;
    AdjustTargetList list = deserializeAdjustTargets(*scene.host.activeProject().storedTargetsText);
    CapturedTarget target = control.capture;
    target.searchSetup = setup(scene, target);
    // Going in at the front pushes the existing rows down by one, which makes this row both index
    // 0 and the top row that a nudge acts on.
    list.targets.insert(list.targets.begin(), target);
    scene.host.activeProject().storedTargetsText = serializeAdjustTargets(list);
    return {control.capture.stableId, &control};
}

TargetSearchSetup continuousOver(PanelScene& scene, const CapturedTarget& target, double minimum,
                                 double maximum, double center) {
    // The initialiser goes by position: minimum, maximum, centre. The discrete half stays empty,
    // so a row built here has no pills to fall back on.
    return {TargetSearchMode::continuous,
            ContinuousSearchSetup{scene.resolved(target, minimum), scene.resolved(target, maximum),
                                  scene.resolved(target, center)},
            std::nullopt};
}

// Numbers the pills from 1 in the order given: {0.25, 0.75} yields "pill-1" at 0.25 and "pill-2"
// at 0.75. `current` is resolved on its own and is not checked against the pills.
TargetSearchSetup discreteOver(PanelScene& scene, const CapturedTarget& target,
                               const std::vector<double>& values, double current) {
    DiscreteSearchSetup discrete;
    for (const double value : values) {
        // The size is read before the push, so the first pill gets 0 + 1.
        discrete.pills.push_back({"pill-" + std::to_string(discrete.pills.size() + 1),
                                  scene.resolved(target, value), 1.0, false});
    }
    discrete.current = scene.resolved(target, current);
    return {TargetSearchMode::discrete, std::nullopt, discrete};
}

// The continuous cases put the centre at 0.5 and the live value at 0.9, so the 0.90 in their
// summaries can only come from the host's control. In the discrete cases the live value, the
// current value and the first pill agree at 0.9.
TEST(ReaperProbePanelSearchSetup, TheSummaryNamesTheRangeOrThePillsAndTheCurrentValue) {
    struct Case {
        const char* name;
        bool discrete;
        std::vector<double> values; // minimum and maximum, or the pills
        bool follows;
        bool automated;
        std::string summary;
    };
    const std::vector<Case> cases = {
        {"detached",
         false,
         {0.2, 0.8},
         false,
         false,
         "Continuous 0.20 - 0.80; Detached Current 0.90"},
        {"following the centre",
         false,
         {0.2, 0.8},
         true,
         false,
         "Continuous 0.20 - 0.80; Detached Current 0.90; follows center"},
        {"automated",
         false,
         {0.2, 0.8},
         false,
         true,
         "Continuous 0.20 - 0.80; Automation-Overridden Current 0.90"},
        {"one pill", true, {0.9}, false, false, "Discrete 1 pill; Current 0.90"},
        {"three pills", true, {0.9, 0.5, 0.1}, false, false, "Discrete 3 pills; Current 0.90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelScene scene;
        // A fixed two-decimal label makes the expected texts exact, whatever the control's default
        // wording.
        scene.host.control(PanelScene::gainId()).label = twoDecimals;
        scene.host.control(PanelScene::gainId()).value = 0.9;
        scene.host.control(PanelScene::gainId()).automated = c.automated;
        ReaperProbePanel& panel = scene.open();
        ASSERT_TRUE(panel.setAdjustRangeFollowsCenter(c.follows));
        // A copy: the case's setup never enters the panel's list. The summary is made from the
        // target passed in, together with the host's live state and the panel's follow setting.
        CapturedTarget gain = panel.adjustTargets().targets.at(0);
        gain.searchSetup = c.discrete ? discreteOver(scene, gain, c.values, 0.9)
                                      : continuousOver(scene, gain, c.values[0], c.values[1], 0.5);
        EXPECT_EQ(panel.targetSearchSetupSummary(gain), c.summary);
    }
}

TEST(ReaperProbePanelSearchSetup, TextsForMissingSetupsRejectionsAndAnEmptyHistogram) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    CapturedTarget gain = panel.adjustTargets().targets.at(0);
    EXPECT_EQ(panel.voteHistogramSummary(gain), "");
    // Only the mode changes here, so the summary has to look for the setup of the active mode and
    // not settle for the continuous one still present.
    gain.searchSetup->activeMode = TargetSearchMode::discrete;
    EXPECT_EQ(panel.targetSearchSetupSummary(gain), "Discrete setup unavailable");
    // A default setup is in continuous mode with neither half filled, which reads differently from
    // having no setup at all, as the reset below shows.
    gain.searchSetup = TargetSearchSetup{};
    EXPECT_EQ(panel.targetSearchSetupSummary(gain), "Continuous setup unavailable");
    gain.searchSetup.reset();
    EXPECT_EQ(panel.targetSearchSetupSummary(gain), "Search setup unavailable");
    // The refusal returns false, and an empty reason is replaced by a general text so that the
    // status line is never left blank by it.
    EXPECT_FALSE(panel.rejectSearchSetupEdit(""));
    EXPECT_EQ(panel.searchSetupEditStatus(), "Search Setup edit was rejected");
    EXPECT_FALSE(panel.rejectSearchSetupEdit("Not here"));
    EXPECT_EQ(panel.searchSetupEditStatus(), "Not here");
    // Without a run there is nothing to fill.
    scene.host.calls.clear();
    // Succeeding with nothing to do must not touch the status: the earlier rejection text still
    // stands afterwards.
    EXPECT_TRUE(panel.compatibilityFillActiveRun({PanelScene::gainId()}));
    EXPECT_EQ(panel.searchSetupEditStatus(), "Not here");
}

TEST(ReaperProbePanelSearchSetup, AMovedCentreKeepsWhatTheHostTook) {
    PanelScene scene;
    scene.host.control(PanelScene::gainId()).writeGrid = 0.25; // 0.6 lands on 0.5
    ReaperProbePanel& panel = scene.open();
    EXPECT_TRUE(panel.moveAdjustTargetCenter(0, 0.6));
    EXPECT_DOUBLE_EQ(*scene.host.control(PanelScene::gainId()).value, 0.5);
    const AdjustTargetList stored =
        deserializeAdjustTargets(*scene.host.activeProject().storedTargetsText);
    // The stored centre is the 0.5 read back from the control, not the 0.6 asked for. Storing the
    // request would leave the saved centre and the live value apart.
    EXPECT_DOUBLE_EQ(stored.targets.at(0).searchSetup->continuous->center.value, 0.5);
    EXPECT_EQ(serializeAdjustTargets(stored), serializeAdjustTargets(panel.adjustTargets()));
}

TEST(ReaperProbePanelSearchSetup, AFailedSaveAfterALiveWriteGivesTheHostItsValueBack) {
    for (const bool discrete : {false, true}) {
        SCOPED_TRACE(discrete ? "current pill" : "centre");
        PanelScene scene;
        if (discrete) {
            // The pan starts on "pill-1" at 0.25, so choosing "pill-2" asks for 0.75 and the host
            // really has something to give back.
            storeMixerRowFirst(scene, TargetKind::trackPan, 0.25, 1.0, [](auto& s, auto& t) {
                return discreteOver(s, t, {0.25, 0.75}, 0.25);
            });
        }
        ReaperProbePanel& panel = scene.open();
        const TargetIdentity identity = panel.adjustTargets().targets.at(0).identity;
        const double before = *scene.host.getTargetValue(identity);
        // Copied before the failing edit, as the reference for an unchanged list.
        const AdjustTargetList list = panel.adjustTargets();
        scene.host.failing.insert("saveAdjustTargets");
        EXPECT_FALSE(discrete ? panel.selectAdjustTargetPill(0, "pill-2")
                              : panel.moveAdjustTargetCenter(0, 0.6));
        EXPECT_EQ(panel.searchSetupEditStatus(),
                  "Search Setup edit could not be saved to project extstate");
        EXPECT_DOUBLE_EQ(*scene.host.getTargetValue(identity), before);
        // An unchanged value alone would also fit an edit that never wrote. Two writes or more
        // show that the value went out and came back.
        EXPECT_GE(scene.host.writes.size(), 2U); // the edit's write, then "before"
        EXPECT_EQ(panel.adjustTargets(), list);
    }
}

// The refused edits share one scene, and each has to leave the list as it was, so a later case
// starts from the same rows as the first.
TEST(ReaperProbePanelSearchSetup, RowEditsByIndexRefuseWhatTheyCannotDo) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    const AdjustTargetList list = panel.adjustTargets();
    struct Case {
        const char* name;
        std::function<bool()> edit;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"a row past the end", [&] { return panel.setAdjustTargetContinuousMinimum(9, 0.2); },
         "Adjust target is unavailable"},
        {"a pill on a continuous row", [&] { return panel.addAdjustTargetPill(0, 0.2, 1.0); },
         "Discrete Search Setup is unavailable"},
        {"a weight on a continuous row",
         [&] { return panel.setAdjustTargetPillWeight(0, "pill-1", 1.0); },
         "Discrete Search Setup is unavailable"},
        {"a current pill on a continuous row",
         [&] { return panel.moveAdjustTargetCurrentPill(0, 0.2); },
         "Host could not move the Current Value Pill"},
        {"an unreadable centre",
         [&] {
             // The failure covers this one edit. It is cleared before returning because the pill
             // added after the loop needs a host that works again.
             scene.host.failing.insert("resolveTargetSearchValue");
             const bool moved = panel.moveAdjustTargetCenter(0, 0.5);
             scene.host.failing.clear();
             return moved;
         },
         "Invalid Target Search Center"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.edit());
        EXPECT_EQ(panel.searchSetupEditStatus(), c.status);
        EXPECT_EQ(panel.adjustTargets(), list);
    }
    // The switch has to come first: the same kind of pill edit was refused above while the row was
    // continuous, and is accepted once the row is discrete.
    EXPECT_TRUE(panel.setAdjustTargetSearchMode(0, TargetSearchMode::discrete));
    EXPECT_EQ(panel.adjustTargets().targets.at(0).searchSetup->activeMode,
              TargetSearchMode::discrete);
    EXPECT_TRUE(panel.addAdjustTargetPill(0, 0.7, std::nullopt));
    // Both lists pass through the same serializer, so this compares what would be stored: the
    // accepted edits have reached the host as well as the panel.
    EXPECT_EQ(serializeAdjustTargets(scene.host.loadAdjustTargets()),
              serializeAdjustTargets(panel.adjustTargets()));
}

TEST(ReaperProbePanelSearchSetup, APhaseInvertNudgeToggles) {
    PanelScene scene;
    const MixerRow phase =
        storeMixerRowFirst(scene, TargetKind::trackPhaseInvert, 0.0, 1.0,
                           [](auto& s, auto& t) { return discreteOver(s, t, {0.0, 1.0}, 0.0); });
    phase.control->steps = {0.0, 1.0};
    ReaperProbePanel& panel = scene.open();
    // The value goes 0 to 1, 1 to 0, then 0 to 1 again. A nudge of 0.01 crosses the whole step,
    // where plain addition would give 0.01, which is not one of the control's two steps.
    for (const double delta : {0.01, -0.01, 0.5}) {
        const double before = *phase.control->value;
        EXPECT_TRUE(panel.nudgeTopAdjustTarget(delta)) << panel.searchSetupEditStatus();
        EXPECT_DOUBLE_EQ(*phase.control->value, 1.0 - before);
    }
}

TEST(ReaperProbePanelSearchSetup, TheVoteSummaryListsEachValueWithItsThreeCounts) {
    PanelScene scene;
    scene.host.control(PanelScene::gainId()).label = twoDecimals;
    ReaperProbePanel& panel = scene.open();
    scene.prepareRun();
    scene.host.transport = {.readable = true,
                            .playing = true,
                            .position = 2.0,
                            .loopRange = ListenTimeRange{2.0, 6.0},
                            .repeat = true};
    const auto tickWhile = [&](const std::function<bool()>& running) {
        // The limit of 1000 ticks, about 33 seconds of simulated time, lets a run that never
        // settles fail an assertion instead of hanging the test.
        for (int n = 0; running() && n < 1000; ++n) {
            // The transport and the fade advance by the same 1/30 second, so the run sees a play
            // position that matches the time its fade has spent.
            scene.host.advanceTransport(1.0 / 30);
            scene.access().advanceRunFade(1.0 / 30);
        }
    };
    const ListenRunCoordinator& run = scene.access().run();
    ASSERT_TRUE(panel.resumeAuditionProbe());
    // The opening transition has to finish before the vote, and the vote starts a transition of
    // its own that is waited out next.
    tickWhile([&] { return run.matchTransitionInProgress(); });
    ASSERT_TRUE(panel.voteCurrentCandidate());
    tickWhile(
        [&] { return run.snapshot(false).transitionPhase != ListenRunTransitionPhase::none; });
    // One match decided: the chosen value and the other one, in the bins' order.
    const ListenRunSnapshot snapshot = run.snapshot(false);
    const SharedVoteHistogram& histogram = snapshot.targetFeedback.at(0).voteHistogram;
    const std::vector<VoteHistogramBin> bins(histogram.begin(), histogram.end());
    ASSERT_EQ(bins.size(), 2U);
    std::string expected = "Votes (+1 green, 0 amber neutral, -1 red): ";
    for (const VoteHistogramBin& bin : bins) {
        expected += bin.value.label;
        // The counts read green, amber, red. The value that was not chosen gets a neutral vote,
        // not a red one: with the first bin chosen the counts are [1/0/0] and then [0/1/0].
        expected += bin.green == 1 ? " [1/0/0]" : " [0/1/0]";
        expected += &bin == &bins.front() ? "; " : "";
    }
    // Without this the expected text, built from the bins themselves, would also match a histogram
    // in which neither value or both had won.
    EXPECT_EQ(bins[0].green + bins[1].green, 1);
    EXPECT_EQ(panel.voteHistogramSummary(panel.adjustTargets().targets.at(0)), expected);
    EXPECT_NE(panel.targetRowDisplay(panel.adjustTargets().targets.at(0)).detail.find(expected),
              std::string::npos);
}

// A nudge keeps to the control's own legal range: a volume reaches up to +12 dB.
TEST(ReaperProbePanelSearchSetup, ANudgeAboveUnityGainKeepsTheVolume) {
    PanelScene scene;
    const MixerRow volume =
        storeMixerRowFirst(scene, TargetKind::trackVolume, 2.0, 4.0,
                           [](auto& s, auto& t) { return continuousOver(s, t, 0.5, 3.0, 2.0); });
    ReaperProbePanel& panel = scene.open();
    EXPECT_TRUE(panel.nudgeTopAdjustTarget(0.01)) << panel.searchSetupEditStatus();
    EXPECT_NEAR(*volume.control->value, 2.01, 1e-12);
    EXPECT_NEAR(panel.adjustTargets().targets.at(0).searchSetup->continuous->center.value, 2.01,
                1e-12);
}

TEST(ReaperProbePanelSearchSetup, ANudgeByNoNumberMovesNothing) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    ASSERT_TRUE(panel.setAdjustRangeFollowsCenter(true)); // a centre past an end takes the range
    const AdjustTargetList list = panel.adjustTargets();
    // NaN compares false with every number, so a plain range check can let it through, while
    // infinity could be clamped to a legal end and pass for a real move. Both have to be refused
    // before anything is written.
    for (const double delta : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(panel.nudgeTopAdjustTarget(delta));
    }
    // The fake host records its writes, so an empty record shows that no value was sent, not even
    // the old one again.
    EXPECT_TRUE(scene.host.writes.empty());
    EXPECT_EQ(panel.adjustTargets(), list);
}

// The panel's own centre write is no touch of the user's: the range just set stays.
TEST(ReaperProbePanelSearchSetup, ACentreMoveIsNotCapturedAsATouch) {
    PanelScene scene;
    const MixerRow volume =
        storeMixerRowFirst(scene, TargetKind::trackVolume, 1.0, 4.0,
                           [](auto& s, auto& t) { return continuousOver(s, t, 0.5, 3.0, 1.0); });
    ReaperProbePanel& panel = scene.open();
    ASSERT_TRUE(panel.setTouchedTargetCaptureEnabled(true));
    // This tick has to come before the move. Were the watch to begin afterwards, it would start
    // from 2.5 and the next tick would have no change to mistake for a touch.
    ASSERT_FALSE(panel.tickTargetCaptureForAdjust()); // the watch begins
    ASSERT_TRUE(panel.moveAdjustTargetCenter(0, 2.5));
    const AdjustTargetList moved = panel.adjustTargets();
    EXPECT_FALSE(panel.tickTargetCaptureForAdjust());
    EXPECT_EQ(panel.adjustTargets(), moved);
    // No row asks to be revealed either, which a captured touch could otherwise cause without a
    // visible change to the list.
    EXPECT_TRUE(panel.takeAdjustTargetRowRevealIds().empty());
    const ContinuousSearchSetup& range = *moved.targets.at(0).searchSetup->continuous;
    // The new centre of 2.5 lies inside 0.5 to 3.0, so neither end has a reason to move.
    EXPECT_DOUBLE_EQ(range.minimum.value, 0.5);
    EXPECT_DOUBLE_EQ(range.maximum.value, 3.0);
    EXPECT_DOUBLE_EQ(*volume.control->value, 2.5);
}

} // namespace
} // namespace tonvik
