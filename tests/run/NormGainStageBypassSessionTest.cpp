/*
 * Checks the session that switches a project's Norm Gain stage off for a while and then gives it
 * back as it was. begin disables the stage, restore puts it back, and the destructor does so for a
 * session still active. The session belongs to the project it began in: while another one is
 * current, neither restore nor the destructor writes. The tests read the stage, count calls on the
 * fake host and check that the other project stays untouched.
 */
#include "model/NormGainStageBypassSession.h"

#include "tests/run/RunFixtures.h"
#include "tests/support/ContextSweep.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::kOtherProject;
using fixture::kSourceProject;
using fixture::RunScene;

// Counted by the tests to tell a restore that reached the host from one that was refused or had
// nothing to do.
constexpr const char* kRestoreCall = "restoreNormGainStageEnabledAfterTemporaryBypass";

TEST(NormGainStageBypassSession, EdgeCases) {
    struct Case {
        const char* name;
        std::function<void(RunScene&)> arrange;
        // Receives a session that has not begun, so each case makes its own call of begin.
        std::function<void(RunScene&, NormGainStageBypassSession&)> check;
    };
    const std::vector<Case> cases = {
        {"no stage", [](RunScene&) {},
         [](RunScene& s, NormGainStageBypassSession& bypass) {
             // Success does not imply an active session: with no stage there is nothing to bypass,
             // and begin still returns true.
             EXPECT_TRUE(bypass.begin());
             EXPECT_FALSE(bypass.active());
             const std::size_t calls = s.host.calls.size();
             EXPECT_TRUE(bypass.restore());
             EXPECT_EQ(s.host.calls.size(), calls) << "nothing to restore, no host call";
             // The first restore answers the begin above; the second has none left to answer and
             // returns false.
             EXPECT_FALSE(bypass.restore());
         }},
        {"stage already bypassed", [](RunScene& s) { s.addStage().state.enabled = false; },
         [](RunScene& s, NormGainStageBypassSession& bypass) {
             EXPECT_TRUE(bypass.begin());
             // A stage found disabled is not disabled again, yet the session is active and its
             // restore does reach the host. The stage ends as it was found, off and not on.
             EXPECT_TRUE(bypass.active());
             EXPECT_EQ(s.host.callCount("setNormGainStageEnabled"), 0u);
             EXPECT_TRUE(bypass.restore());
             EXPECT_FALSE(bypass.active());
             EXPECT_EQ(s.host.callCount(kRestoreCall), 1u);
             EXPECT_FALSE(s.stage().state.enabled);
         }},
        {"two stages, the flag cleared by the next begin",
         [](RunScene& s) {
             s.addStage();
             s.addStage().identity.fxGuid = "{SECOND}";
         },
         [](RunScene& s, NormGainStageBypassSession& bypass) {
             EXPECT_FALSE(bypass.begin());
             EXPECT_TRUE(bypass.duplicateRefused());
             EXPECT_FALSE(bypass.active());
             EXPECT_EQ(s.host.callCount("setNormGainStageEnabled"), 0u);
             // The refused begin left the session inactive, so the same object can begin again
             // once a single stage is left.
             s.host.activeProject().normGainStages.pop_back();
             EXPECT_TRUE(bypass.begin());
             EXPECT_FALSE(bypass.duplicateRefused());
             EXPECT_FALSE(s.stage().state.enabled);
             EXPECT_TRUE(bypass.restore());
             EXPECT_TRUE(s.stage().state.enabled);
         }},
        {"a failed disable, undone at once",
         [](RunScene& s) {
             s.addStage();
             s.host.failing.insert("setNormGainStageEnabled");
         },
         [](RunScene& s, NormGainStageBypassSession& bypass) {
             EXPECT_FALSE(bypass.begin());
             EXPECT_FALSE(bypass.active());
             EXPECT_FALSE(bypass.duplicateRefused());
             // The restore call is made inside begin, before it returns false. The session is then
             // inactive and the caller has nothing to give back.
             EXPECT_EQ(s.host.callCount(kRestoreCall), 1u);
             EXPECT_TRUE(s.stage().state.enabled);
         }},
        {"a restore in another project, refused, then done after switching back",
         [](RunScene& s) { s.addStage(); },
         [](RunScene& s, NormGainStageBypassSession& bypass) {
             ASSERT_TRUE(bypass.begin());
             s.host.switchToProject(kOtherProject);
             EXPECT_FALSE(bypass.restore());
             // A refused restore keeps the session active; if it were dropped here, the stage
             // could not be given back after the switch to its own project.
             EXPECT_TRUE(bypass.active());
             EXPECT_EQ(s.host.callCount(kRestoreCall), 0u);
             EXPECT_TRUE(s.otherProjectUntouched());
             s.host.switchToProject(kSourceProject);
             EXPECT_TRUE(bypass.restore());
             EXPECT_FALSE(bypass.active());
             EXPECT_TRUE(s.stage().state.enabled);
         }},
        {"a second begin, which touches nothing", [](RunScene& s) { s.addStage(); },
         [](RunScene& s, NormGainStageBypassSession& bypass) {
             ASSERT_TRUE(bypass.begin());
             // The count covers calls of every kind, so a second begin has to return before it
             // even reads from the host.
             const std::size_t calls = s.host.calls.size();
             EXPECT_FALSE(bypass.begin());
             EXPECT_EQ(s.host.calls.size(), calls);
             EXPECT_TRUE(bypass.active());
             EXPECT_FALSE(s.stage().state.enabled);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunScene scene;
        c.arrange(scene);
        // Declared after the scene and so destroyed before it, which the destructor needs, as it
        // may still call the host.
        NormGainStageBypassSession bypass(scene.host);
        c.check(scene, bypass);
        EXPECT_TRUE(scene.otherProjectUntouched());
    }
}

TEST(NormGainStageBypassSession, DestructorRestoresOnlyInItsOwnProject) {
    for (const bool switched : {false, true}) {
        SCOPED_TRACE(switched ? "destroyed in another project" : "destroyed in its own project");
        RunScene scene;
        scene.addStage();
        {
            NormGainStageBypassSession bypass(scene.host);
            ASSERT_TRUE(bypass.begin());
            if (switched) {
                scene.host.switchToProject(kOtherProject);
            }
        }
        // With switched true the stage stays disabled: the destructor makes no restore call at
        // all. With switched false it makes exactly one and the stage is enabled again.
        EXPECT_EQ(scene.stage().state.enabled, !switched);
        EXPECT_EQ(scene.host.callCount(kRestoreCall), switched ? 0u : 1u);
        EXPECT_TRUE(scene.otherProjectUntouched());
    }
}

// Whatever moves after a host call of begin, the stage is only ever written in its own project,
// and back there the session or its destructor gives it back enabled.
TEST(NormGainStageBypassSession, ContextChangeAfterAnyHostCallOfBegin) {
    std::vector<std::string> calmCalls;
    {
        RunScene calm;
        calm.addStage();
        NormGainStageBypassSession bypass(calm.host);
        // Constructing the session makes no host call, so the list recorded next holds the calls
        // of begin alone.
        ASSERT_TRUE(calm.host.calls.empty());
        ASSERT_TRUE(bypass.begin());
        // Copied while the session is alive, because its destructor adds the restore to the same
        // list.
        calmCalls = calm.host.calls;
    }
    for (const fake::GroundMove& move : fake::groundMoves(calmCalls)) {
        SCOPED_TRACE(move.label);
        RunScene scene;
        scene.addStage();
        bool armed = true;
        fake::installGroundMove(scene.host, move, kOtherProject, armed);
        {
            NormGainStageBypassSession bypass(scene.host);
            EXPECT_FALSE(bypass.begin());
            // Disarmed before the switch back, so that no further move can strike during the
            // restore.
            armed = false;
            EXPECT_TRUE(scene.otherProjectUntouched());
            scene.host.switchToProject(kSourceProject);
            // The move may strike before or after the stage was disabled, so the failed begin can
            // leave the session active or not. Either way the stage has to be enabled once the
            // session is gone.
            if (bypass.active()) {
                EXPECT_TRUE(bypass.restore());
            }
        }
        EXPECT_TRUE(scene.stage().state.enabled);
        EXPECT_TRUE(scene.otherProjectUntouched());
    }
}
} // namespace
} // namespace tonvik
