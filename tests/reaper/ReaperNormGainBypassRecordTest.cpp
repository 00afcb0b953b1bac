// The Norm Gain stage a temporary bypass took out of the signal path comes back after a crash:
// the record in the project survives the autosave, the fresh host's stale restore gives the
// stage its enabled state back, and a record it cannot trust is never acted on.

#include "reaper/normgain/ReaperNormGainBypassRecord.h"
#include "RoutingHandoffScene.h"
#include "model/NormGainStageBypassSession.h"

#include <functional>

namespace tonvik::test {
namespace {

class ReaperNormGainBypassRecordTest : public RoutingHandoffScene {
  protected:
    void SetUp() override {
        RoutingHandoffScene::SetUp();
        host.appendFx(project->master, host.newStaticNormGain());
    }
    const standin::Fx& stage(ReaProject* in, std::size_t slot = 0) { return in->master->fx[slot]; }
    std::optional<std::string> storedRecord(ReaProject* in) {
        std::optional<std::string> text =
            host.projectExtState(in, "Tonvik", kNormGainBypassRecordKey);
        return text && !text->empty() ? text : std::nullopt;
    }
};

TEST_F(ReaperNormGainBypassRecordTest,
       AStageBypassedForAnAuditionIsEnabledAgainInTheReopenedProject) {
    // A session that ends gives its stage back and takes its record with it.
    {
        NormGainStageBypassSession bypass(*adapter);
        ASSERT_TRUE(bypass.begin());
        ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
        ASSERT_TRUE(bypass.restore());
        ASSERT_TRUE(adapter->restoreAuditionRoutingHandoff());
        EXPECT_TRUE(stage(project).enabled);
        EXPECT_EQ(storedRecord(project), std::nullopt);
    }
    NormGainStageBypassSession bypass(*adapter);
    ASSERT_TRUE(bypass.begin());
    ASSERT_TRUE(adapter->applyAuditionRoutingHandoff(window));
    ASSERT_FALSE(stage(project).enabled);
    ASSERT_TRUE(storedRecord(project));
    // Held by this session: nothing is stale, and no second bypass may write over the record.
    EXPECT_FALSE(adapter->staleAuditionRecoveryRequired());
    EXPECT_FALSE(
        adapter->recordNormGainStageBypass(*adapter->discoverNormGainStage().identity, false));

    // REAPER is killed; the autosaved project opens in a fresh REAPER.
    ReaProject* reopened = reopenAutosaved("bypass-record");
    const std::unique_ptr<HostAdapter> restarted = makeReaperHostAdapter(api());
    ASSERT_FALSE(stage(reopened).enabled);
    const std::size_t undoPoints = reopened->undoStates.size();
    EXPECT_TRUE(restarted->staleAuditionRecoveryRequired());
    ASSERT_TRUE(restarted->restoreAuditionRoutingHandoff());
    EXPECT_TRUE(stage(reopened).enabled);
    EXPECT_EQ(storedRecord(reopened), std::nullopt);
    EXPECT_EQ(outputs(reopened->master), (std::vector{left, right}));
    EXPECT_FALSE(restarted->staleAuditionRecoveryRequired());
    // The stage comes back within the routing restore's own undo point.
    ASSERT_EQ(reopened->undoStates.size(), undoPoints + 1);
    EXPECT_EQ(reopened->undoStates.back().description,
              "Tonvik probe: restore audition routing handoff");
    host.selectProject(project);
}

// A render crashed with the stage bypassed and no hand-off recorded; what the record names is
// given back only when exactly that stage is found, and a damaged record is never acted on.
TEST_F(ReaperNormGainBypassRecordTest, AStaleRecordGivesBackOnlyTheOneStageItNames) {
    const NormGainStageIdentity identity = *adapter->discoverNormGainStage().identity;
    const GUID recorded = stage(project).guid;
    const std::string record = serializeNormGainBypassRecord({identity, true});
    struct Case {
        const char* name;
        std::string text;
        std::function<void()> arrange;
        bool enabledAfter;
    };
    const std::vector<Case> cases = {
        {"the stage is there", record, [] {}, true},
        {"the stage is gone", record, [&] { project->master->fx.clear(); }, false},
        {"a second stage", record,
         [&] { host.appendFx(project->master, host.newStaticNormGain()); }, false},
        {"damaged", record.substr(0, record.size() - 3) + "7\t1\n", [] {}, false},
        {"no header", record.substr(record.find('\n') + 1), [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project->master->fx.clear();
        host.appendFx(project->master, host.newStaticNormGain());
        // The same stage as recorded: its FX GUID is what the record names.
        project->master->fx.front().guid = recorded;
        c.arrange();
        for (standin::Fx& fx : project->master->fx) {
            fx.enabled = false;
        }
        host.setProjectExtState(project, "Tonvik", kNormGainBypassRecordKey, c.text);
        adapter = makeReaperHostAdapter(api());
        EXPECT_TRUE(adapter->staleAuditionRecoveryRequired());
        EXPECT_TRUE(adapter->restoreAuditionRoutingHandoff());
        for (const standin::Fx& fx : project->master->fx) {
            EXPECT_EQ(fx.enabled, c.enabledAfter);
        }
        EXPECT_EQ(storedRecord(project), std::nullopt);
        EXPECT_FALSE(adapter->staleAuditionRecoveryRequired());
        // A record that cannot be read is kept under a key of its own, and the result says so.
        const std::string notice = adapter->takeUnreadableRecordNotice();
        if (deserializeNormGainBypassRecord(c.text)) {
            EXPECT_EQ(notice, "");
            continue;
        }
        const std::string kept = std::string(kNormGainBypassRecordKey) + "_unreadable_" +
                                 (c.name == std::string("damaged") ? "1" : "2");
        EXPECT_EQ(notice,
                  "The Norm Gain bypass record could not be read; it is kept as " + kept + ".");
        EXPECT_EQ(host.projectExtState(project, "Tonvik", kept.c_str()), c.text);
    }
}

TEST(NormGainBypassRecordTextTest, ReadsBackAsItselfAndRefusesEveryBrokenField) {
    NormGainStageIdentity bySlot{.trackKey = "{0A}",
                                 .trackName = "",
                                 .fxGuid = "",
                                 .fxSlot = 3,
                                 .bySlot = 1,
                                 .placement = NormGainStagePlacement::track};
    NormGainStageIdentity byGuid{.trackKey = "MASTER",
                                 .trackName = "",
                                 .fxGuid = "{F1}",
                                 .fxSlot = std::nullopt,
                                 .recognizedByName = 1};
    for (const NormGainBypassRecord& record :
         {NormGainBypassRecord{bySlot, true}, NormGainBypassRecord{byGuid, false}}) {
        const std::optional<NormGainBypassRecord> back =
            deserializeNormGainBypassRecord(serializeNormGainBypassRecord(record));
        ASSERT_TRUE(back);
        EXPECT_TRUE(sameNormGainBypassRecord(*back, record));
    }
    for (const char* broken : {"", "norm_gain_bypass_restore_v1\n",
                               "norm_gain_bypass_restore_v2\n0\tMASTER\t{F1}\t0\t-1\t0\t1\n",
                               "norm_gain_bypass_restore_v1\n0\tMASTER\t{F1}\t0\t-1\t0\t1",
                               "norm_gain_bypass_restore_v1\n2\tMASTER\t{F1}\t0\t-1\t0\t1\n",
                               "norm_gain_bypass_restore_v1\n0\t\t{F1}\t0\t-1\t0\t1\n",
                               "norm_gain_bypass_restore_v1\n0\tMASTER\t\t0\t-1\t0\t1\n",
                               "norm_gain_bypass_restore_v1\n0\tMASTER\t\t1\t-1\t0\t1\n",
                               "norm_gain_bypass_restore_v1\n0\tMASTER\t{F1}\t0\t-1\t0\tyes\n",
                               "norm_gain_bypass_restore_v1\n0\tMASTER\t{F1}\t0\t-1\t0\t1\t\n"}) {
        EXPECT_FALSE(deserializeNormGainBypassRecord(broken)) << broken;
    }
    // A key that would not read back is never stored.
    EXPECT_FALSE(deserializeNormGainBypassRecord(serializeNormGainBypassRecord(
        {{.trackKey = "a\tb", .trackName = "", .fxGuid = "{F1}", .fxSlot = std::nullopt}, true})));
}

} // namespace
} // namespace tonvik::test
