// The render context through an audition: the run's own gain writes, side selections, pair
// loads and stored votes leave it cached and its change key (and the key of the targets' reads)
// as it was, while any edit of the user's is found by the next capture and moves the keys, and a
// media file is read whole only once it changed.

#include "RoutingHandoffScene.h"
#include "standin/reaper/StandinPcmSource.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace tonvik::test {
namespace {

class ReaperRenderContextOwnWritesTest : public RoutingHandoffScene {
  protected:
    std::string source = writeRender("source", sineSegments({{-12.0, 6.0}}));
    MediaItem* item = nullptr;
    int keysFx = -1;
    std::optional<std::string> before;

    void SetUp() override {
        RoutingHandoffScene::SetUp();
        item = host.addSourceItem(keys, standin::StandinPcmSource::fromFile(source))->item;
        keysFx = host.addFx(keys, "Gain", {{"Gain", "gain", 0.5}}, standin::kTestGainFxIdent);
        ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
        before = context(true);
        ASSERT_TRUE(before);
    }

    std::optional<std::string> context(bool refresh = false) {
        return adapter->renderRelevantProjectContext(window, refresh);
    }
    std::uint64_t hashes() { return reaper().mediaHashCache().filesHashed(); }
    int chunkReads() const {
        return host.callCount("GetTrackStateChunk") + host.callCount("GetItemStateChunk");
    }
    // What one fade tick of the run writes: the audition gain of the side that plays.
    void ownTick(double gain) {
        ASSERT_TRUE(adapter->setAuditionCandidateGainScale(ProbeCandidateSide::A, gain));
    }
    // The source with other sound of the same length, a moment later, under the same name.
    void replaceSource() {
        const auto stamp = std::filesystem::last_write_time(source);
        writeRender("source", sineSegments({{-18.0, 6.0}}));
        std::filesystem::last_write_time(source, stamp + std::chrono::seconds(1));
    }
};

TEST_F(ReaperRenderContextOwnWritesTest, TheRunsOwnWritesNeverRefreshTheContext) {
    const int changes = project->changeCount;
    const std::uint64_t hashed = hashes();
    const int reads = chunkReads();
    for (int tick = 0; tick < 8; ++tick) {
        ownTick(0.125 * tick);
        EXPECT_EQ(context(), before);
    }
    ASSERT_TRUE(adapter->selectAuditionCandidate(ProbeCandidateSide::B));
    EXPECT_EQ(context(), before);
    ASSERT_TRUE(reaper().loadAuditionCandidatePair(1, 0));
    ASSERT_TRUE(adapter->setAuditionCandidateGainScale(ProbeCandidateSide::B, 0.0));
    ASSERT_TRUE(reaper().loadAuditionCandidatePair(0, 1));
    EXPECT_EQ(context(), before);
    ASSERT_GT(project->changeCount, changes + 10) << "the writes move REAPER's change count";
    EXPECT_EQ(chunkReads(), reads);
    EXPECT_EQ(hashes(), hashed);

    // A fresh context reads the chunks again but not the unchanged media file.
    EXPECT_EQ(context(true), before);
    EXPECT_GT(chunkReads(), reads);
    EXPECT_EQ(hashes(), hashed);
}

// Each edit lands between two of the run's own writes, as it does between two ticks, and the
// capture right after the second write is taken afresh and shows it. The simulated host's
// track chunk carries no plug-in state, so an FX parameter shows only in the fresh capture.
TEST_F(ReaperRenderContextOwnWritesTest, AUsersEditIsFoundByTheNextCapture) {
    const auto setTrack = reaperapi::fetch<reaperapi::SetMediaTrackInfo_Value>(api());
    const auto setItem = reaperapi::fetch<reaperapi::SetMediaItemInfo_Value>(api());
    const auto setParam = reaperapi::fetch<reaperapi::TrackFX_SetParamNormalized>(api());
    struct Edit {
        std::string name;
        std::function<void()> make;
        bool inChunk;
    };
    const std::vector<Edit> edits = {
        {"a fader moved", [&] { setTrack(keys, "D_VOL", 0.5); }, true},
        {"an FX parameter changed", [&] { setParam(keys, keysFx, 0, 0.75); }, false},
        {"the media file replaced under its name", [&] { replaceSource(); }, true},
        {"the item moved", [&] { setItem(item, "D_POSITION", 0.5); }, true},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        ownTick(0.5);
        ASSERT_EQ(context(), before);
        const std::uint64_t hashed = hashes();
        const int reads = chunkReads();
        edit.make();
        ownTick(0.75);
        const std::optional<std::string> after = context();
        EXPECT_GT(chunkReads(), reads) << "the capture is taken afresh";
        EXPECT_EQ(after != before, edit.inChunk);
        EXPECT_EQ(context(true), after) << "the capture is the project as it is now";
        EXPECT_LE(hashes(), hashed + 1) << "only a changed file is read again";
        before = context(true);
        ASSERT_TRUE(before);
    }
}

// The key a fade tick compares instead of reading the project: the run's own writes keep it,
// every edit of the user's between two ticks changes it (the tick then checks in full), and the
// capture that follows gives one again.
TEST_F(ReaperRenderContextOwnWritesTest, TheChangeKeyHoldsThroughOwnWritesAndMovesWithAnyEdit) {
    const auto key = [&] { return adapter->projectChangeKey(window); };
    const auto setTrack = reaperapi::fetch<reaperapi::SetMediaTrackInfo_Value>(api());
    const auto setItem = reaperapi::fetch<reaperapi::SetMediaItemInfo_Value>(api());
    const auto setParam = reaperapi::fetch<reaperapi::TrackFX_SetParamNormalized>(api());
    ASSERT_EQ(context(), before);
    const std::optional<std::string> held = key();
    ASSERT_TRUE(held);
    const int reads = chunkReads();
    ownTick(0.25);
    ASSERT_TRUE(adapter->selectAuditionCandidate(ProbeCandidateSide::B));
    ASSERT_TRUE(reaper().loadAuditionCandidatePair(1, 0));
    VoteHistogramMap votes; // as a vote stores them, right before its fade
    votes["fx:{A}:{B}:3"] = {TargetRowOutcomeSite{0.25, 1, 0, 0, std::nullopt}};
    ASSERT_TRUE(adapter->saveVoteHistograms(votes));
    EXPECT_EQ(key(), held);
    EXPECT_EQ(chunkReads(), reads) << "the key reads no chunk";

    const std::vector<std::pair<std::string, std::function<void()>>> edits = {
        {"a fader moved", [&] { setTrack(keys, "D_VOL", 0.5); }},
        {"an FX parameter changed", [&] { setParam(keys, keysFx, 0, 0.75); }},
        {"the media file replaced under its name", [&] { replaceSource(); }},
        {"the item moved", [&] { setItem(item, "D_POSITION", 0.5); }},
        {"a track soloed", [&] { setTrack(pad, "I_SOLO", 1.0); }},
        {"an audition track muted", [&] { setTrack(audition(AuditionTrack::A), "B_MUTE", 1.0); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(context());
        const std::optional<std::string> unchanged = key();
        ASSERT_TRUE(unchanged);
        edit();
        ownTick(0.5);
        EXPECT_NE(key(), unchanged);
        EXPECT_TRUE(context(true)) << "a capture of the edited project";
        EXPECT_TRUE(key()) << "the capture gives a key again";
    }
}

// The key the panel keeps its reads of the targets under: the run's own writes to the audition
// tracks keep it, as they keep the context, and any edit of the user's between them moves it.
TEST_F(ReaperRenderContextOwnWritesTest, TheTargetKeyHoldsThroughOwnWritesAndMovesWithAnyEdit) {
    const auto key = [&] { return adapter->targetResolutionKey(); };
    const auto setTrack = reaperapi::fetch<reaperapi::SetMediaTrackInfo_Value>(api());
    const auto setParam = reaperapi::fetch<reaperapi::TrackFX_SetParamNormalized>(api());
    const std::optional<std::string> held = key();
    ASSERT_TRUE(held);
    ownTick(0.25);
    ASSERT_TRUE(adapter->selectAuditionCandidate(ProbeCandidateSide::B));
    ASSERT_TRUE(reaper().loadAuditionCandidatePair(1, 0));
    EXPECT_EQ(key(), held);

    const std::vector<std::pair<std::string, std::function<void()>>> edits = {
        {"a fader moved", [&] { setTrack(keys, "D_VOL", 0.5); }},
        {"an FX parameter changed", [&] { setParam(keys, keysFx, 0, 0.75); }},
        {"a track renamed", [&] { host.renameTrack(pad, "Strings"); }},
        {"an audition track muted", [&] { setTrack(audition(AuditionTrack::A), "B_MUTE", 1.0); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        const std::optional<std::string> unchanged = key();
        edit();
        ownTick(0.5);
        EXPECT_NE(key(), unchanged);
        const std::optional<std::string> edited = key();
        ASSERT_TRUE(context(true)) << "a capture of the edited project";
        ownTick(0.75);
        EXPECT_EQ(key(), edited) << "the writes after the capture keep the key again";
    }
}

// The mixer watch keeps the tracks it walked: a track deleted inside one of the run's own
// writes, whose change the targets' key takes as the run's, is never read again; the watch
// walks once and then reads only the values again.
TEST_F(ReaperRenderContextOwnWritesTest, TheMixerWatchNeverReadsATrackDeletedInsideAnOwnWrite) {
    host.addTrackEnvelope(pad, "<VOLENV2");
    before = context(true);
    ASSERT_TRUE(before);
    ASSERT_TRUE(adapter->beginNativeMixerTargetWatch());
    host.playState = 1;
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());
    const std::optional<std::string> held = adapter->targetResolutionKey();
    host.afterCall("", 3, [&] { host.deleteTrack(pad); });
    ownTick(0.25);
    ASSERT_TRUE(pad->deleted);
    ASSERT_EQ(adapter->targetResolutionKey(), held) << "the deletion counts as the run's write";
    keys->info["D_PAN"] = 0.5;
    const std::optional<CapturedTarget> moved = adapter->captureChangedNativeMixerTarget();
    EXPECT_EQ(host.deletedTrackUses(), 0);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->identity.trackGuid, host.trackGuidText(keys));
    host.clearCallLog();
    EXPECT_FALSE(adapter->captureChangedNativeMixerTarget());
    const std::vector<std::string>& calls = host.callLog();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetTrack"), 0) << "nothing moved: no walk";
}

TEST_F(ReaperRenderContextOwnWritesTest, AFreshContextReadsOnlyAChangedFileAgain) {
    const std::uint64_t hashed = hashes();
    EXPECT_EQ(context(true), before);
    EXPECT_EQ(hashes(), hashed);
    replaceSource();
    const std::optional<std::string> replaced = context(true);
    ASSERT_TRUE(replaced);
    EXPECT_NE(replaced, before);
    EXPECT_EQ(hashes(), hashed + 1);
    std::filesystem::remove(source);
    EXPECT_EQ(context(true), std::nullopt) << "a vanished file gives no context";
}

} // namespace
} // namespace tonvik::test
