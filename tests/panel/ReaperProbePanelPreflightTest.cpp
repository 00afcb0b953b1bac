// What the panel gathers from the host for the Listen preflight, and the automation summary.

#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PanelScene;

// Project 1 with a third control, F2's Gain, stored as a third target.
struct PreflightScene : PanelScene {
    // Built from the same track, plug-in and parameter keys as the fake host's control, so the id
    // can serve both to store the target and to find its control.
    static std::string guitarGainId() {
        return stableTargetId(fixture::parameterOf("T2", "F2", 3));
    }

    PreflightScene() {
        // The order matters: the tests edit the stored list by index, with 0 for Gain, 1 for Mode
        // and 2 for the guitar's Gain.
        storeTargets({gainId(), modeId(), guitarGainId()});
        // A valid Listen window is part of the ready state. A test that wants it missing has to
        // make the host's answer fail or clear it.
        host.activeProject().listenWindowCandidates.timeSelection = ListenTimeRange{2.0, 6.0};
    }

    // Rewrites the stored targets and has the panel read them back.
    void editStored(const std::function<void(AdjustTargetList&)>& edit) {
        // The edit goes from the host's list through the serialized text and back into the panel,
        // so it takes the same form as a real stored change. The reload is needed because the
        // panel works on its own list, and open() must have run before because the panel is used
        // here.
        AdjustTargetList list = host.loadAdjustTargets();
        edit(list);
        host.activeProject().storedTargetsText = serializeAdjustTargets(list);
        panel->reloadAdjustTargetsFromProject();
    }
};

// Puts the three targets through changing states and compares two counts of them: the facts in the
// preflight snapshot and the sentence of the summary. The two do not sort targets alike, so each
// step checks both. The scene is not reset between the steps, and later results depend on earlier
// changes.
TEST(ReaperProbePanelPreflight, CountsEveryTargetOnceAndUnsupportedAutomationBesides) {
    PreflightScene scene;
    ReaperProbePanel& panel = scene.open();
    EXPECT_EQ(panel.automationPreflightSummary(), "Listen varies 3 targets");
    const ListenPreflightSnapshot ready = panel.listenPreflightSnapshot();
    EXPECT_TRUE(ready.ordinaryPreparationReady);
    // Fields not named in the initializer take their defaults, so the comparison also fails if a
    // target turns up in a class that is not listed.
    EXPECT_EQ(ready.targets, (ListenTargetReadinessFacts{.totalTargets = 3, .varyingTargets = 3}));

    // Unreadable, hidden and automation-excluded; the third writes automation it cannot.
    scene.host.control(PanelScene::gainId()).value = std::nullopt;
    // Mode keeps its default policy here, so being automated is enough to exclude it. The guitar's
    // Gain is automated too but is given a writing policy below and goes on varying.
    scene.host.control(PanelScene::modeId()).automated = true;
    scene.host.control(PreflightScene::guitarGainId()).automated = true;
    scene.host.control(PreflightScene::guitarGainId()).automationUnsupportedReason = "Take FX";
    scene.editStored([](AdjustTargetList& list) {
        list.targets[2].automationPolicy = AutomationTargetPolicy::writeListenWindow;
    });
    // Each target falls into one class: Gain is stale, Mode excluded and the guitar's Gain
    // varying, which gives 1 + 1 + 1 = 3. The unsupported automation is counted on top, for the
    // target that already varies, so the figures add up to more than the total.
    EXPECT_EQ(panel.listenPreflightSnapshot().targets,
              (ListenTargetReadinessFacts{.totalTargets = 3,
                                          .varyingTargets = 1,
                                          .automationExcludedTargets = 1,
                                          .staleTargets = 1,
                                          .unsupportedAutomationTargets = 1}));
    // The summary has no stale class: the unreadable target still varies there.
    EXPECT_EQ(panel.automationPreflightSummary(),
              "Listen varies 2 targets; 1 automated target excluded; 1 unsupported automation row");

    // Gain can be read again, so it no longer has a second reason to be left out besides being
    // hidden.
    scene.host.control(PanelScene::gainId()).value = 0.4;
    scene.editStored([](AdjustTargetList& list) {
        list.targets[0].hidden = true;
        list.targets[1].participates = false;
        list.targets[2].searchSetup.reset(); // no setup: stale
    });
    // Gain is hidden, Mode has participation off and the guitar's Gain is stale, again three in
    // all. Mode is still automated but is counted under participation and not as excluded. The
    // stale target no longer counts as unsupported automation here.
    EXPECT_EQ(panel.listenPreflightSnapshot().targets,
              (ListenTargetReadinessFacts{.totalTargets = 3,
                                          .participationOffTargets = 1,
                                          .hiddenTargets = 1,
                                          .staleTargets = 1}));
    // Without a stale class the guitar's Gain appears here under its unsupported automation alone.
    // It has no setup and so is not among the varying targets.
    EXPECT_EQ(panel.automationPreflightSummary(),
              "Listen varies 0 targets; 1 target participation off; 1 hidden target; 1 "
              "unsupported automation row");

    scene.editStored([](AdjustTargetList& list) {
        list.targets[1].hidden = true;
        list.targets[2].hidden = true;
    });
    // Hidden comes before the other reasons: Mode still has participation off and the guitar's
    // Gain still lacks a setup and support for automation, yet each is counted once, as hidden.
    EXPECT_EQ(panel.automationPreflightSummary(), "Listen varies 0 targets; 3 hidden targets");
    // With an empty list the sentence keeps its first part and gives a count of 0.
    scene.editStored([](AdjustTargetList& list) { list.targets.clear(); });
    EXPECT_EQ(panel.automationPreflightSummary(), "Listen varies 0 targets");
}

// Each row of the table changes the fake host after the panel is open, so the state has to come
// from a new look at the host and not from what was found at opening. The snapshot's state number
// and the status text are checked for the same scene.
TEST(ReaperProbePanelPreflight, ReadsTheNormGainStateFromDiscovery) {
    // The two identities differ in placement, which decides how the status text names the chain:
    // "Master FX" for one, the track's name and "Track FX" for the other.
    const NormGainStageIdentity master{
        "MASTER", "Master", "{NG}", std::nullopt, 0, NormGainStagePlacement::master, 0};
    const NormGainStageIdentity track{
        "T2", "Guitar", "{NG2}", std::nullopt, 0, NormGainStagePlacement::track, 0};
    const struct {
        const char* name;
        std::function<void(fake::FakeHostAdapter&)> scene;
        std::int32_t state;
        std::string text;
    } cases[] = {
        {"none", [](fake::FakeHostAdapter&) {}, 0,
         "You can place Tonvik Norm Gain (JSFX) anywhere in a track or master FX chain."},
        {"one enabled on the master",
         [&](fake::FakeHostAdapter& host) {
             // Compared with the other rows, the first value is the gain in the text, the fourth
             // says whether the stage is enabled and the last marks a legacy stage.
             host.activeProject().normGainStages.push_back({master, {-1.5, -60, 42, true, false}});
         },
         1, "Master FX\nGain -1.5 dB \u00b7 Enabled"},
        {"one bypassed on a track",
         [&](fake::FakeHostAdapter& host) {
             // A bypassed stage has the same state, 1, as an enabled one; just the text tells them
             // apart. A positive gain is shown with its sign.
             host.activeProject().normGainStages.push_back({track, {2.0, -60, 42, false, false}});
         },
         1, "Guitar - Track FX\nGain +2.0 dB \u00b7 Bypassed"},
        {"duplicates",
         [&](fake::FakeHostAdapter& host) {
             // Two stages count as duplicates even in different chains, one on the master and one
             // on a track.
             host.activeProject().normGainStages.push_back({master, {}});
             host.activeProject().normGainStages.push_back({track, {}});
         },
         2, "Duplicate Tonvik Norm Gain Stages"},
        {"nested only",
         [](fake::FakeHostAdapter& host) { host.activeProject().nestedNormGainStages = 1; }, 3,
         "Place Norm Gain directly in a track or master FX chain before preparing."},
        {"discovery fails",
         [](fake::FakeHostAdapter& host) { host.failing.insert("discoverNormGainStage"); }, 4,
         "Tonvik Norm Gain Stage stale or unreadable"},
        {"the stage cannot be read",
         [&](fake::FakeHostAdapter& host) {
             // Here the stage is found and the failure comes when it is read. The result is the
             // same state, 4, as when the discovery itself fails.
             host.activeProject().normGainStages.push_back({master, {}});
             host.failing.insert("readNormGainStageState");
         },
         4, "Tonvik Norm Gain Stage stale or unreadable"},
        {"legacy",
         [&](fake::FakeHostAdapter& host) {
             // The legacy mark outranks the enabled flag: this stage is enabled, yet it gets state
             // 6 and not 1.
             host.activeProject().normGainStages.push_back({master, {0, -60, 42, true, true}});
         },
         6, "Legacy Norm Gain: replace with Tonvik Norm Gain (Fixed)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreflightScene scene;
        ReaperProbePanel& panel = scene.open();
        c.scene(scene.host);
        const ListenPreflightSnapshot snapshot = panel.listenPreflightSnapshot();
        EXPECT_EQ(snapshot.appliedLevelTarget.state, c.state);
        const ProductNormGainStatus status = panel.productNormGainStatus();
        EXPECT_EQ(status.statusText, c.text);
        // The toggle belongs to state 1 alone, where there is exactly one usable stage to switch.
        // It stays available for a bypassed stage, as that is how the stage is enabled again.
        EXPECT_EQ(status.toggleTitle.empty(), c.state != 1);
        EXPECT_EQ(status.toggleEnabled, c.state == 1);
    }
}

// The snapshot is still delivered when the host's facts are unusable: a bad number is replaced by
// a default, and a failed call is treated like an empty answer that leads to an issue.
TEST(ReaperProbePanelPreflight, UnreadableHostFactsBecomeDefaultsAndIssues) {
    PreflightScene scene;
    ReaperProbePanel& panel = scene.open();
    // A cap of -1 cannot limit a render, so the snapshot is expected to carry 8 seconds instead.
    scene.host.settings.listenRenderCapSeconds = -1.0;
    // The scene's time selection is still stored, but the failing call hides it from the panel.
    scene.host.failing.insert("listenWindowCandidates");
    const ListenPreflightSnapshot snapshot = panel.listenPreflightSnapshot();
    EXPECT_EQ(snapshot.renderCapSeconds, 8.0);
    // No selection, and the hint that the Level Target has no Norm Gain stage to apply it.
    ASSERT_EQ(snapshot.issues.size(), 2u);
    EXPECT_EQ(snapshot.issues[0].code, 0);
    EXPECT_EQ(snapshot.issues[1].code, 9);
    // The count of 4 does not depend on either failure and must come through unchanged.
    EXPECT_EQ(snapshot.candidatesToPrepare, (CandidatesToPrepareFact{4, true}));
}

} // namespace
} // namespace tonvik
