// The record of a winner apply's rollback: its text read back or refused, and a project saved
// after any REAPER call of an apply, opened after a crash and restored, holding either the
// user's values or the whole winner, never a part of it, and no record left behind.

#include "reaper/targets/ReaperWinnerApplyRecord.h"
#include "reaper/ReaperHostAdapter.h"
#include "run/WinnerApplyTransaction.h"
#include "standin/reaper/ReaperStandin.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace tonvik::test {
namespace {

constexpr const char* kRecordKey = "winner_apply_restore_v1";

WinnerApplyRestoreRecord sampleRecord() {
    WinnerApplyRestoreRecord record;
    TargetIdentity volume;
    volume.kind = TargetKind::trackVolume;
    volume.trackGuid = "{11111111-2222-3333-4444-555555555555}";
    TargetIdentity cutoff;
    cutoff.kind = TargetKind::fxParameter;
    cutoff.fxParameter = FxParameterAddress{"{11111111-2222-3333-4444-555555555555}",
                                            "{66666666-2222-3333-4444-555555555555}", 1, 0, 0};
    record.targets.push_back({{volume, 0.5},
                              WinnerApplyRestoreRecord::Envelope{
                                  "{77777777-2222-3333-4444-555555555555}",
                                  {{1.0, 700.0, 0, 0.0, false}, {5.0, -0.0, 1, 0.25, true}}}});
    record.targets.push_back({{cutoff, 0.85}, std::nullopt});
    record.stageGain =
        LivePreviewRestoreRecord::NormGain{{"MASTER", "", "{88888888-2222-3333-4444-555555555555}",
                                            std::nullopt, 0, NormGainStagePlacement::master, 0},
                                           3.0};
    return record;
}

TEST(ReaperWinnerApplyRecordText, ReadsBackWhatItWritesAndRefusesDamage) {
    WinnerApplyRestoreRecord inserted = sampleRecord();
    inserted.stageGain.reset();
    inserted.stageInserted = true;
    for (const WinnerApplyRestoreRecord& record : {sampleRecord(), inserted}) {
        const std::optional<WinnerApplyRestoreRecord> back =
            deserializeWinnerApplyRecord(serializeWinnerApplyRecord(record));
        ASSERT_TRUE(back);
        EXPECT_TRUE(sameWinnerApplyRecord(*back, record));
    }
    const std::string text = serializeWinnerApplyRecord(sampleRecord());
    const std::size_t points = text.find("\nP\t");
    const std::size_t envelope = text.find("\nE\t");
    const struct {
        const char* what;
        std::string text;
    } damaged[] = {
        {"nothing recorded", "winner_apply_restore_v1\n"},
        {"a newer version", "winner_apply_restore_v2" + text.substr(text.find('\n'))},
        {"cut inside the points", text.substr(0, points + 1)},
        {"cut at the end of a line", text.substr(0, text.size() - 1)},
        {"more points counted than held", text.substr(0, envelope) +
                                              "\nE\t{77777777-2222-3333-4444-555555555555}\t3" +
                                              text.substr(text.find('\n', envelope + 1))},
        {"a point not finite", text.substr(0, points) + "\nP\tinf\t1\t0\t0\t0" +
                                   text.substr(text.find('\n', points + 1))},
        {"a line of no kind", text + "X\t1\n"},
        {"a stage line after a target", text + "I\n"},
    };
    for (const auto& c : damaged) {
        EXPECT_FALSE(deserializeWinnerApplyRecord(c.text)) << c.what;
    }
}

// What the user sees of the project: the Vocal track's volume envelope and Tone's cutoff, and
// the master's chain with every parameter.
std::string heard(const ReaProject& project) {
    std::ostringstream out;
    for (const MediaTrack* track : project.tracks) {
        out << track->name << ":";
        for (const TrackEnvelope* envelope : track->envelopes) {
            for (const standin::EnvelopePoint& point : envelope->points) {
                out << " (" << point.time << " " << point.value << " " << point.shape << ")";
            }
        }
        for (const standin::Fx& fx : track->fx) {
            out << " " << fx.name << "=" << fx.parameters[0].value;
        }
        out << "\n";
    }
    out << "master:";
    for (const standin::Fx& fx : project.master->fx) {
        out << " " << fx.name << " " << fx.serializedState.value_or("");
    }
    return out.str();
}

// A project with the Vocal track's automated volume and a plain cutoff as the winner's targets,
// with or without a Norm Gain stage on the master, and the real adapter over it.
struct ApplyProject {
    standin::ReaperStandin host;
    ReaProject* project = host.addProject("/Users/mix/Songs/Ballad.rpp");
    std::unique_ptr<HostAdapter> adapter = makeReaperHostAdapter(*host.api());
    MediaTrack* vocal = host.addTrack(project, "Vocal");

    explicit ApplyProject(bool withStage) {
        host.addTrackEnvelope(vocal, "<VOLENV2")->points = {
            {1.0, 700.0}, {3.0, 800.0}, {5.0, 600.0, 1}, {9.0, 650.0, 0, 0.25, true}};
        host.addFx(vocal, "Tone", {{"Cutoff", "cutoff", 0.85}});
        host.installEffect("Tonvik_Norm_Gain_Static.jsfx");
        if (withStage) {
            host.appendFx(project->master, host.newStaticNormGain());
            const NormGainStageIdentity stage = *adapter->discoverNormGainStage().identity;
            EXPECT_TRUE(adapter->setNormGainStageGainDb(stage, 3.0));
        }
    }
    ~ApplyProject() {
        EXPECT_EQ(host.closedProjectUses(), 0);
        EXPECT_EQ(host.deletedTrackUses(), 0);
        EXPECT_EQ(host.deletedEnvelopeUses(), 0);
    }

    std::string record(ReaProject* in) const {
        return host.projectExtState(in, "Tonvik", kRecordKey).value_or("");
    }

    WinnerApplyResult apply() {
        TargetIdentity volume;
        volume.kind = TargetKind::trackVolume;
        volume.trackGuid = host.trackGuidText(vocal);
        TargetIdentity cutoff;
        cutoff.kind = TargetKind::fxParameter;
        cutoff.fxParameter =
            FxParameterAddress{host.trackGuidText(vocal), host.fxGuidText(vocal, 0), 0, 0, 0};
        ResolvedListenWindow window;
        window.sourceStart = window.start = 2.0;
        window.sourceEnd = window.end = 6.0;
        WinnerApplyTransaction transaction(*adapter);
        return transaction.applyWinner({{volume, 0.5, AutomationTargetPolicy::writeListenWindow},
                                        {cutoff, 0.3, AutomationTargetPolicy::excludeAutomated}},
                                       window, WinnerAuditionLevel{}, [] { return true; });
    }
};

// A record in the project a crashed session wrote that cannot be read is kept under a key of
// its own and told; the restore leaves the values as they are. Nor is a record an adapter did
// not write ever replaced by a new apply.
TEST(ReaperWinnerApplyRecord, AnUnreadableRecordIsKeptAndTold) {
    ApplyProject scene(true);
    scene.host.setProjectExtState(scene.project, "Tonvik", kRecordKey,
                                  "winner_apply_restore_v1\nT\tcut");
    const std::unique_ptr<HostAdapter> restarted = makeReaperHostAdapter(*scene.host.api());
    EXPECT_TRUE(restarted->staleAuditionRecoveryRequired());
    EXPECT_TRUE(restarted->restorePendingProjectEdits());
    EXPECT_EQ(scene.host.projectExtState(scene.project, "Tonvik",
                                         std::string(kRecordKey) + "_unreadable_1"),
              "winner_apply_restore_v1\nT\tcut");
    EXPECT_EQ(scene.record(scene.project), "");
    EXPECT_NE(restarted->takeUnreadableRecordNotice().find("The winner apply record"),
              std::string::npos);

    scene.host.setProjectExtState(scene.project, "Tonvik", kRecordKey,
                                  "winner_apply_restore_v1\nI\n");
    const std::string before = heard(*scene.project);
    EXPECT_NE(scene.apply().status, WinnerApplyStatus::winnerApplied);
    EXPECT_EQ(heard(*scene.project), before);
    EXPECT_EQ(scene.record(scene.project), "winner_apply_restore_v1\nI\n");
}

// A record that cannot be written means the apply writes nothing.
TEST(ReaperWinnerApplyRecord, ARecordThatCannotBeWrittenWritesNothing) {
    ApplyProject scene(true);
    const std::string before = heard(*scene.project);
    scene.host.failCall("SetProjExtState", 1);
    EXPECT_NE(scene.apply().status, WinnerApplyStatus::winnerApplied);
    EXPECT_EQ(heard(*scene.project), before);
    EXPECT_EQ(scene.record(scene.project), "");
}

// The sweep: the project saved after every REAPER call of an apply (a stage's gain set or a
// stage added), opened after a crash beside the project the apply finished in, and restored by
// the stale restore or the pending edits' restore.
class WinnerApplyCrashSweepTest : public ::testing::TestWithParam<bool> {};

TEST_P(WinnerApplyCrashSweepTest, AReopenedProjectHoldsTheUsersValuesOrTheWholeWinner) {
    const bool withStage = GetParam();
    std::string before, after;
    std::size_t calls = 0;
    {
        ApplyProject whole(withStage);
        before = heard(*whole.project);
        const std::size_t start = whole.host.callLog().size();
        const WinnerApplyResult result = whole.apply();
        ASSERT_EQ(result.status, WinnerApplyStatus::winnerApplied) << result.message;
        calls = whole.host.callLog().size() - start;
        after = heard(*whole.project);
        ASSERT_NE(before, after);
        EXPECT_EQ(whole.record(whole.project), "");
    }
    int halfWinners = 0;
    for (std::size_t n = 1; n <= calls && halfWinners < 3; ++n) {
        ApplyProject scene(withStage);
        std::optional<standin::ProjectFile> saved;
        scene.host.afterCall("", static_cast<int>(n),
                             [&] { saved = scene.host.saveProject(scene.project); });
        scene.apply();
        ASSERT_TRUE(saved) << n;
        ReaProject* reopened = scene.host.openProject(*saved);
        scene.host.selectProject(reopened);
        const std::unique_ptr<HostAdapter> restarted = makeReaperHostAdapter(*scene.host.api());
        if (restarted->staleAuditionRecoveryRequired()) {
            EXPECT_TRUE(n % 2 == 0 ? restarted->restoreAuditionRoutingHandoff()
                                   : restarted->restorePendingProjectEdits())
                << "saved after call " << n;
        }
        const std::string reopenedHeard = heard(*reopened);
        if (reopenedHeard != before && reopenedHeard != after) {
            ++halfWinners;
            ADD_FAILURE() << "saved after call " << n << " of " << calls << ":\n"
                          << reopenedHeard << "\nneither before:\n"
                          << before << "\nnor the winner:\n"
                          << after;
        }
        EXPECT_EQ(scene.record(reopened), "") << n;
        EXPECT_FALSE(restarted->staleAuditionRecoveryRequired()) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(StageGainOrStageAdded, WinnerApplyCrashSweepTest, ::testing::Bool());

} // namespace
} // namespace tonvik::test
