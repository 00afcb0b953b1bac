// What the product surface's refresh shows of the user's global settings, over REAPER's own
// adapter on the simulated REAPER. A refresh with nothing changed asks REAPER for none of them;
// a setting saved anywhere in this process shows at the next refresh, and one saved past it (a
// script) once the panel may have been left for it: focus back, a raise, a switch of tabs, or a
// command that reads the setting.

#include "mac/logic/ProductPanelState.h"
#include "tests/support/SimulatedReaperPanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tonvik::mac::test {
namespace {

using fixture::SimulatedReaperPanel;

// The five settings a step compares, copied out of the full panel state. The defaulted equality
// lets one EXPECT_EQ check them together, so a change that disturbs another setting fails too.
struct ShownSettings {
    std::int32_t candidateCount = 0;
    std::string preparationRange;
    std::string matchFadeLabel;
    bool lowerQuality = false;
    bool discardWarning = false;

    bool operator==(const ShownSettings&) const = default;
};

// GoogleTest finds this through argument-dependent lookup and prints it on a mismatch; without it
// a failure would show raw bytes. The two flags print as 0 or 1.
void PrintTo(const ShownSettings& shown, std::ostream* out) {
    *out << "{" << shown.candidateCount << ", \"" << shown.preparationRange << "\", \""
         << shown.matchFadeLabel << "\", " << shown.lowerQuality << ", " << shown.discardWarning
         << "}";
}

// Each call gathers the whole panel state anew with default view facts, so in this test one call
// stands for one refresh.
ShownSettings shownBy(ReaperProbePanel& panel) {
    const ProductPanelState state = gatherProductPanelState(panel, {});
    return {state.selectedCandidateCount, state.preparationRangeText, state.matchFadeDurationLabel,
            state.lowerQualityCandidateRendering, state.auditionDiscardWarningVisible};
}

// Builds the text expected for a selection that starts at zero: 8 gives "first 8 seconds" and an
// end of 00:08.000. The minutes are fixed at 00, so it holds only for 0 to 59 seconds.
std::string range(int seconds) {
    const std::string end = seconds < 10 ? "0" + std::to_string(seconds) : std::to_string(seconds);
    return "Using first " + std::to_string(seconds) +
           " seconds of Reaper time selection (00:00.000 s - 00:" + end + ".000 s)";
}

struct SettingsStep {
    const char* change;
    std::function<void(SimulatedReaperPanel&)> make;
    ShownSettings shown;
};

// Writes straight into the simulated REAPER's global state, past every adapter, so nothing in the
// process is told of the new value.
void saveFromScript(SimulatedReaperPanel& scene, const char* key, const char* text) {
    scene.reaper.setGlobalExtState("Tonvik", key, text);
}

TEST(ProductPanelStateSettings, AQuietRefreshAsksForNoSettingAndEveryChangeShows) {
    SimulatedReaperPanel scene;
    // Both tabs get a 30 second selection, longer than every render cap used below, so the cap
    // decides the range shown. The copy needs it too, because a later step switches to that tab.
    for (ReaProject* tab : {scene.owning, scene.copy}) {
        tab->timeSelectionStart = 0.0;
        tab->timeSelectionEnd = 30.0;
    }
    ReaperProbePanel& panel = scene.open();
    // The steps share one scene and run in order, so each expectation carries over what earlier
    // steps saved. A new step must repeat the whole expected set, and moving one changes those
    // after it.
    const std::vector<SettingsStep> steps = {
        {"nothing", [](SimulatedReaperPanel&) {}, {4, range(8), "250 ms", false, true}},
        {"the panel's own saves",
         [](SimulatedReaperPanel& s) {
             // A failed ASSERT here returns from the lambda only; the loop goes on and compares
             // the settings anyway.
             ASSERT_TRUE(s.panel->setListenRenderCapSeconds(2.0));
             ASSERT_TRUE(s.panel->setMatchFadeDurationSeconds(1.5));
             ASSERT_TRUE(s.panel->setLowerQualityCandidateRendering(true));
         },
         {4, range(2), "1.5 s", true, true}},
        {"the Options menu's save through the adapter",
         [](SimulatedReaperPanel& s) {
             ASSERT_TRUE(s.panel->hostAdapter().saveAuditionDiscardWarningVisible(false));
         },
         {4, range(2), "1.5 s", true, false}},
        {"another adapter of this process",
         [](SimulatedReaperPanel& s) {
             // This adapter is a temporary that is gone after the statement, so the panel has to
             // learn of the save through its own adapter at the next refresh.
             ASSERT_TRUE(makeReaperHostAdapter(*s.reaper.api())->savePreparationCount(false, 10));
         },
         {10, range(2), "1.5 s", true, false}},
        {"a script's save, the panel still in front",
         [](SimulatedReaperPanel& s) { saveFromScript(s, "match_fade_duration_v1", "0"); },
         {10, range(2), "1.5 s", true, false}},
        {"the panel's focus back",
         [](SimulatedReaperPanel& s) { s.panel->notifyPanelFocusReturned(); },
         {10, range(2), "Off", true, false}},
        {"a script's save, then a switch of tabs",
         [](SimulatedReaperPanel& s) {
             saveFromScript(s, "initial_contenders", "20");
             s.reaper.selectProject(s.copy);
             s.panel->tickTargetCaptureForAdjust();
         },
         {20, range(2), "Off", true, false}},
        {"a script's save, then a raise",
         [](SimulatedReaperPanel& s) {
             saveFromScript(s, "lower_quality_candidate_rendering", "0");
             s.panel->showOrRaise(TonvikPanelSurface::product);
         },
         {20, range(2), "Off", false, false}},
        {"a script's save, then a command that reads it",
         [](SimulatedReaperPanel& s) {
             saveFromScript(s, "listen_render_cap_v1", "4");
             // The getter must see the script's 4 by itself, before any refresh runs; the loop's
             // refresh then has to agree with it.
             EXPECT_EQ(s.panel->preparationRangeText(), range(4));
         },
         {20, range(4), "Off", false, false}},
    };
    for (const SettingsStep& step : steps) {
        step.make(scene);
        EXPECT_EQ(shownBy(panel), step.shown) << "after " << step.change;
        // The count is taken after the first refresh, which may read settings to pick up the
        // step's change. Only the repeat must add no GetExtState call.
        const int reads = scene.reaper.callCount("GetExtState");
        EXPECT_EQ(shownBy(panel), step.shown) << "again after " << step.change;
        EXPECT_EQ(scene.reaper.callCount("GetExtState"), reads) << "again after " << step.change;
    }
}

} // namespace
} // namespace tonvik::mac::test
