// A tab switch after every REAPER call of the render settings, pair loads, clearing and the
// audition level: each stops where the switch happened and never touches the other project.

#include "ReaperRenderScene.h"
#include "reaper/render/ReaperRenderSettings.h"

#include <functional>
#include <map>

namespace tonvik::test {
namespace {

// Checks that a render operation cut off by a tab switch leaves the other tab alone. Each step
// runs once undisturbed to record which REAPER functions it calls, then once more for each
// recorded call, with the host set to switch tabs right after that call. Between runs the scene is
// put back to a known start, so no run builds on the one before. The other project's change count
// and render numbers show whether it was touched.
class ReaperRenderSweepTest : public ReaperRenderScene {
  protected:
    ReaProject* other = host.addProject("/Users/mix/Songs/Twin.rpp");
    std::string before = writeRender("baseline", sineSegments({{-20.0, 1.0}}));
    std::string first = writeRender("1", sineSegments({{-26.0, 1.0}}));

    // Fills in what a finished measurement would have left, so the audition steps have media to
    // load, to clear or to change the level of.
    void retain() {
        RetainedAuditionMedia& media = reaper().retainedAuditionMedia();
        media.window = ResolvedListenWindow{.start = 0.0, .end = 1.0};
        media.beforeRender = before;
        media.beforeGain = {0.0, true};
        media.gainsMeasured = true;
        media.candidateRenders = {first};
        media.gains = {{0.0, true}};
        media.auditions = {{1, {first, {0.0, true}}}};
    }
};

TEST_F(ReaperRenderSweepTest, ASwitchAfterAnyCallStopsTheOperation) {
    const ResolvedListenWindow window{.start = 0.0, .end = 1.0};
    struct Step {
        const char* name;
        std::function<void()> setUp; // runs before the switch is armed
        std::function<bool()> run;
    };
    const auto operation = [&] { return RenderOperation::of(*adapter); };
    const std::vector<Step> steps = {
        {"snapshot", [] {},
         [&] { return snapshotRenderSettings(api(), operation(), true).has_value(); }},
        {"configure", [] {},
         [&] {
             return configureRenderSettings(api(), operation(), window, folder.string(), "p", true);
         }},
        {"restore",
         [&] {
             reaper().pendingRenderSettings() = snapshotRenderSettings(api(), operation(), true);
             configureRenderSettings(api(), operation(), window, folder.string(), "p", true);
         },
         [&] { return reaper().restorePendingRenderSettings(); }},
        {"pair load", [&] { retain(); },
         [&] { return reaper().loadAuditionBaselineCandidatePair(0); }},
        {"clear", [&] { retain(); }, [&] { return reaper().clearAuditionRenderMedia(); }},
        {"level change", [&] { retain(); },
         [&] { return reaper().setRetainedAuditionLevel(-20.0, -18.0, true); }},
    };
    const auto reset = [&] {
        host.selectProject(project);
        // The project's tab has to be selected again first, since an interrupted run may have left
        // its settings pending. The reset then drops whatever is still pending, so no later run
        // restores it.
        reaper().restorePendingRenderSettings();
        reaper().pendingRenderSettings().reset();
        if (!host.audioRunning()) {
            host.audioInit();
        }
    };
    for (const Step& step : steps) {
        // The calls of an undisturbed run, other than reads of the active tab.
        step.setUp();
        const std::size_t start = host.callLog().size();
        ASSERT_TRUE(step.run()) << step.name;
        const std::vector<std::string> calls = callsAfter(start);
        reset();
        std::map<std::string, int> seen;
        for (const std::string& function : calls) {
            // Counts repeats of a name, so a log of A, B, A is disturbed at (A, 1), (B, 1) and (A,
            // 2).
            const int nth = ++seen[function];
            step.setUp();
            const int twinChanges = other->changeCount;
            const auto twinNumbers = other->renderNumbers;
            host.switchProjectAfterCall(function, nth, other);
            const bool done = step.run();
            const bool switched = host.activeProject() == other;
            // Compares addresses, not text, since the last function's name may also occur earlier.
            // Success after a switch is accepted only here, when no call was left to make.
            const bool last = &function == &calls.back();
            EXPECT_TRUE(!done || !switched || last)
                << step.name << " after " << function << " " << nth;
            EXPECT_EQ(other->changeCount, twinChanges) << step.name << " after " << function;
            EXPECT_EQ(other->renderNumbers, twinNumbers) << step.name << " after " << function;
            reset();
        }
    }
}

} // namespace
} // namespace tonvik::test
