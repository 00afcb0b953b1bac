// REAPER's transport commands during an audition the panel prepared, as a user reaches it: the
// panel opened from the Extensions menu, a target captured by touch, candidates rendered from
// the review; then play from stopped and play/stop while playing, and play from stopped when
// the audition's preparation for it fails.

#include "tests/extension/ExtensionLibrary.h"
#include "tests/extension/SceneAudition.h"

#include <algorithm>

namespace tonvik::shell::test {

namespace {

constexpr int kPlay = 1007;
constexpr int kPlayStop = 40044;

bool executed(const standin::ReaperStandin& host, int command) {
    const auto& commands = host.executedCommands();
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

class AuditionTransportTest : public ExtensionTest {
  protected:
    void SetUp() override {
        ExtensionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(audition_.build());
        ASSERT_EQ(load(), 1);
        ASSERT_NO_FATAL_FAILURE(audition_.openFirstMatch());
    }

    SceneAudition audition_{host, screen, "audition"};
};

TEST_F(AuditionTransportTest, PlayStopWhilePlayingPassesToReaper) {
    host.playState = 0;
    host.runCommand(kPlay, 0); // the audition is prepared for it, then REAPER plays
    ASSERT_TRUE(executed(host, kPlay));
    ASSERT_EQ(host.playState & 1, 1);
    host.runCommand(kPlayStop, 0);
    EXPECT_TRUE(executed(host, kPlayStop));
    EXPECT_EQ(host.playState & 1, 0);
}

TEST_F(AuditionTransportTest, PlayFromStoppedIsConsumedWhenTheAuditionCannotBePrepared) {
    host.playState = 0;
    const std::size_t before = host.executedCommands().size();
    // The preparation fails: REAPER shows the other tab once the edit cursor has moved.
    host.switchProjectAfterCall("SetEditCurPos", 1, project);
    host.runCommand(kPlay, 0);
    // The hand-off still holds the audition's output: the command goes no further.
    EXPECT_EQ(host.executedCommands().size(), before);
    EXPECT_EQ(host.playState & 1, 0);
}

} // namespace

} // namespace tonvik::shell::test
