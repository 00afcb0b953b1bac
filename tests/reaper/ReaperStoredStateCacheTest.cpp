#include "ReaperScene.h"

#include "reaper/ReaperUndo.h"
#include "reaper/projectstate/ReaperProjectState.h"

#include <algorithm>
#include <functional>

namespace tonvik::test {
namespace {

constexpr const char* kHandoffMarkerKey = "audition_routing_restore_v1";

// The records a stale check looks for are read once while nothing could have changed them, and
// a record that anyone else writes, an undo gives back or a reload brings is seen at once.
class ReaperStoredStateCacheTest : public ReaperScene {
  protected:
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");

    void SetUp() override {
        host.selectProject(project);
        host.undoExtStateFlags = kUndoAll;
        host.makeUndoState(project, "Open", kUndoAll);
    }

    // What another instance of the extension writes, through REAPER past this adapter.
    void writeElsewhere(ReaProject* in, const char* text) {
        const auto set = reaperapi::fetch<reaperapi::SetProjExtState>(api());
        set(in, kExtensionSection, kHandoffMarkerKey, text);
    }

    // What an adapter that read nothing before answers.
    bool freshAnswer() {
        const std::unique_ptr<HostAdapter> fresh = makeReaperHostAdapter(api());
        return fresh->staleAuditionRecoveryRequired();
    }
};

TEST_F(ReaperStoredStateCacheTest, AQuietCheckReadsNoRecordAgain) {
    ASSERT_FALSE(adapter->staleAuditionRecoveryRequired());
    const int reads = host.callCount("GetProjExtState");
    EXPECT_FALSE(adapter->staleAuditionRecoveryRequired());
    EXPECT_FALSE(adapter->auditionRoutingHandoffActive());
    EXPECT_EQ(host.callCount("GetProjExtState"), reads);
}

TEST_F(ReaperStoredStateCacheTest, ARecordWrittenPastTheAdapterIsSeenAtOnce) {
    const standin::ProjectFile withoutRecord = host.saveProject(project);
    standin::ProjectFile saved;
    struct Step {
        const char* what;
        std::function<void()> change;
        bool recorded;
    };
    const std::vector<Step> steps = {
        {"another instance writes a record", [&] { writeElsewhere(project, "damaged"); }, true},
        {"another instance clears it", [&] { writeElsewhere(project, ""); }, false},
        {"written again and kept as an undo point",
         [&] {
             writeElsewhere(project, "damaged");
             saved = host.saveProject(project);
             host.makeUndoState(project, "Kept", kUndoAll);
         },
         true},
        {"the user's undo takes it away", [&] { host.undo(project); }, false},
        {"the redo gives it back", [&] { host.redo(project); }, true},
        {"a tab without one", [&] { host.selectProject(other); }, false},
        {"back", [&] { host.selectProject(project); }, true},
        {"cleared", [&] { writeElsewhere(project, ""); }, false},
        {"the saved project reopened in its tab", [&] { host.openProject(saved, project); }, true},
        // A reload starts the change count again: it may come back to where it stood.
        {"reopened from a file without one", [&] { host.openProject(withoutRecord, project); },
         false},
    };
    for (const Step& step : steps) {
        // Each state is looked at once before the change, so that a kept read could answer.
        adapter->staleAuditionRecoveryRequired();
        step.change();
        EXPECT_EQ(adapter->staleAuditionRecoveryRequired(), step.recorded) << step.what;
        EXPECT_EQ(adapter->auditionRoutingHandoffActive(), step.recorded) << step.what;
        EXPECT_EQ(freshAnswer(), step.recorded) << step.what;
    }
}

} // namespace
} // namespace tonvik::test
