// The render context while an audition holds the project's hardware outputs: the outputs
// from before the hand-off stand in the text, and only a hand-off this adapter holds does so.

#include "RoutingHandoffScene.h"

namespace tonvik::test {
namespace {

class ReaperRenderContextHandoffTest : public RoutingHandoffScene {
  protected:
    std::optional<std::string> context(bool refresh = false) {
        return adapter->renderRelevantProjectContext(window, refresh);
    }
};

TEST_F(ReaperRenderContextHandoffTest, DuringAHandoffTheTextIsTheOneFromBefore) {
    const std::optional<std::string> before = context(true);
    ASSERT_TRUE(before);
    ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
    ASSERT_TRUE(outputs(project->master).empty());
    EXPECT_EQ(context(), before);
    EXPECT_EQ(context(true), before);

    // The text still follows what a render hears: an output from before that changed in the
    // record, or a track the record does not know, is no longer the project from before.
    keys->name = "Keys 2";
    host.touch(project);
    EXPECT_EQ(context(), before) << "a name is not render-relevant";
    MediaTrack* added = host.addTrack(project, "Added");
    EXPECT_EQ(context(), std::nullopt);
    host.deleteTrack(added);
    setOutputValues(click->hardwareOutputs.emplace_back(), clickOut);
    EXPECT_EQ(context(), std::nullopt) << "the hand-off routing no longer holds";
    click->hardwareOutputs.clear();
    EXPECT_EQ(context(), before);

    ASSERT_TRUE(adapter->restoreAuditionRoutingHandoff());
    EXPECT_EQ(context(), before);
}

// A hand-off left in the project by an earlier session is not held here: the text shows the
// routing as it is, and reading it from the cache asks nothing of the project's record.
TEST_F(ReaperRenderContextHandoffTest, AStaleHandoffGivesTheLiveRouting) {
    const std::optional<std::string> before = context(true);
    ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
    adapter = makeReaperHostAdapter(api());
    ASSERT_TRUE(adapter->staleAuditionRecoveryRequired());

    const std::optional<std::string> stale = context(true);
    ASSERT_TRUE(stale);
    EXPECT_NE(stale, before);
    const int recordReads = host.callCount("GetProjExtState");
    EXPECT_EQ(context(), stale);
    EXPECT_EQ(host.callCount("GetProjExtState"), recordReads);

    // The user gives a track an output again: still a text, of that routing.
    setOutputValues(click->hardwareOutputs.emplace_back(), clickOut);
    host.touch(project);
    const std::optional<std::string> edited = context();
    ASSERT_TRUE(edited);
    EXPECT_NE(edited, stale);

    click->hardwareOutputs.clear();
    ASSERT_TRUE(adapter->restoreAuditionRoutingHandoff());
    EXPECT_EQ(context(), before);
}

} // namespace
} // namespace tonvik::test
