// A live preview's candidate values and the Norm Gain stage's preview gain do not outlive a
// crash: the record in the project survives the autosave, the fresh host's stale restore gives
// the user's values back, and a kept preview leaves nothing to give back.

#include "reaper/targets/ReaperLivePreviewRecord.h"
#include "RoutingHandoffScene.h"
#include "candidates/LiveCandidateApplySession.h"

namespace tonvik::test {
namespace {

// Adds a Norm Gain stage on the master to the inherited scene. Previews go through the adapter,
// while storedRecord reads the project's stored text from the host, so the tests see what a saved
// project would carry and not only what the adapter reports.
class ReaperLivePreviewRecordTest : public RoutingHandoffScene {
  protected:
    void SetUp() override {
        // The scene comes first, since the lines below use its project and adapter.
        RoutingHandoffScene::SetUp();
        host.appendFx(project->master, host.newStaticNormGain());
        // The identity is read without a check, so the stage must already be on the master when
        // the adapter looks for it.
        stage = *adapter->discoverNormGainStage().identity;
    }
    TargetIdentity volumeOf(MediaTrack* track) {
        TargetIdentity identity;
        identity.kind = TargetKind::trackVolume;
        identity.trackGuid = host.trackGuidText(track);
        return identity;
    }
    std::optional<std::string> storedRecord(ReaProject* in) {
        std::optional<std::string> text = host.projectExtState(in, "Tonvik", kLivePreviewRecordKey);
        // An empty text counts as no record, so the tests hold whether the key is removed or
        // merely blanked.
        return text && !text->empty() ? text : std::nullopt;
    }
    // Keys and Pad at the candidate's values, the stage at its preview gain.
    bool preview(LiveCandidateApplySession& session) {
        // The last test of this fixture compares Keys with 0.25 to tell a kept preview from a
        // restored one; change both together.
        return session.beginPreview({{volumeOf(keys), 0.25}, {volumeOf(pad), 1.75}}, {},
                                    ProbeCandidateSide::A, PreviewNormGain{stage, -3.5});
    }
    NormGainStageIdentity stage;
};

TEST_F(ReaperLivePreviewRecordTest, TheUserValuesComeBackInTheProjectReopenedAfterACrash) {
    // The user's values are read before the preview overwrites them; they are what the restore
    // must bring back.
    const double keysBefore = *adapter->getTargetValue(volumeOf(keys));
    const double padBefore = *adapter->getTargetValue(volumeOf(pad));
    const double gainBefore = adapter->readNormGainStageState(stage)->gainDb;
    LiveCandidateApplySession session(*adapter);
    ASSERT_TRUE(preview(session));
    ASSERT_TRUE(storedRecord(project));
    ASSERT_NE(*adapter->getTargetValue(volumeOf(keys)), keysBefore);
    // Held by this session: nothing is stale.
    EXPECT_FALSE(adapter->staleAuditionRecoveryRequired());

    // The preview is still running when the project is saved, so the reopened copy holds both the
    // candidate values and the record.
    ReaProject* reopened = reopenAutosaved("live-preview-record");
    // A second adapter stands for the restarted host: it did not begin the preview, so the same
    // record that was not stale for the first adapter is stale for this one.
    const std::unique_ptr<HostAdapter> restarted = makeReaperHostAdapter(api());
    EXPECT_TRUE(restarted->staleAuditionRecoveryRequired());
    ASSERT_TRUE(restarted->restoreAuditionRoutingHandoff());
    EXPECT_EQ(*restarted->getTargetValue(volumeOf(keys)), keysBefore);
    EXPECT_EQ(*restarted->getTargetValue(volumeOf(pad)), padBefore);
    EXPECT_NEAR(restarted->readNormGainStageState(stage)->gainDb, gainBefore, 1e-9);
    // The record goes once it has been used, so recovery is not asked for again.
    EXPECT_EQ(storedRecord(reopened), std::nullopt);
    EXPECT_FALSE(restarted->staleAuditionRecoveryRequired());
    EXPECT_EQ(reopened->undoStates.back().description,
              "Tonvik probe: restore audition routing handoff");
    // The session began in the first project and is still in scope, so that project is made
    // current again before the locals are destroyed.
    host.selectProject(project);
}

// A record the stale restore cannot read leaves the values as they are, is kept under a key of
// its own before it goes, and the result says so.
TEST_F(ReaperLivePreviewRecordTest, ADamagedRecordIsKeptAndTold) {
    LiveCandidateApplySession session(*adapter);
    ASSERT_TRUE(preview(session));
    std::string damaged = *storedRecord(project);
    // The mark goes in just after the first newline: the version line stays intact and the first
    // row is spoiled.
    damaged.insert(damaged.find('\n') + 1, "?");
    // Makes sure the text is refused; otherwise the test would run through an ordinary restore.
    ASSERT_FALSE(deserializeLivePreviewRecord(damaged));
    host.setProjectExtState(project, "Tonvik", kLivePreviewRecordKey, damaged);
    ReaProject* reopened = reopenAutosaved("live-preview-damaged");
    const std::unique_ptr<HostAdapter> restarted = makeReaperHostAdapter(api());
    EXPECT_TRUE(restarted->staleAuditionRecoveryRequired());
    EXPECT_TRUE(restarted->restoreAuditionRoutingHandoff());
    const std::string kept = std::string(kLivePreviewRecordKey) + "_unreadable_1";
    // Taking the notice also clears it, so the second call below gives an empty text.
    EXPECT_EQ(restarted->takeUnreadableRecordNotice(),
              "The Live Preview record could not be read; it is kept as " + kept + ".");
    // The copy is the damaged text unchanged, the inserted mark included.
    EXPECT_EQ(host.projectExtState(reopened, "Tonvik", kept.c_str()), damaged);
    EXPECT_EQ(storedRecord(reopened), std::nullopt);
    EXPECT_EQ(restarted->takeUnreadableRecordNotice(), "");
    host.selectProject(project);
}

TEST_F(ReaperLivePreviewRecordTest, ARestoredOrKeptPreviewLeavesNoRecord) {
    // The restored case must run first: a kept preview leaves Keys at 0.25, so a restore after it
    // would give back 0.25 as well and the last check would fail.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "restored");
        LiveCandidateApplySession session(*adapter);
        ASSERT_TRUE(preview(session));
        ASSERT_TRUE(storedRecord(project));
        ASSERT_TRUE(keep ? session.adjustApply() : session.restore());
        EXPECT_EQ(storedRecord(project), std::nullopt);
        EXPECT_EQ(*adapter->getTargetValue(volumeOf(keys)) == 0.25, keep);
    }
}

// The three targets carry their track GUID in different places: in the FX address, in the send
// address and in trackGuid itself. The text must keep them apart.
TEST(LivePreviewRecordTextTest, ReadsBackAsItselfAndRefusesABrokenText) {
    TargetIdentity fx{.kind = TargetKind::fxParameter,
                      .fxParameter = FxParameterAddress{"{0A}", "{F1}", 2, 5, 0},
                      .trackGuid = std::nullopt,
                      .send = std::nullopt};
    TargetIdentity send;
    send.kind = TargetKind::sendPan;
    send.send.emplace();
    send.send->trackGuid = "{0A}";
    send.send->sendSlot = 1;
    TargetIdentity track{.kind = TargetKind::trackPan,
                         .fxParameter = std::nullopt,
                         .trackGuid = std::string("{0B}"),
                         .send = std::nullopt};
    LivePreviewRestoreRecord record{
        {{fx, 0.125}, {send, -0.3}, {track, 0.1}},
        LivePreviewRestoreRecord::NormGain{
            {.trackKey = "MASTER", .trackName = "", .fxGuid = "{F2}", .fxSlot = std::nullopt},
            -1.5}};
    const std::string text = serializeLivePreviewRecord(record);
    const std::optional<LivePreviewRestoreRecord> back = deserializeLivePreviewRecord(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(sameLivePreviewRecord(*back, record));
    // In order: nothing at all, a version line without rows, a last character cut off, another
    // version, a value that is not a number, a kind of 9, a track row that also names an FX, and a
    // second G row. The appended rows follow a text that reads well by itself, so the refusal is
    // due to them.
    for (const std::string& broken :
         {std::string(), std::string("live_preview_restore_v1\n"), text.substr(0, text.size() - 1),
          "live_preview_restore_v2" + text.substr(text.find('\n')),
          text + "T\t1\t{0B}\t\t-1\t-1\t0\tnan\n", text + "T\t9\t{0B}\t\t-1\t-1\t0\t1\n",
          text + "T\t1\t{0B}\t{F1}\t-1\t-1\t0\t1\n", text + "G\t0\tMASTER\t{F2}\t0\t-1\t0\t1\n"}) {
        EXPECT_FALSE(deserializeLivePreviewRecord(broken)) << broken;
    }
}

} // namespace
} // namespace tonvik::test
