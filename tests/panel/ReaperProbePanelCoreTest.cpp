// The panel itself: its ownership, the mode switch, the Space key, candidate plans over a
// moving ground and the window-less show and raise.

#include "tests/panel/PanelScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PanelScene;

// Logs undo block ends and its own destruction into a log that outlives it.
class RecordingHost : public fake::FakeHostAdapter {
  public:
    // The log is held by reference, so the test declares its vector before the panel; the entry
    // written at destruction then still has a place to go.
    explicit RecordingHost(std::vector<std::string>& log) : log_(log) {}
    // This body runs before the base class is torn down. The entry is therefore last in the log
    // only if everything that still writes through the adapter has been destroyed first.
    ~RecordingHost() override { log_.push_back("adapter destroyed"); }
    void endUndoBlock(const std::string& description, bool flag) override {
        // The entry is made before the call is passed on, and the flag becomes its ending. A block
        // closed with false ends in "not applied", which the test searches for.
        log_.push_back("endUndoBlock " + description + (flag ? " applied" : " not applied"));
        FakeHostAdapter::endUndoBlock(description, flag);
    }
    bool setTargetValue(const TargetIdentity& target, double value) override {
        // std::to_string prints six decimals, so a write of 0.25 is logged as "setTargetValue
        // 0.250000". Logging comes before the base call, so an entry proves that a write was
        // tried, not that it succeeded.
        log_.push_back("setTargetValue " + std::to_string(value));
        return FakeHostAdapter::setTargetValue(target, value);
    }

  private:
    std::vector<std::string>& log_;
};

// Destroys a panel in the middle of a drag and reads the order of the teardown from the log: the
// start value is written back, the undo block is closed as not applied, and only then does the
// adapter go.
TEST(ReaperProbePanel, TheAdapterOutlivesTheRowCommandsThatRestoreADragOnDestruction) {
    std::vector<std::string> log;
    standin::ReaperStandin reaper;
    auto host = std::make_unique<RecordingHost>(log);
    host->addFxParameter("T1", "F1", 3, "Gain", "EQ").value = 0.25;
    const std::string id = stableTargetId(fixture::parameterOf("T1", "F1", 3));
    CapturedTarget target = host->control(id).capture;
    // The host resolves the search values from 0.1, 0.9 and 0.25. The last equals the control's
    // own value, so the row and the project agree before the drag starts.
    target.searchSetup = TargetSearchSetup{
        TargetSearchMode::continuous,
        ContinuousSearchSetup{host->resolveTargetSearchValue(target.identity, 0.1).value(),
                              host->resolveTargetSearchValue(target.identity, 0.9).value(),
                              host->resolveTargetSearchValue(target.identity, 0.25).value()},
        std::nullopt};
    AdjustTargetList list;
    list.targets = {target};
    // The list has to be in the project before the reload below, which is what gives the panel the
    // row to drag.
    host->activeProject().storedTargetsText = serializeAdjustTargets(list);
    // Taken before ownership moves into the panel. The pointer is good only until the panel is
    // reset, so everything after that is judged from the log.
    fake::FakeHostAdapter* seen = host.get();

    // No window: closing it on destruction leaves the drag to the row commands' destructor.
    auto panel = std::make_unique<ReaperProbePanel>(*reaper.api(), nullptr, std::move(host));
    panel->reloadAdjustTargetsFromProject();
    ReaperProbePanelTestAccess access(*panel);
    ASSERT_TRUE(panel->beginAdjustTargetRowGesture(id, ContinuousTargetGesture::Center));
    ASSERT_TRUE(panel->updateAdjustTargetRowGesture(0.9));
    // The drag must really have changed the control, otherwise a write back to 0.25 would prove
    // nothing.
    ASSERT_NE(seen->control(id).value, 0.25);
    // Drops the entries of the drag itself, so whatever is found below was logged by the
    // destruction.
    log.clear();
    panel.reset();
    // Stops here on an empty log, because back() on an empty vector is undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "adapter destroyed");
    const auto restore = std::find(log.begin(), log.end(), "setTargetValue 0.250000");
    // Matches on the start and end of the entry, so the wording of the undo description does not
    // matter.
    const auto closed = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.starts_with("endUndoBlock") && line.ends_with("not applied");
    });
    EXPECT_NE(restore, log.end());
    // Needed beside the order check: if no block was closed, this iterator is end(), and a restore
    // that was found would still compare as earlier.
    EXPECT_NE(closed, log.end());
    EXPECT_LT(restore, closed);
}

// A host whose last load met a stored list it could not read.
class UnreadableListHost : public fake::FakeHostAdapter {
  public:
    // Both keys start unset, which reports nothing unreadable. The tests change them between
    // reloads to play several loads on one panel.
    std::optional<std::string> key;
    std::optional<std::string> levelKey;
    std::optional<std::string> unreadableAdjustTargetsKey() override { return key; }
    std::optional<std::string> unreadableLevelTargetKey() override { return levelKey; }
};

// One panel is reloaded three times with a different key each time. Each load must replace the
// status of the one before, so a message already told does not silence the next.
TEST(ReaperProbePanel, AStoredListThatCannotBeReadIsToldForEachKeptText) {
    standin::ReaperStandin reaper;
    auto owned = std::make_unique<UnreadableListHost>();
    // The reference is taken before the pointer is moved. Moving a unique_ptr leaves the object
    // where it is, so the test can keep changing the keys while the panel owns the host.
    UnreadableListHost& host = *owned;
    auto panel = std::make_unique<ReaperProbePanel>(*reaper.api(), nullptr, std::move(owned));
    host.key = "adjust_targets_unreadable_1";
    panel->reloadAdjustTargetsFromProject();
    EXPECT_EQ(panel->searchSetupEditStatus(), "The stored targets could not be read; they are "
                                              "kept as adjust_targets_unreadable_1.");
    host.key = "adjust_targets_unreadable_2";
    panel->reloadAdjustTargetsFromProject();
    EXPECT_EQ(panel->searchSetupEditStatus(), "The stored targets could not be read; they are "
                                              "kept as adjust_targets_unreadable_2.");
    host.key = "";
    panel->reloadAdjustTargetsFromProject();
    EXPECT_EQ(panel->searchSetupEditStatus(),
              "The stored targets could not be read; they stay stored as they are.");
}

// The Level Target is told as the list is: once for each text kept, beside the list's text
// when both are told by one load.
TEST(ReaperProbePanel, AStoredLevelTargetThatCannotBeReadIsToldOnce) {
    standin::ReaperStandin reaper;
    auto owned = std::make_unique<UnreadableListHost>();
    UnreadableListHost& host = *owned;
    auto panel = std::make_unique<ReaperProbePanel>(*reaper.api(), nullptr, std::move(owned));
    const std::string level = "The stored Level Target could not be read; it is kept as "
                              "optimizer_level_target_v1_unreadable_1.";
    // Only the Level Target's key is set for this first load, so its message stands alone in the
    // status.
    host.levelKey = "optimizer_level_target_v1_unreadable_1";
    panel->reloadAdjustTargetsFromProject();
    EXPECT_EQ(panel->searchSetupEditStatus(), level);
    // The Level Target's key stays as it was, so this second load tells only the list's text and
    // does not repeat the other.
    host.key = "adjust_targets_unreadable_1";
    panel->reloadAdjustTargetsFromProject();
    EXPECT_EQ(panel->searchSetupEditStatus(), "The stored targets could not be read; they are "
                                              "kept as adjust_targets_unreadable_1.");
    // Both keys differ from the previous load, so one status carries both messages, the list's
    // first.
    host.key = "adjust_targets_unreadable_2";
    host.levelKey = "";
    panel->reloadAdjustTargetsFromProject();
    EXPECT_EQ(panel->searchSetupEditStatus(),
              "The stored targets could not be read; they are kept as adjust_targets_unreadable_2. "
              "The stored Level Target could not be read; it stays stored as it is.");
}

TEST(ReaperProbePanel, BlindModeOpensTheReviewOnlyWithoutACommittedPreparation) {
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "prepared" : "nothing prepared");
        // Each pass gets its own scene, so a preparation made in one cannot decide the other.
        PanelScene scene;
        scene.open();
        if (prepared) {
            scene.prepareRun();
        }
        EXPECT_TRUE(scene.panel->setSelectedModeSegment(1));
        EXPECT_EQ(scene.panel->selectedModeSegment(), 1);
        EXPECT_FALSE(scene.access().capture().isCaptureEnabled());
        // The switch succeeds in both passes; the review shows in the pass with nothing prepared
        // and stays closed after prepareRun().
        EXPECT_EQ(scene.panel->blindPreparationReviewVisible(), !prepared);
    }
}

// Keeps two answers apart: an empty vector means there were no targets to plan, while no value at
// all means the planning was cut short.
TEST(ReaperProbePanel, CandidatePlansAreNoneWhenTheGroundMovesMidway) {
    PanelScene scene;
    ReaperProbePanel& panel = scene.open();
    ASSERT_EQ(panel.adjustTargets().targets.size(), 2u);
    // Called without a list, the panel plans its own two targets, hence two plans.
    const std::optional<std::vector<CandidateTargetPlan>> whole = panel.candidateTargetPlans();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 2u);
    const std::optional<std::vector<CandidateTargetPlan>> none =
        panel.candidateTargetPlans(AdjustTargetList{});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    // The first row's plan is resolved by the second call on; the twin resolves the same rows.
    const std::vector<std::pair<std::string, std::function<void()>>> moves = {
        {"tab switched to a copy", [&] { scene.host.switchToProject(PanelScene::kCopy); }},
        {"lifecycle notified", [&] { panel.notifyProjectLifecycleChange(); }},
    };
    for (const auto& [name, move] : moves) {
        SCOPED_TRACE(name);
        // The first move leaves the copy showing, so each pass starts by going back to the owning
        // project.
        scene.host.switchToProject(PanelScene::kOwning);
        scene.host.calls.clear();
        scene.host.afterCall(2, move);
        // With one of two rows already planned, the answer must be no value rather than a list
        // holding that single plan.
        EXPECT_FALSE(panel.candidateTargetPlans());
    }
}

TEST(ReaperProbePanel, SpaceReachesTheTransportEvenWhileBlocked) {
    PanelScene scene;
    scene.open();
    scene.blockInOther();
    scene.panel->handleSpaceKeyForNativePanel();
    EXPECT_EQ(scene.reaper.executedCommands(), (std::vector<int>{40044}));
    EXPECT_EQ(scene.panel->transportDispatchCount(), 1u);

    // Without the function the dispatch is still counted and nothing runs.
    scene.reaper.removeFunction("Main_OnCommand");
    scene.panel->handleSpaceKeyForNativePanel();
    // The list still holds the one command from the first press, while the count below goes from 1
    // to 2.
    EXPECT_EQ(scene.reaper.executedCommands(), (std::vector<int>{40044}));
    EXPECT_EQ(scene.panel->transportDispatchCount(), 2u);
}

// The stored list is cut to one target while the panel holds its earlier list, so the size after
// the raise tells which of the two it uses.
TEST(ReaperProbePanel, ARaiseReadsTheStoredTargetsBackOnlyWhileNothingUsesTheList) {
    const std::vector<std::pair<std::string, std::function<void(PanelScene&)>>> cases = {
        {"nothing held", [](PanelScene&) {}},
        {"audition hand-off",
         [](PanelScene& s) {
             s.prepareRun();
             ASSERT_TRUE(s.panel->resumeAuditionProbe());
             ASSERT_TRUE(s.panel->auditionRoutingHandoffActive());
         }},
        {"live preview",
         [](PanelScene& s) {
             s.prepareRun();
             ASSERT_TRUE(s.panel->enterCurrentCandidatePreview());
             ASSERT_TRUE(s.panel->probeCandidateActive());
         }},
    };
    for (const auto& [name, arrange] : cases) {
        SCOPED_TRACE(name);
        PanelScene scene;
        scene.open();
        // Runs after the panel is open and before the stored text changes, so the hand-off or
        // preview begins on the original list.
        arrange(scene);
        // A copy, not a reference, so a reload cannot change what the panel's list is compared
        // with.
        const AdjustTargetList inMemory = scene.panel->adjustTargets();
        scene.storeTargets({PanelScene::modeId()});
        scene.panel->showOrRaise(TonvikPanelSurface::product);
        const bool reloaded = scene.panel->adjustTargets().targets.size() == 1;
        EXPECT_EQ(reloaded, name == "nothing held");
        if (!reloaded) {
            // Size alone would miss a changed row, so a list that was kept is compared whole.
            EXPECT_EQ(scene.panel->adjustTargets(), inMemory);
        }
    }
}

} // namespace
} // namespace tonvik
