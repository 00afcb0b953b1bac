// The capture tick of Adjust over REAPER: it resolves the rows again only when the adapter's
// target resolution key moved, and every edit that can take a row's control away moves it, so
// the next tick answers as a full resolution would.

#include "ReaperScene.h"

#include "model/AdjustTargetText.h"
#include "model/TargetCaptureSession.h"

#include <functional>

namespace tonvik::test {
namespace {

class ReaperCaptureTickTest : public ReaperScene {
  protected:
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    MediaTrack* drums = host.addTrack(project, "Drums");
    MediaTrack* bass = host.addTrack(project, "Bass");
    MediaTrack* keys = host.addTrack(project, "Keys");
    AdjustTargetList list;

    ReaperCaptureTickTest() {
        for (MediaTrack* track : {drums, bass, keys}) {
            const int fx = host.addFx(track, "ReaEQ", {{"Gain", "gain", 0.5}, {"Q", "q", 0.3}});
            for (const int parameter : {0, 1}) {
                host.touchParameter(track, fx, parameter);
                std::optional<CapturedTarget> target = adapter->captureLastTouchedTarget();
                EXPECT_TRUE(target);
                list.targets.push_back(std::move(*target));
            }
        }
        host.lastTouched.reset();
        EXPECT_TRUE(adapter->saveAdjustTargets(list));
    }

    // The rows a session that resolved them before keeps after one more tick, beside the
    // rows a fresh session's full resolution keeps of the same list.
    std::pair<AdjustTargetList, AdjustTargetList>
    tickedAndResolved(TargetCaptureSession& session, const AdjustTargetList& before) {
        AdjustTargetList ticked = before;
        adapter->currentProjectIdentity(); // as the panel's tick reads the tab first
        session.tick(ticked, AutomationTargetPolicy::excludeAutomated);
        AdjustTargetList resolved = before;
        TargetCaptureSession fresh(*adapter);
        fresh.enterAdjust();
        fresh.tick(resolved, AutomationTargetPolicy::excludeAutomated);
        return {ticked, resolved};
    }

    std::vector<std::string> trackGuids(const AdjustTargetList& rows) const {
        std::vector<std::string> guids;
        for (const CapturedTarget& row : rows.targets) {
            guids.push_back(row.identity.fxParameter->trackGuid);
        }
        return guids;
    }
};

TEST_F(ReaperCaptureTickTest, AQuietTickReadsOnlyTheKey) {
    TargetCaptureSession session(*adapter);
    session.enterAdjust();
    EXPECT_EQ(session.tick(list, AutomationTargetPolicy::excludeAutomated), TargetCaptureResult{});
    const std::size_t quiet = host.callLog().size();
    EXPECT_EQ(session.tick(list, AutomationTargetPolicy::excludeAutomated), TargetCaptureResult{});
    EXPECT_EQ(callsAfter(quiet), (std::vector<std::string>{"GetProjectStateChangeCount"}));
    EXPECT_EQ(list.targets.size(), 6u);

    // A list the panel changed is resolved again, whatever the host says.
    list.targets.pop_back();
    const std::size_t edited = host.callLog().size();
    session.tick(list, AutomationTargetPolicy::excludeAutomated);
    EXPECT_GT(callsAfter(edited).size(), 1u);
}

TEST_F(ReaperCaptureTickTest, EachEditThatTakesAControlAwayIsFoundByTheNextTick) {
    const std::string bassGuid = host.trackGuidText(bass);
    const std::string keysGuid = host.trackGuidText(keys);
    const std::string drumsGuid = host.trackGuidText(drums);
    const standin::ProjectFile saved = host.saveProject(project);
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::vector<std::string> kept; // the rows' tracks
    };
    const std::vector<Case> cases = {
        {"a track deleted",
         [&] { host.deleteTrack(bass); },
         {drumsGuid, drumsGuid, keysGuid, keysGuid}},
        {"an FX removed",
         [&] { reaperapi::fetch<reaperapi::TrackFX_Delete>(api())(keys, 0); },
         {drumsGuid, drumsGuid, bassGuid, bassGuid}},
        {"an FX moved to another track",
         [&] {
             keys->fx.push_back(std::move(drums->fx.front()));
             drums->fx.erase(drums->fx.begin());
             host.touch(project);
         },
         {bassGuid, bassGuid, keysGuid, keysGuid}},
        // The other tab has made as many changes: only the project tells them apart.
        {"the project switched",
         [&] {
             other->changeCount = project->changeCount;
             host.selectProject(other);
         },
         {}},
        {"the project closed",
         [&] {
             other->changeCount = project->changeCount;
             host.closeProject(project);
         },
         {}},
        {"another project loaded into the tab",
         [&] {
             standin::ProjectFile empty = saved;
             empty.tracks.clear();
             host.openProject(empty, project);
             ++adapter->generation; // as the panel does when REAPER loads a project
         },
         {}},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.what);
        host.closeProject(project);
        host.closeProject(other);
        project = host.openProject(saved);
        other = host.addProject("/Users/mix/Songs/Other.rpp");
        host.selectProject(project);
        ++adapter->generation; // as the panel does when REAPER loads a project
        drums = project->tracks[0];
        bass = project->tracks[1];
        keys = project->tracks[2];

        TargetCaptureSession session(*adapter);
        session.enterAdjust();
        AdjustTargetList before = list;
        ASSERT_EQ(session.tick(before, AutomationTargetPolicy::excludeAutomated),
                  TargetCaptureResult{});
        change.edit();
        const auto [ticked, resolved] = tickedAndResolved(session, before);
        EXPECT_EQ(trackGuids(ticked), change.kept);
        EXPECT_EQ(serializeAdjustTargets(ticked), serializeAdjustTargets(resolved));
    }
}

} // namespace
} // namespace tonvik::test
