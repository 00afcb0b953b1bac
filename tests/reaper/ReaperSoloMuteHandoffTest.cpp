// While an audition holds the project's routing, or one left from an earlier session still
// has to be restored, a recorded solo/mute fingerprint is not written back.

#include "RoutingHandoffScene.h"

namespace tonvik::test {
namespace {

using ReaperSoloMuteHandoffTest = RoutingHandoffScene;

TEST_F(ReaperSoloMuteHandoffTest, AnActiveOrStaleHandoffRefusesTheRestoreWritingNothing) {
    keys->info["I_SOLO"] = 1.0;
    const std::vector<RenderRelevantTrackMixState> recorded =
        adapter->renderRelevantProjectStateFingerprint();
    keys->info["I_SOLO"] = 0.0;
    pad->info["B_MUTE"] = 1.0;
    ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));

    const auto refused = [&](const char* when) {
        const int changes = project->changeCount;
        const int writes = host.callCount("SetMediaTrackInfo_Value");
        EXPECT_FALSE(adapter->canRestoreProjectSoloMute(recorded)) << when;
        EXPECT_FALSE(adapter->restoreProjectSoloMute(recorded)) << when;
        EXPECT_EQ(host.callCount("SetMediaTrackInfo_Value"), writes) << when;
        EXPECT_EQ(project->changeCount, changes) << when;
        EXPECT_EQ(keys->info["I_SOLO"], 0.0) << when;
        EXPECT_FALSE(reaper().soloMuteRestorePending()) << when;
    };
    refused("during the hand-off");
    adapter = makeReaperHostAdapter(api()); // REAPER quit during the audition
    ASSERT_TRUE(adapter->staleAuditionRecoveryRequired());
    refused("with a stale hand-off");

    ASSERT_TRUE(adapter->restoreAuditionRoutingHandoff());
    EXPECT_TRUE(adapter->restoreProjectSoloMute(recorded));
    EXPECT_EQ(keys->info["I_SOLO"], 1.0);
    EXPECT_EQ(pad->info["B_MUTE"], 0.0);
}

} // namespace
} // namespace tonvik::test
