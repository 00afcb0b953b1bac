#include "ReaperScene.h"

#include "reaper/NativeOperation.h"
#include "reaper/ReaperUndo.h"

namespace tonvik::test {
namespace {

using ReaperProjectIdentityTest = ReaperScene;

TEST_F(ReaperProjectIdentityTest, IdentitiesNameAndActivateOpenTabs) {
    ReaProject* untitled = host.addProject();
    ReaProject* windows = host.addProject("C:\\Mixes\\Live Set.RPP");
    const std::uint64_t first = adapter->currentProjectIdentity();
    EXPECT_NE(first, 0u);

    EXPECT_EQ(adapter->projectDisplayName(first), "Ballad.rpp");
    ASSERT_TRUE(adapter->activateProject(reinterpret_cast<std::uintptr_t>(untitled)));
    EXPECT_EQ(host.activeProject(), untitled);
    const std::uint64_t second = adapter->currentProjectIdentity();
    EXPECT_NE(second, first);
    EXPECT_EQ(adapter->projectDisplayName(second), "Untitled project");
    EXPECT_EQ(adapter->projectDisplayName(reinterpret_cast<std::uintptr_t>(windows)),
              "Live Set.RPP");
    EXPECT_EQ(adapter->projectDisplayName(0), "");

    host.closeProject(windows);
    EXPECT_EQ(adapter->projectDisplayName(reinterpret_cast<std::uintptr_t>(windows)), "");
    EXPECT_FALSE(adapter->activateProject(reinterpret_cast<std::uintptr_t>(windows)));
    EXPECT_FALSE(adapter->activateProject(0));
    EXPECT_EQ(host.activeProject(), untitled);

    host.removeFunction("SelectProjectInstance");
    EXPECT_FALSE(adapter->activateProject(first));
    host.removeFunction("EnumProjects");
    EXPECT_EQ(adapter->currentProjectIdentity(), 0u);
    EXPECT_EQ(adapter->projectDisplayName(second), "");
}

TEST_F(ReaperProjectIdentityTest, UndoBlocksOpenInTheCapturedProjectAndCloseWithFlagEight) {
    host.makeUndoState(project, "Open", kUndoAll);
    for (const bool flag : {false, true}) {
        adapter->beginUndoBlock();
        EXPECT_EQ(project->undoBlockDepth, 1);
        adapter->endUndoBlock("Tonvik: Apply winner", flag);
        EXPECT_EQ(project->undoBlockDepth, 0);
        EXPECT_EQ(project->undoStates.back().description, "Tonvik: Apply winner");
        EXPECT_EQ(project->undoStates.back().flags, kUndoProjectState);
    }

    // A block is never opened in a tab other than the one the operation began in.
    ReaProject* other = host.addProject();
    {
        const NativeOperation operation(api(), adapter.get());
        host.selectProject(other);
        EXPECT_FALSE(beginUndo(operation));
    }
    EXPECT_EQ(project->undoBlockDepth, 0);
    EXPECT_EQ(other->undoBlockDepth, 0);

    // A block opened in a background tab is closed there; a closed project gets no call.
    project->undoBlockDepth = 1;
    endUndoInOpenProject(reaper(), project, "Tonvik: Insert Norm Gain");
    EXPECT_EQ(project->undoStates.back().description, "Tonvik: Insert Norm Gain");
    EXPECT_EQ(project->undoStates.back().flags, kUndoAll);
    host.closeProject(project);
    const int ends = host.callCount("Undo_EndBlock2");
    endUndoInOpenProject(reaper(), project, "Tonvik: late");
    EXPECT_EQ(host.callCount("Undo_EndBlock2"), ends);

    host.removeFunction("Undo_BeginBlock2");
    const NativeOperation operation(api(), adapter.get());
    EXPECT_FALSE(beginUndo(operation));
}

TEST_F(ReaperProjectIdentityTest, UndoBlocksCloseWhereTheyOpenedAndARefusedBeginClosesNothing) {
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    adapter->beginUndoBlock();
    adapter->beginUndoBlock();
    host.selectProject(other);
    adapter->endUndoBlock("Tonvik: inner", false);
    adapter->endUndoBlock("Tonvik: Apply winner", false);
    EXPECT_EQ(project->undoBlockDepth, 0);
    ASSERT_EQ(project->undoStates.size(), 1u);
    EXPECT_EQ(project->undoStates.back().description, "Tonvik: Apply winner");
    EXPECT_TRUE(other->undoStates.empty());

    // Refused where the begin had no function, and where the tab moved inside the begin.
    for (const bool switchInside : {false, true}) {
        void* begin = host.function("Undo_BeginBlock2");
        if (switchInside) {
            host.switchProjectAfterCall("EnumProjects", 1, project);
        } else {
            host.removeFunction("Undo_BeginBlock2");
        }
        adapter->beginUndoBlock();
        host.restoreFunction("Undo_BeginBlock2", begin);
        const int ends = host.callCount("Undo_EndBlock2");
        adapter->endUndoBlock("Tonvik: stray", false);
        EXPECT_EQ(host.callCount("Undo_EndBlock2"), ends) << switchInside;
        EXPECT_EQ(project->undoStates.size(), 1u);
        EXPECT_TRUE(other->undoStates.empty());
        host.selectProject(other);
    }

    // The block of a project closed meanwhile is not closed anywhere.
    host.selectProject(project);
    adapter->beginUndoBlock();
    host.closeProject(project);
    adapter->endUndoBlock("Tonvik: late", false);
    EXPECT_TRUE(other->undoStates.empty());
}

// A failed EnumProjects reads like the end of the tab list: it never leaves a block open,
// wherever in the end's check it falls, in the active tab or behind another one.
TEST_F(ReaperProjectIdentityTest, AFailedTabReadNeverLeavesAnUndoBlockOpen) {
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    for (const bool background : {false, true}) {
        for (int nth = 1; nth <= 3; ++nth) {
            host.selectProject(project);
            adapter->beginUndoBlock();
            ASSERT_EQ(project->undoBlockDepth, 1);
            if (background) {
                host.selectProject(other);
            }
            host.failCall("EnumProjects", nth);
            adapter->endUndoBlock("Tonvik: Edit target", false);
            host.clearCallFaults();
            EXPECT_EQ(project->undoBlockDepth, 0) << background << ' ' << nth;
            EXPECT_EQ(project->undoStates.back().description, "Tonvik: Edit target");
            EXPECT_TRUE(other->undoStates.empty());
        }
    }
    // Still nothing reaches a project that is closed.
    host.selectProject(project);
    adapter->beginUndoBlock();
    host.selectProject(other);
    host.closeProject(project);
    host.failCall("EnumProjects", 1);
    const int ends = host.callCount("Undo_EndBlock2");
    adapter->endUndoBlock("Tonvik: late", false);
    EXPECT_EQ(host.callCount("Undo_EndBlock2"), ends);
    EXPECT_EQ(host.closedProjectUses(), 0);
}

// Where no read of the tabs answers, the end waits rather than hand REAPER a pointer that may
// be gone; the next operation of the adapter closes it where it was opened, or forgets it once
// that tab is seen closed.
TEST_F(ReaperProjectIdentityTest, AnUndoEndTheTabsCannotConfirmIsMadeAtTheNextChance) {
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    const auto failTabReads = [&] {
        for (int nth = 1; nth <= 40; ++nth) {
            host.failCall("EnumProjects", nth);
        }
    };
    for (const bool closedMeanwhile : {false, true}) {
        SCOPED_TRACE(closedMeanwhile);
        host.selectProject(project);
        adapter->beginUndoBlock();
        host.selectProject(other);
        failTabReads();
        const int ends = host.callCount("Undo_EndBlock2");
        adapter->endUndoBlock("Tonvik: Edit target", false);
        host.clearCallFaults();
        EXPECT_EQ(host.callCount("Undo_EndBlock2"), ends) << "no end without a read";
        if (closedMeanwhile) {
            host.closeProject(project);
        }
        (void)adapter->trackExists("{00000000-0000-0000-0000-000000000000}");
        EXPECT_EQ(host.closedProjectUses(), 0);
        EXPECT_TRUE(other->undoStates.empty());
        if (!closedMeanwhile) {
            EXPECT_EQ(project->undoBlockDepth, 0);
            ASSERT_FALSE(project->undoStates.empty());
            EXPECT_EQ(project->undoStates.back().description, "Tonvik: Edit target");
        }
        EXPECT_EQ(host.callCount("Undo_EndBlock2"), ends + (closedMeanwhile ? 0 : 1));
    }
}

// REAPER always shows a tab: a read of the active tab that answers none failed, and neither
// the guard's project nor the lookups under it may take that for a project without tracks.
TEST_F(ReaperProjectIdentityTest, AFailedActiveTabReadNeverHidesTheProjectsTracks) {
    MediaTrack* bass = host.addTrack(project, "Bass");
    const std::string bassGuid = host.trackGuidText(bass);
    for (int nth = 1; nth <= 4; ++nth) {
        SCOPED_TRACE(nth);
        host.touch(project);
        host.failCall("EnumProjects", nth);
        const HostAdapter::ControlOperation operation(*adapter);
        EXPECT_TRUE(adapter->trackExists(bassGuid));
        EXPECT_TRUE(adapter->trackExists(bassGuid));
        EXPECT_TRUE(operation.current());
        EXPECT_EQ(operation.projectIdentity(), projectIdentityOf(project));
        host.clearCallFaults();
    }
    host.failCall("EnumProjects", 1);
    EXPECT_EQ(adapter->currentProjectIdentity(), projectIdentityOf(project));
}

bool g_consumePlayStop = false;
std::vector<int> g_hooked;

bool transportHook(int command, int) {
    g_hooked.push_back(command);
    return g_consumePlayStop && command == reaperapi::kTransportPlayStop;
}

TEST_F(ReaperProjectIdentityTest, PlayStopGoesThroughTheCommandHooks) {
    ASSERT_EQ(host.api()->Register("hookcommand", reinterpret_cast<void*>(&transportHook)), 1);
    g_hooked.clear();
    adapter->dispatchTransportPlayStop();
    EXPECT_EQ(g_hooked, std::vector<int>{reaperapi::kTransportPlayStop});
    EXPECT_EQ(host.executedCommands(), std::vector<int>{reaperapi::kTransportPlayStop});
    EXPECT_EQ(host.playState, 1);

    g_consumePlayStop = true;
    adapter->dispatchTransportPlayStop();
    g_consumePlayStop = false;
    EXPECT_EQ(host.executedCommands().size(), 1u);
    EXPECT_EQ(host.playState, 1);

    ASSERT_EQ(host.api()->Register("-hookcommand", reinterpret_cast<void*>(&transportHook)), 1);
    EXPECT_EQ(host.registrationCount("hookcommand"), 0);
    host.removeFunction("Main_OnCommand");
    adapter->dispatchTransportPlayStop();
    EXPECT_EQ(host.playState, 1);
}

} // namespace
} // namespace tonvik::test
