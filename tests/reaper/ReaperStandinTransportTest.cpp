// The simulated host's hardware outputs, solo, timeline and project folder.

#include "ReaperScene.h"

namespace tonvik::test {
namespace {

using ReaperStandinTransportTest = ReaperScene;

TEST_F(ReaperStandinTransportTest, HardwareOutputsAreMadeAndRemovedByIndex) {
    MediaTrack* track = host.addTrack(project, "Vocal");
    MediaTrack* bus = host.addTrack(project, "Bus");
    const auto create = reaperapi::fetch<reaperapi::CreateTrackSend>(api());
    const auto remove = reaperapi::fetch<reaperapi::RemoveTrackSend>(api());
    const auto set = reaperapi::fetch<reaperapi::SetTrackSendInfo_Value>(api());
    const auto get = reaperapi::fetch<reaperapi::GetTrackSendInfo_Value>(api());
    EXPECT_EQ(create(track, nullptr), 0);
    EXPECT_EQ(create(track, nullptr), 1);
    EXPECT_EQ(create(track, bus), 0); // a track send counts among the sends
    for (const char* key :
         {"B_MUTE", "B_PHASE", "B_MONO", "D_VOL", "D_PAN", "D_PANLAW", "I_SENDMODE", "I_AUTOMODE",
          "I_SRCCHAN", "I_DSTCHAN", "I_SLOT_HINT", "I_MIDIFLAGS"}) {
        EXPECT_TRUE(set(track, reaperapi::kHardwareOutputs, 1, key, 3.0)) << key;
        EXPECT_EQ(get(track, reaperapi::kHardwareOutputs, 1, key), key[0] == 'B' ? 1.0 : 3.0)
            << key;
    }
    EXPECT_TRUE(set(track, reaperapi::kHardwareOutputs, 1, "D_VOL", 0.1));
    EXPECT_EQ(get(track, reaperapi::kHardwareOutputs, 1, "D_VOL"), 0.1);
    EXPECT_TRUE(remove(track, reaperapi::kHardwareOutputs, 0));
    ASSERT_EQ(track->hardwareOutputs.size(), 1u);
    EXPECT_EQ(track->hardwareOutputs[0].info.at("D_VOL"), 0.1);
    EXPECT_FALSE(remove(track, 1, 1));
    EXPECT_EQ(track->sends.size(), 1u);

    // A removed send takes its envelope along; a later send's envelope moves down.
    host.addSend(track, bus);
    TrackEnvelope* gone = host.addSendEnvelope(track, 0, "<VOLENV");
    TrackEnvelope* kept = host.addSendEnvelope(track, 1, "<VOLENV");
    EXPECT_TRUE(remove(track, 0, 0));
    EXPECT_TRUE(gone->deleted);
    EXPECT_EQ(kept->send, 0);
    host.failCall("CreateTrackSend");
    EXPECT_LT(create(track, nullptr), 0);
}

TEST_F(ReaperStandinTransportTest, SoloRepeatAndRangesAnswerAsReaperDoes) {
    MediaTrack* track = host.addTrack(project, "Vocal");
    const auto solo = reaperapi::fetch<reaperapi::SetTrackUISolo>(api());
    EXPECT_GT(solo(track, 1, 3), 0);
    EXPECT_GT(track->info["I_SOLO"], 0.5);
    EXPECT_EQ(solo(track, 0, 3), 0);
    EXPECT_EQ(track->info["I_SOLO"], 0.0);
    host.failCall("SetTrackUISolo");
    EXPECT_LT(solo(track, 1, 3), 0);

    const auto repeat = reaperapi::fetch<reaperapi::GetSetRepeat>(api());
    EXPECT_EQ(repeat(-1), 0);
    EXPECT_EQ(repeat(1), 1);
    EXPECT_EQ(repeat(-1), 1);
    EXPECT_EQ(repeat(2), 0);

    const auto range = reaperapi::fetch<reaperapi::GetSet_LoopTimeRange>(api());
    double start = 1.0;
    double end = 2.0;
    range(true, false, &start, &end, false);
    start = 3.0;
    end = 4.0;
    range(true, true, &start, &end, false);
    EXPECT_EQ(project->timeSelectionStart, 1.0);
    EXPECT_EQ(project->loopEnd, 4.0);
    range(false, false, &start, &end, false);
    EXPECT_EQ(start, 1.0);
    EXPECT_EQ(end, 2.0);

    // Each project keeps its own.
    ReaProject* other = host.addProject();
    host.selectProject(other);
    range(false, true, &start, &end, false);
    EXPECT_EQ(end, 0.0);
    EXPECT_EQ(repeat(-1), 0);
}

TEST_F(ReaperStandinTransportTest, TheProjectFolderIsThatOfItsFileUnlessATestSaysOtherwise) {
    const auto path = reaperapi::fetch<reaperapi::GetProjectPathEx>(api());
    std::array<char, 8> small{};
    path(project, small.data(), static_cast<int>(small.size()));
    EXPECT_STREQ(small.data(), "/Users/");
    std::array<char, 256> text{};
    path(nullptr, text.data(), static_cast<int>(text.size()));
    EXPECT_STREQ(text.data(), "/Users/mix/Songs");
    project->projectFolder = "";
    path(project, text.data(), static_cast<int>(text.size()));
    EXPECT_STREQ(text.data(), "");
}

} // namespace
} // namespace tonvik::test
