// A tab closed while the adapter holds work for it: after a close right after any REAPER call
// of the hand-off's apply and restore, of a solo/mute restore, and while a batch's settling
// question is open, the other tab's batches are never refused for the closed project, and the
// project opened again (at a new address or at the closed one's) gets its outputs back
// through the stale restore. A closed tab keeps no file of its media open.

#include "OpenFileRoom.h"
#include "ReaperRenderProbeScene.h"
#include "reaper/audition/ReaperAuditionRestoreMarker.h"
#include "reaper/normgain/ReaperNormGainBypassRecord.h"

#include <functional>
#include <map>

namespace tonvik::test {
namespace {

class ReaperClosedProjectTest : public ReaperRenderProbeScene {
  protected:
    // Without the settling question a batch makes no check render.
    ReaperClosedProjectTest() { host.removeFunction("ShowMessageBox"); }

    void* const showMessageBox = host.function("ShowMessageBox");

    const ResolvedListenWindow handoffWindow{.source = ListenWindowSource::loopPoints,
                                             .sourceStart = 3.0,
                                             .sourceEnd = 4.5,
                                             .start = 3.0,
                                             .end = 4.5,
                                             .renderCapSeconds = 30.0};
    int tabs = 0;

    // A tab whose master has two hardware outputs and whose "Click" track has one, with a
    // candidate pair loaded for the hand-off's window; it is the active tab.
    ReaProject* openHandoffTab() {
        ReaProject* tab = host.addProject("/Users/mix/Songs/Tab" + std::to_string(++tabs) + ".rpp");
        host.addHardwareOutput(tab->master, "Out 1/2");
        host.addHardwareOutput(tab->master, "Out 3/4");
        host.addHardwareOutput(host.addTrack(tab, "Click"), "Out 5/6");
        host.selectProject(tab);
        RetainedAuditionMedia& media = reaper().retainedAuditionMedia();
        media.window = handoffWindow;
        media.candidateRenders = {writeRender("1", sineSegments({{-26.0, 1.5}})),
                                  writeRender("2", sineSegments({{-30.0, 1.5}}))};
        media.gains = {{-6.0, true}, {6.0, true}};
        EXPECT_TRUE(reaper().loadAuditionCandidatePair(0, 1));
        return tab;
    }

    // Each output where the tab made it: two on the master, one on "Click", none elsewhere.
    static void expectOutputsBack(ReaProject* tab) {
        EXPECT_EQ(tab->master->hardwareOutputs.size(), 2u);
        for (const MediaTrack* track : tab->tracks) {
            EXPECT_EQ(track->hardwareOutputs.size(), track->name == "Click" ? 1u : 0u)
                << track->name;
        }
    }

    bool markerStored(ReaProject* tab) const {
        return recordStored(tab, kAuditionRestoreMarkerKey);
    }
    bool recordStored(ReaProject* tab, const char* key) const {
        const std::optional<std::string> text = host.projectExtState(tab, "Tonvik", key);
        return text && !text->empty();
    }

    // In the scene's own tab nothing is refused for another project; with render, a batch is
    // rendered there.
    void expectOtherTabFree(bool render = true) {
        host.selectProject(project);
        if (render) {
            const CandidateRenderBatchResult result = batch(gains({0.75}));
            EXPECT_TRUE(result.accepted && result.rendered);
        }
        EXPECT_FALSE(adapter->auditionRoutingHandoffActive());
        EXPECT_FALSE(adapter->staleAuditionRecoveryRequired());
        EXPECT_TRUE(adapter->restorePendingProjectEdits());
    }

    // The file opened again: what it recorded is restored through the stale restore, and its
    // outputs are back.
    void reopenAndRecover(const standin::ProjectFile& file, ReaProject* at) {
        recover(host.openProject(file, at));
    }
    void recover(ReaProject* again) {
        host.selectProject(again);
        // A render saved mid-way leaves its Norm Gain bypass recorded without a marker.
        const bool recorded = markerStored(again) || recordStored(again, kNormGainBypassRecordKey);
        EXPECT_EQ(adapter->staleAuditionRecoveryRequired(), recorded);
        if (recorded) {
            EXPECT_TRUE(adapter->restoreAuditionRoutingHandoff());
        }
        EXPECT_FALSE(recordStored(again, kNormGainBypassRecordKey));
        EXPECT_FALSE(adapter->auditionRoutingHandoffActive());
        expectOutputsBack(again);
        host.closeProject(again);
    }

    // A project opened again in place may be opened before the other tab renders.
    enum class Move {
        tabSwitch,
        closeReopenedElsewhere,
        closeReopenedInPlace,
        closeReopenedInPlaceFirst
    };

    // Runs the operation undisturbed to learn its calls, then once for the first and the last
    // call of each function REAPER serves it and each move (the switch after every call is the
    // hand-off sweep's): the tab is switched away from, or saved and closed, right after that
    // call. The other tab renders a batch after each first call; after each last call it is
    // asked what a batch asks first.
    void table(const char* name, const std::function<void(ReaProject*)>& setUp,
               const std::function<void()>& run) {
        ReaProject* tab = openHandoffTab();
        setUp(tab);
        const std::size_t start = host.callLog().size();
        run();
        std::map<std::string, int> counts;
        for (const std::string& function : callsAfter(start)) {
            ++counts[function];
        }
        ASSERT_FALSE(counts.empty());
        if (adapter->auditionRoutingHandoffActive()) {
            ASSERT_TRUE(adapter->restoreAuditionRoutingHandoff());
        }
        host.closeProject(tab);
        for (const Move move : {Move::tabSwitch, Move::closeReopenedElsewhere,
                                Move::closeReopenedInPlace, Move::closeReopenedInPlaceFirst}) {
            for (const auto& [function, count] : counts) {
                for (const int nth : count == 1 ? std::vector{1} : std::vector{1, count}) {
                    SCOPED_TRACE(std::string(name) + " after " + function + " " +
                                 std::to_string(nth) + " move " +
                                 std::to_string(static_cast<int>(move)));
                    runDisturbed(setUp, run, move, function, nth, nth == 1);
                }
            }
        }
    }

    void runDisturbed(const std::function<void(ReaProject*)>& setUp,
                      const std::function<void()>& run, Move move, const std::string& function,
                      int nth, bool render) {
        ReaProject* tab = openHandoffTab();
        setUp(tab);
        if (move == Move::tabSwitch) {
            host.switchProjectAfterCall(function, nth, project);
            run();
            host.clearCallFaults();
            host.selectProject(tab);
            if (adapter->auditionRoutingHandoffActive()) {
                EXPECT_TRUE(adapter->restoreAuditionRoutingHandoff());
            }
            EXPECT_FALSE(adapter->auditionRoutingHandoffActive());
            expectOutputsBack(tab);
            host.closeProject(tab);
            return;
        }
        std::optional<standin::ProjectFile> file;
        host.afterCall(function, nth, [&] {
            file = host.saveProject(tab);
            host.closeProject(tab);
        });
        run();
        host.clearCallFaults();
        EXPECT_EQ(host.closedProjectUses(), 0);
        EXPECT_EQ(host.deletedTrackUses(), 0);
        if (!file) { // the call came no more; close the tab as it is
            file = host.saveProject(tab);
            host.closeProject(tab);
        }
        if (move == Move::closeReopenedInPlaceFirst) {
            ReaProject* again = host.openProject(*file, tab);
            expectOtherTabFree(render);
            recover(again);
            return;
        }
        expectOtherTabFree(render);
        reopenAndRecover(*file, move == Move::closeReopenedInPlace ? tab : nullptr);
    }
};

TEST_F(ReaperClosedProjectTest, ACloseDuringTheHandoffApplyOrRestoreNeverKeepsOutputsAway) {
    table(
        "apply", [](ReaProject*) {}, [&] { adapter->applyAuditionRoutingHandoff(handoffWindow); });
    table(
        "restore",
        [&](ReaProject*) { ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(handoffWindow)); },
        [&] { adapter->restoreAuditionRoutingHandoff(); });
}

TEST_F(ReaperClosedProjectTest, ACloseDuringASoloMuteRestoreLeavesNothingPendingElsewhere) {
    std::vector<RenderRelevantTrackMixState> recorded;
    table(
        "solo/mute restore",
        [&](ReaProject* tab) {
            host.addTrack(tab, "Bass");
            recorded = adapter->renderRelevantProjectStateFingerprint();
            ASSERT_FALSE(recorded.empty());
            recorded.front().mute = !recorded.front().mute;
            recorded.back().solo = 1;
        },
        [&] { adapter->restoreProjectSoloMute(recorded); });
}

// The tab is saved and closed while a batch asks whether to wait for a slow plug-in, with the
// batch's temporary changes of that tab held for their restore.
TEST_F(ReaperClosedProjectTest, ACloseWhileTheSettlingQuestionIsOpenLeavesNothingHeld) {
    host.restoreFunction("ShowMessageBox", showMessageBox);
    // The question needs a render context, and so media read from a file.
    const std::string media = (folder / "slow.wav").string();
    standin::writeAudioFile(
        media, standin::StandinPcmSource::tone(440.0, 0.25, 48000.0, 3.0)->interleaved(), 2,
        48000.0);
    for (const Move reopen : {Move::closeReopenedElsewhere, Move::closeReopenedInPlace,
                              Move::closeReopenedInPlaceFirst}) {
        SCOPED_TRACE(static_cast<int>(reopen));
        ReaProject* tab = openHandoffTab();
        MediaTrack* slow = host.addTrack(tab, "Slow");
        host.addSourceItem(slow, standin::StandinPcmSource::fromFile(media));
        const int fx =
            host.addFx(slow, "Slow", {{"Gain", "gain", 0.5}}, standin::kSlowSettlingFxIdent);
        host.appendFx(slow, host.newStaticNormGain());
        TargetIdentity target;
        target.kind = TargetKind::fxParameter;
        target.fxParameter =
            FxParameterAddress{host.trackGuidText(slow), host.fxGuidText(slow, fx), fx, 0, 0};
        std::optional<standin::ProjectFile> file;
        host.messageBoxQuestions.clear();
        host.messageBoxAnswers = {reaperapi::kMessageBoxYes};
        host.whileMessageBoxOpen = [&] {
            file = host.saveProject(tab);
            host.closeProject(tab);
        };
        const CandidateRenderBatchResult result =
            batch({{value(target, 0.25)}, {value(target, 0.75)}});
        host.whileMessageBoxOpen = nullptr;
        EXPECT_TRUE(result.outcomes.empty());
        ASSERT_EQ(host.messageBoxQuestions.size(), 1u);
        ASSERT_TRUE(file);
        EXPECT_EQ(host.closedProjectUses(), 0);
        EXPECT_EQ(host.deletedTrackUses(), 0);
        if (reopen == Move::closeReopenedInPlaceFirst) {
            ReaProject* again = host.openProject(*file, tab);
            expectOtherTabFree();
            recover(again);
            continue;
        }
        expectOtherTabFree();
        reopenAndRecover(*file, reopen == Move::closeReopenedInPlace ? tab : nullptr);
    }
}

// A closed tab's tracks stay allocated, so that a stale pointer is counted rather than a crash,
// and with them the audition media its renders were loaded into: none of it holds a file open.
// Under a limit of a few more open files than the process holds, many tabs load their pair
// and close, and the other tab still renders a batch.
TEST_F(ReaperClosedProjectTest, ClosedTabsHoldNoFileOfTheirMediaOpen) {
    const OpenFileRoom room(16);
    ASSERT_TRUE(room.lowered());
    for (int k = 0; k < 24; ++k) {
        SCOPED_TRACE(k);
        host.closeProject(openHandoffTab());
    }
    expectOtherTabFree();
}

TEST_F(ReaperClosedProjectTest, WorkHeldForAClosedTabGoesAndItsStaleRestoreIsOffered) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "reopened in place" : "reopened elsewhere");
        ReaProject* tab = openHandoffTab();
        ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(handoffWindow));
        const standin::ProjectFile file = host.saveProject(tab);
        host.closeProject(tab);
        ReaProject* again = host.openProject(file, inPlace ? tab : nullptr);
        // Asked first in the project opened again, before the other tab saw anything.
        EXPECT_TRUE(adapter->staleAuditionRecoveryRequired());
        EXPECT_TRUE(adapter->restoreAuditionRoutingHandoff());
        expectOutputsBack(again);
        host.closeProject(again);
        expectOtherTabFree();
    }
}

// A tab closed while the adapter holds its hand-off and its Live Preview record: another
// project of the same file (the same GUIDs), opened elsewhere or at the closed tab's address,
// is given nothing of them; the closed tab's file opened again gives its values back through
// the stale restore.
TEST_F(ReaperClosedProjectTest, AClosedTabsHandoffAndLivePreviewAreGivenOnlyToItsOwnFile) {
    for (const bool atTheClosedAddress : {false, true}) {
        SCOPED_TRACE(atTheClosedAddress ? "at the closed address" : "elsewhere");
        ReaProject* tab = openHandoffTab();
        MediaTrack* keys = host.addTrack(tab, "Keys");
        host.addFx(keys, "ReaEQ", {{"Gain", "gain", 0.25}}, "reaeq");
        TargetIdentity gain;
        gain.kind = TargetKind::fxParameter;
        gain.fxParameter =
            FxParameterAddress{host.trackGuidText(keys), host.fxGuidText(keys, 0), 0, 0, 0};
        const standin::ProjectFile clean = host.saveProject(tab);
        ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(handoffWindow));
        ASSERT_TRUE(adapter->recordLivePreviewRestore({{{gain, 0.25}}, std::nullopt}));
        ASSERT_TRUE(adapter->setTargetValue(gain, 0.75)); // the preview's candidate value
        const standin::ProjectFile held = host.saveProject(tab);
        host.closeProject(tab);

        ReaProject* copy = host.openProject(clean, atTheClosedAddress ? tab : nullptr);
        host.selectProject(copy);
        copy->tracks.back()->fx.at(0).parameters.at(0).value = 0.5;
        EXPECT_FALSE(adapter->auditionRoutingHandoffActive());
        EXPECT_FALSE(adapter->staleAuditionRecoveryRequired());
        EXPECT_FALSE(adapter->clearLivePreviewRestore());
        adapter->restoreAuditionRoutingHandoff();
        EXPECT_EQ(copy->tracks.back()->fx.at(0).parameters.at(0).value, 0.5);
        expectOutputsBack(copy);
        // The copy's own preview is recorded and cleared as in any project.
        EXPECT_TRUE(adapter->recordLivePreviewRestore({{{gain, 0.5}}, std::nullopt}));
        EXPECT_TRUE(adapter->clearLivePreviewRestore());
        host.closeProject(copy);

        ReaProject* again = host.openProject(held);
        host.selectProject(again);
        EXPECT_TRUE(adapter->staleAuditionRecoveryRequired());
        EXPECT_TRUE(adapter->restoreAuditionRoutingHandoff());
        EXPECT_EQ(again->tracks.back()->fx.at(0).parameters.at(0).value, 0.25);
        expectOutputsBack(again);
        host.closeProject(again);
        expectOtherTabFree();
    }
}

} // namespace
} // namespace tonvik::test
