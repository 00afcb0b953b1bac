// The adjust-target list follows REAPER's undo and redo through the chunk the loaded extension
// registers, written back by its timer once REAPER has loaded the undo state.

#include "tests/extension/ExtensionLibrary.h"

#include "model/AdjustTargetText.h"

#include <algorithm>

namespace tonvik::shell::test {

namespace {

constexpr const char* kSection = "Tonvik";
constexpr const char* kKey = "adjust_targets";

class AdjustTargetUndoTest : public ExtensionTest {
  protected:
    void SetUp() override {
        ExtensionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(load(), 1);
        host.makeUndoState(project, "Open", 0);
    }

    // The list as the panel stores it after an edit, closed by an undo point.
    std::string edit(const std::string& trackName, const char* description) {
        AdjustTargetList list;
        CapturedTarget target;
        target.identity.kind = TargetKind::trackVolume;
        target.identity.trackGuid = "{" + trackName + "}";
        target.stableId = stableTargetId(target.identity);
        target.trackName = trackName;
        list.targets.push_back(target);
        const std::string text = serializeAdjustTargets(list);
        host.setProjectExtState(project, kSection, kKey, text);
        host.makeUndoState(project, description, 0);
        return text;
    }

    std::string stored() const {
        return host.projectExtState(project, kSection, kKey).value_or("");
    }

    // The write-back timer, beside the window lock's own.
    std::size_t timers() const { return host.registered("timer").size(); }

    std::ptrdiff_t logged(std::size_t since, const char* name) const {
        const std::vector<std::string> log = registrationsSince(since);
        return std::count(log.begin(), log.end(), name);
    }

    const std::string empty = serializeAdjustTargets(AdjustTargetList{});
};

TEST_F(AdjustTargetUndoTest, AnEditItsUndoAndItsRedoGiveTheListsBack) {
    const std::string first = edit("Bass", "Edit 1");
    const std::string second = edit("Lead", "Edit 2");
    const std::size_t baseTimers = timers();

    ASSERT_TRUE(host.undo(project));
    // REAPER is still loading the state: the text waits for the timer.
    EXPECT_EQ(stored(), second);
    EXPECT_EQ(timers(), baseTimers + 1);
    host.pumpTimers();
    EXPECT_EQ(stored(), first);
    EXPECT_EQ(timers(), baseTimers);

    ASSERT_TRUE(host.undo(project));
    host.pumpTimers();
    EXPECT_EQ(stored(), empty); // the state from before any target

    ASSERT_TRUE(host.redo(project));
    host.pumpTimers();
    EXPECT_EQ(stored(), first);
    ASSERT_TRUE(host.redo(project));
    host.pumpTimers();
    EXPECT_EQ(stored(), second);
}

TEST_F(AdjustTargetUndoTest, TwoUndoLoadsBeforeTheTimerRegisterItOnceAndWriteTheLater) {
    edit("Bass", "Edit 1");
    edit("Lead", "Edit 2");
    const std::size_t since = host.registrationLog().size();
    ASSERT_TRUE(host.undo(project));
    ASSERT_TRUE(host.undo(project));
    EXPECT_EQ(logged(since, "timer"), 1);
    host.pumpTimers();
    EXPECT_EQ(stored(), empty);
    EXPECT_EQ(logged(since, "-timer"), 1);
}

TEST_F(AdjustTargetUndoTest, AnUnloadWhileTheTextWaitsUnregistersTheTimerOnce) {
    edit("Bass", "Edit 1");
    const std::string second = edit("Lead", "Edit 2");
    ASSERT_TRUE(host.undo(project));
    const std::size_t since = host.registrationLog().size();
    unload();
    // One for the write-back, one for the window lock; nothing left behind.
    EXPECT_EQ(logged(since, "-timer"), 2);
    EXPECT_EQ(timers(), 0u);

    // Loaded again, the next undo load writes back as before.
    ASSERT_EQ(load(), 1);
    ASSERT_TRUE(host.redo(project));
    host.pumpTimers();
    EXPECT_EQ(timers(), 1u);
    EXPECT_EQ(stored(), second);
}

} // namespace

} // namespace tonvik::shell::test
