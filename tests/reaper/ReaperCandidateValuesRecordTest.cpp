// The record of the values candidates are written over: a project saved after any REAPER call
// of a batch that writes an automated target's candidate through its envelope, opened after a
// crash and restored, holds the user's envelope points again; a record of the first version
// still gives its values back, and one that cannot be read is kept and told.

#include "reaper/targets/ReaperCandidateValuesRecord.h"
#include "ReaperRenderProbeScene.h"
#include "reaper/targets/ReaperLivePreviewRecord.h"

namespace tonvik::test {
namespace {

class ReaperCandidateValuesRecordTest : public ReaperRenderProbeScene {
  protected:
    // A short window and no settling check keep a batch per REAPER call quick.
    ReaperCandidateValuesRecordTest() {
        window.end = window.start + 0.05;
        host.removeFunction("ShowMessageBox");
        host.addTrackEnvelope(vocal, "<VOLENV2")->points = userPoints;
        volume.kind = TargetKind::trackVolume;
        volume.trackGuid = host.trackGuidText(vocal);
        pan.kind = TargetKind::trackPan;
        pan.trackGuid = host.trackGuidText(vocal);
    }

    LiveCandidateValueLists volumes(std::initializer_list<double> values) const {
        LiveCandidateValueLists lists;
        for (const double v : values) {
            lists.push_back({{.target = volume,
                              .value = v,
                              .automationPolicy = AutomationTargetPolicy::writeListenWindow}});
        }
        return lists;
    }
    static const std::vector<standin::EnvelopePoint>& pointsOf(const MediaTrack* track) {
        return track->envelopes.at(0)->points;
    }
    std::string record(ReaProject* in, const std::string& key) const {
        return host.projectExtState(in, "Tonvik", key).value_or("");
    }
    MediaTrack* vocalIn(ReaProject* in) const {
        for (MediaTrack* track : in->tracks) {
            if (track->name == "Vocal") {
                return track;
            }
        }
        return nullptr;
    }

    // Saves the project after each REAPER call of the batch in turn, opens the save as after a
    // crash, restores it and expects the user's values and points.
    void sweepSavesOfABatch(const LiveCandidateValueLists& candidates) {
        const std::size_t start = host.callLog().size();
        ASSERT_TRUE(batch(candidates).accepted);
        const std::size_t calls = host.callLog().size() - start;
        ASSERT_EQ(pointsOf(vocal), userPoints);
        int savedWithCandidate = 0;
        for (std::size_t n = 1; n <= calls; ++n) {
            const std::string where =
                "saved after call " + std::to_string(n) + " of " + std::to_string(calls);
            std::optional<standin::ProjectFile> saved;
            host.afterCall("", static_cast<int>(n), [&] { saved = host.saveProject(project); });
            batch(candidates);
            host.clearCallFaults();
            ASSERT_TRUE(saved) << where;
            ASSERT_EQ(pointsOf(vocal), userPoints) << where;

            ReaProject* reopened = host.openProject(*saved);
            host.selectProject(reopened);
            MediaTrack* track = vocalIn(reopened);
            ASSERT_NE(track, nullptr);
            savedWithCandidate += pointsOf(track) != userPoints;
            {
                const std::unique_ptr<HostAdapter> restarted = makeReaperHostAdapter(api());
                if (restarted->staleAuditionRecoveryRequired()) {
                    EXPECT_TRUE(n % 2 == 0 ? restarted->restoreAuditionRoutingHandoff()
                                           : restarted->restorePendingProjectEdits())
                        << where;
                }
            }
            EXPECT_EQ(pointsOf(track), userPoints) << where;
            EXPECT_EQ(track->fx.at(static_cast<std::size_t>(gainFx)).parameters[0].value, 0.5)
                << where;
            EXPECT_EQ(track->info.at("D_PAN"), 0.0) << where;
            EXPECT_EQ(record(reopened, kCandidateValuesRecordKey), "") << where;
            host.closeProject(reopened);
            host.selectProject(project);
            if (HasFailure()) {
                return; // one place is enough to look at
            }
        }
        EXPECT_GT(savedWithCandidate, 0) << "no save held a candidate's points";
    }

    const std::vector<standin::EnvelopePoint> userPoints{
        {0.5, 700.0}, {1.02, 800.0}, {3.0, 600.0, 1}, {9.0, 650.0, 0, 0.25, true}};
    TargetIdentity volume;
    TargetIdentity pan;
};

// A candidate of one automated target, and one that also writes two plain values: the
// record then goes into the project once, before the first of its values, and a save at any
// call (between the record and the first write, between writes) comes back whole.
TEST_F(ReaperCandidateValuesRecordTest, AnEnvelopeSavedAtAnyCallOfABatchComesBackWhole) {
    const LiveCandidateValueLists shapes[] = {
        volumes({0.25}),
        {{volumes({0.25})[0][0], value(gain, 0.25), value(pan, 0.75)}},
    };
    for (const LiveCandidateValueLists& candidates : shapes) {
        SCOPED_TRACE(std::to_string(candidates[0].size()) + " targets");
        sweepSavesOfABatch(candidates);
        if (HasFailure()) {
            return;
        }
    }
}

// However many targets a candidate writes, the record is stored once before its writes and
// cleared once after they are back.
TEST_F(ReaperCandidateValuesRecordTest, TheRecordIsWrittenOnceACandidate) {
    const auto recordWrites = [&](const LiveCandidateValueLists& candidates) {
        const int before = host.callCount("SetProjExtState");
        EXPECT_TRUE(batch(candidates).accepted);
        return host.callCount("SetProjExtState") - before;
    };
    const int one = recordWrites({{value(gain, 0.25)}, {value(gain, 0.75)}});
    const int three = recordWrites({{value(gain, 0.25), value(pan, 0.75), volumes({0.25})[0][0]},
                                    {value(gain, 0.75), value(pan, 0.25), volumes({0.5})[0][0]}});
    EXPECT_GT(one, 0);
    EXPECT_EQ(three, one);
    EXPECT_EQ(gainValue(), 0.5);
    EXPECT_EQ(pointsOf(vocal), userPoints);
}

// What projects saved by earlier sessions hold: a record of the first version gives its value
// back; one that cannot be read, of either version, is kept under a key of its own and told,
// and the values are left as they are.
TEST_F(ReaperCandidateValuesRecordTest, StoredRecordsOfEitherVersionAreGivenBackOrKept) {
    LivePreviewRestoreRecord first;
    first.targets.push_back({gain, 0.5});
    const std::string firstText = serializeLivePreviewRecord(first, kFirstCandidateValuesRecordKey);
    const struct {
        const char* key;
        std::string text;
        double gainAfter;
        bool kept;
    } cases[] = {
        {kFirstCandidateValuesRecordKey, firstText, 0.5, false},
        {kFirstCandidateValuesRecordKey, firstText.substr(0, firstText.size() - 1), 0.75, true},
        {kCandidateValuesRecordKey, "candidate_values_restore_v2\nT\t1\nE\tcut", 0.75, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        vocal->fx[static_cast<std::size_t>(gainFx)].parameters[0].value = 0.75;
        host.setProjectExtState(project, "Tonvik", c.key, c.text);
        const std::unique_ptr<HostAdapter> restarted = makeReaperHostAdapter(api());
        EXPECT_TRUE(restarted->staleAuditionRecoveryRequired());
        EXPECT_TRUE(restarted->restorePendingProjectEdits());
        EXPECT_EQ(gainValue(), c.gainAfter);
        EXPECT_EQ(record(project, c.key), "");
        const std::string kept = std::string(c.key) + "_unreadable_1";
        EXPECT_EQ(record(project, kept), c.kept ? c.text : "");
        EXPECT_EQ(restarted->takeUnreadableRecordNotice().find("The candidate values record") !=
                      std::string::npos,
                  c.kept);
        host.setProjectExtState(project, "Tonvik", kept, "");
    }
}

} // namespace
} // namespace tonvik::test
