// The render probe on the simulated host: every candidate rendered with its values written and
// put back, Before rendered once and reused, the Norm Gain stage bypassed only while rendering,
// and every failure leaving the project as it was or its restore pending.

#include "ReaperRenderProbeScene.h"
#include "reaper/audition/ReaperAuditionTrack.h"

#include <cmath>
#include <limits>

namespace tonvik::test {
namespace {

using ReaperRenderProbeTest = ReaperRenderProbeScene;

// Three gains go through one batch, and the checks then follow both sides of it: one outcome and
// one available audition per candidate, and a project whose gain, render settings, stage and
// audition tracks are as they were.
TEST_F(ReaperRenderProbeTest, ABatchRendersEachCandidateOnceWithBeforeOnceAndPutsEverythingBack) {
    const auto settingsBefore = project->renderNumbers;
    bool bypassedWhileRendering = false;
    // The first render is Before and the second is the first candidate, so the hook looks at the
    // stage in the middle of the batch. The flag starts false, so a hook that never fires fails
    // the test too.
    host.afterCall("Main_OnCommand", 2, [&] { bypassedWhileRendering = !normStageEnabled(); });

    const CandidateRenderBatchResult result = batch(gains({0.25, 0.75, 1.0}));

    EXPECT_TRUE(result.accepted);
    EXPECT_TRUE(result.rendered);
    ASSERT_EQ(result.outcomes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Ids run from 10 in the order of the gains, so 0.25 is candidate 10, 0.75 is 11 and 1.0
        // is 12. The last empty list says that no target was omitted.
        EXPECT_EQ(result.outcomes[i],
                  (CandidateRenderOutcome{10 + i, kCandidateRenderSucceeded, {{0.0, true}}, {}}));
        EXPECT_TRUE(adapter->candidateAuditionAvailable(10 + i));
    }
    EXPECT_EQ(rendersLabelled("baseline"), 1) << "later candidates reuse Before";
    EXPECT_TRUE(bypassedWhileRendering);
    EXPECT_TRUE(normStageEnabled());
    EXPECT_EQ(gainValue(), 0.5);
    EXPECT_EQ(project->renderNumbers, settingsBefore);
    EXPECT_TRUE(auditionTracksEmpty());
    // With every value and setting put back, no restore is left pending, and the adapter still
    // allows further renders.
    EXPECT_TRUE(reaper().pendingCandidateRestores().empty());
    EXPECT_TRUE(reaper().renderContinuation());
    EXPECT_EQ(progress.front(), "Preparing candidate 1/3 ... Please wait.");
    EXPECT_NE(
        std::find(progress.begin(), progress.end(), "Rendering candidate 2/3 ... Please wait."),
        progress.end());
    // The candidates' own gains reach their renders: twice the gain, twice the peak.
    const auto quiet =
        standin::StandinPcmSource::fromFile(reaper().retainedAuditionMedia().auditions.at(10).path);
    const auto loud =
        standin::StandinPcmSource::fromFile(reaper().retainedAuditionMedia().auditions.at(12).path);
    const auto peak = [](const auto& source) {
        double most = 0.0;
        for (const double s : source->interleaved()) {
            most = std::max(most, std::abs(s));
        }
        return most;
    };
    // Candidate 12 was rendered at 1.0 and candidate 10 at 0.25, so the peaks must differ by 1.0 /
    // 0.25 = 4. A batch that rendered the same value each time would give 1.
    EXPECT_NEAR(peak(loud) / peak(quiet), 4.0, 1e-3);
}

// The first render keeps its Before. A second batch with another gain but the same window still
// counts one baseline, since Before does not depend on candidate values; moving the window's end
// makes the kept one useless and the count goes to 2.
TEST_F(ReaperRenderProbeTest, ModeOneReusesBeforeOnlyForTheSameWindow) {
    ASSERT_TRUE(adapter->renderProbeCandidates(gains({0.25}), window));
    ASSERT_EQ(rendersLabelled("baseline"), 1);
    EXPECT_TRUE(batch(gains({0.75}), RenderBaselineMode::reuseRetained).rendered);
    EXPECT_EQ(rendersLabelled("baseline"), 1);
    window.end = 2.5;
    EXPECT_TRUE(batch(gains({0.75}), RenderBaselineMode::reuseRetained).rendered);
    EXPECT_EQ(rendersLabelled("baseline"), 2);
}

TEST_F(ReaperRenderProbeTest, AnUnreadableTargetIsOmittedAndListedAndACandidateLeftEmptyFails) {
    // A track volume whose GUID belongs to no track in the scene, so its value cannot be read.
    TargetIdentity gone;
    gone.kind = TargetKind::trackVolume;
    gone.trackGuid = "{00000000-0000-0000-0000-00000000DEAD}";
    // The first candidate keeps one readable target and renders with the other listed as omitted.
    // The second has nothing but the missing target, so there is nothing left to render and it
    // fails alone: the batch itself stays accepted.
    const CandidateRenderBatchResult result =
        batch({{value(gain, 0.75), value(gone, 0.5)}, {value(gone, 0.25)}});
    ASSERT_EQ(result.outcomes.size(), 2u);
    EXPECT_EQ(result.outcomes[0].renderStatus, kCandidateRenderSucceeded);
    EXPECT_EQ(result.outcomes[0].omittedTargetIds, std::vector{stableTargetId(gone)});
    EXPECT_EQ(result.outcomes[1].renderStatus, kCandidateRenderFailed);
    EXPECT_TRUE(result.accepted);
}

TEST_F(ReaperRenderProbeTest, AValueReadThatFailsOmitsTheTargetAndKeepsItsValue) {
    // The fault hits a read of the user's value. Without that value nothing could be put back
    // later, so the target must not be written on the strength of the failed answer.
    host.failCall("TrackFX_GetParamNormalized");
    const CandidateRenderBatchResult result = batch(gains({0.75}));
    ASSERT_EQ(result.outcomes.size(), 1u);
    EXPECT_EQ(result.outcomes[0].renderStatus, kCandidateRenderSucceeded) << "rendered on retry";
    EXPECT_EQ(gainValue(), 0.5) << "a failed read is no value to put back";
    // Running the pending restore afterwards shows that the failed read left no record behind that
    // would write a wrong number over 0.5.
    EXPECT_TRUE(adapter->restorePendingProjectEdits());
    EXPECT_EQ(gainValue(), 0.5);
}

TEST_F(ReaperRenderProbeTest, ATargetSharedByCandidatesIsReadOnceBeforeAnyWrite) {
    // Counts the parameter reads made up to the first parameter write. The hook takes the count at
    // that write, less the reads made by earlier batches. If no write happens the result stays -1,
    // which the check for more than zero catches.
    const auto readsBeforeFirstWrite = [&](const LiveCandidateValueLists& candidates) {
        const int start = host.callCount("TrackFX_GetParamNormalized");
        int reads = -1;
        host.afterCall("TrackFX_SetParamNormalized", 1,
                       [&] { reads = host.callCount("TrackFX_GetParamNormalized") - start; });
        EXPECT_TRUE(adapter->renderProbeCandidates(candidates, window));
        return reads;
    };
    const int one = readsBeforeFirstWrite(gains({0.25}));
    EXPECT_GT(one, 0);
    // Three candidates share the one gain target. Reading it per candidate would raise the count,
    // and a read made after a candidate's write would take that candidate's value for the user's.
    EXPECT_EQ(readsBeforeFirstWrite(gains({0.25, 0.75, 1.0})), one);
    EXPECT_EQ(gainValue(), 0.5);
}

TEST_F(ReaperRenderProbeTest, TheLevelTargetIsCheckedBeforeAnythingIsRendered) {
    // NaN compares false with everything, so a check written as "below the minimum or above the
    // maximum" would let it through. It has its own case for that reason.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        CandidateAppliedGainRequest level;
        bool accepted;
    };
    using Mode = CandidateAppliedGainMode;
    using Maybe = std::optional<double>;
    const auto exact = [](Maybe target) {
        return CandidateAppliedGainRequest{Mode::lufsIExact, target, {}, {}, {}};
    };
    const auto range = [](double minimum, double maximum) {
        return CandidateAppliedGainRequest{Mode::lufsIRange, {}, minimum, maximum, {}};
    };
    const auto ceiling = [](double dbtp) {
        return CandidateAppliedGainRequest{Mode::truePeakCeiling, {}, {}, {}, dbtp};
    };
    // Both ends of the exact range, -35 and -3, are accepted and a tenth beyond either is refused.
    // An exact request needs its number, a range must not run backwards, and a ceiling may reach 0
    // but not pass it, with -0.0 counting as 0. Mode value 4 is refused whatever its fields hold.
    const std::vector<Case> cases = {
        {exact(-35.0), true},        {exact(-3.0), true},
        {exact(-2.9), false},        {exact(-35.1), false},
        {exact(nan), false},         {exact(std::nullopt), false},
        {range(-20.0, -14.0), true}, {range(-14.0, -20.0), false},
        {ceiling(0.0), true},        {ceiling(-0.0), true},
        {ceiling(0.1), false},       {{static_cast<Mode>(4), {}, {}, {}, {}}, false},
    };
    for (const Case& c : cases) {
        // Earlier accepted cases have already rendered files, so each case is compared with the
        // count at its own start.
        const std::size_t renders = host.renderedFiles().size();
        EXPECT_EQ(adapter->renderProbeCandidates(gains({0.75}), RenderBaselineMode::renderFresh,
                                                 c.level, window),
                  c.accepted)
            << static_cast<int>(c.level.mode);
        // Renders must appear exactly when the request is accepted. A refusal that came after
        // Before was rendered would show up here as a new file.
        EXPECT_EQ(host.renderedFiles().size() > renders, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(reaper().retainedAuditionMedia().gains.front().measured);
        }
    }
    EXPECT_EQ(gainValue(), 0.5);
}

TEST_F(ReaperRenderProbeTest, AReadBackOffByMoreThanTheToleranceIsRefusedAndPutBack) {
    // The plug-in keeps a value a little away from the one it was given.
    host.afterCall("TrackFX_SetParamNormalized", 1, [&] {
        // The candidate's 0.75 becomes 0.750001, enough to be refused. The hook is set for the
        // first write alone, so the later write of 0.5 reads back right and no restore stays
        // pending.
        vocal->fx[static_cast<std::size_t>(gainFx)].parameters[0].value += 1e-6;
    });
    EXPECT_FALSE(adapter->renderProbeCandidates(gains({0.75}), window));
    EXPECT_EQ(gainValue(), 0.5);
    EXPECT_TRUE(reaper().pendingCandidateRestores().empty());
    EXPECT_TRUE(reaper().renderContinuation());
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a failed fresh render leaves no file";
}

TEST_F(ReaperRenderProbeTest, UnrestorableRenderSettingsFailTheCallAndTheNextBatch) {
    // After the render a text setting can no longer be written back, until a test puts it back.
    host.afterCall("Main_OnCommand", 2, [&] { project->renderTexts.erase("RENDER_PATTERN"); });
    // The render itself has run by the time the setting disappears, yet the batch is not accepted,
    // because the project could not be given back whole.
    const CandidateRenderBatchResult first = batch(gains({0.75}));
    EXPECT_FALSE(first.accepted);
    EXPECT_TRUE(reaper().pendingRenderSettings().has_value());
    EXPECT_FALSE(reaper().renderContinuation());
    // The failed settings restore does not stop the other clean-up: the gain is put back and the
    // audition tracks are emptied all the same.
    EXPECT_EQ(gainValue(), 0.5);
    EXPECT_TRUE(auditionTracksEmpty());

    // While the old settings are owed, a new batch is refused. Taking a new snapshot now would
    // record the render's settings as if they were the user's.
    EXPECT_FALSE(batch(gains({0.75})).accepted);
    EXPECT_FALSE(adapter->restorePendingProjectEdits());
    // Once the setting exists again it can be written, and the pending restore brings back the
    // user's "$project" from its record. Only then are batches accepted again.
    project->renderTexts["RENDER_PATTERN"] = "";
    EXPECT_TRUE(adapter->restorePendingProjectEdits());
    EXPECT_EQ(project->renderTexts.at("RENDER_PATTERN"), "$project");
    EXPECT_TRUE(batch(gains({0.75})).accepted);
}

// A project saved while a render holds the render settings, and opened after a crash, gets the
// user's settings back from the record the render left: through the stale restore or the
// pending edits' restore. The project the render finished in keeps no record.
TEST_F(ReaperRenderProbeTest, SettingsSavedMidRenderComeBackInTheReopenedProject) {
    const auto numbersBefore = project->renderNumbers;
    const auto textsBefore = project->renderTexts;
    // Each way of restoring gets its own batch, saved copy and restarted adapter, so the first
    // restore cannot do the second one's work.
    for (const bool stale : {true, false}) {
        SCOPED_TRACE(stale ? "stale restore" : "pending edits");
        std::optional<standin::ProjectFile> saved;
        // The copy is saved at the first render, Before's, when the render settings are already
        // written into the project.
        host.afterCall("Main_OnCommand", 1, [&] { saved = host.saveProject(project); });
        ASSERT_TRUE(batch(gains({0.75})).accepted);
        ASSERT_TRUE(saved);
        EXPECT_EQ(project->renderTexts, textsBefore);
        // An absent record and an empty one both count as no record.
        EXPECT_FALSE(host.projectExtState(project, "Tonvik", "render_settings_restore_v1")
                         .value_or(std::string())
                         .size());

        ReaProject* home = project;
        ReaProject* reopened = host.openProject(*saved);
        host.selectProject(reopened);
        // If the copy held the user's own settings, the comparisons after the restore would pass
        // without anything being restored.
        ASSERT_NE(reopened->renderTexts, textsBefore) << "the render's settings were saved";
        // A new adapter stands in for the restarted program. It has no pending records in memory,
        // so what it restores must come from the reopened project.
        const std::unique_ptr<HostAdapter> restarted = makeReaperHostAdapter(api());
        EXPECT_TRUE(restarted->staleAuditionRecoveryRequired());
        EXPECT_TRUE(stale ? restarted->restoreAuditionRoutingHandoff()
                          : restarted->restorePendingProjectEdits());
        EXPECT_EQ(reopened->renderTexts, textsBefore);
        EXPECT_EQ(reopened->renderNumbers, numbersBefore);
        EXPECT_FALSE(host.projectExtState(reopened, "Tonvik", "render_settings_restore_v1")
                         .value_or(std::string())
                         .size());
        // The bypassed stage's record is the stale restore's to give back.
        EXPECT_EQ(restarted->staleAuditionRecoveryRequired(), !stale);
        // Back to the project the scene's helpers work on, for the next round's batch.
        host.selectProject(home);
    }
}

// A project saved while a candidate's value is written, and opened after a crash, gets the
// user's value back from the record the render left, through either restore; the project the
// render finished in keeps no record.
TEST_F(ReaperRenderProbeTest, ValuesSavedMidRenderComeBackInTheReopenedProject) {
    // The reopened project has tracks of its own, and the scene's vocal pointer belongs to the
    // first project, so the track is looked up again by name.
    const auto vocalIn = [](ReaProject* in) {
        const auto found =
            std::find_if(in->tracks.begin(), in->tracks.end(),
                         [](const MediaTrack* track) { return track->name == "Vocal"; });
        return found == in->tracks.end() ? nullptr : *found;
    };
    for (const bool stale : {true, false}) {
        SCOPED_TRACE(stale ? "stale restore" : "pending edits");
        std::optional<standin::ProjectFile> saved;
        // The second render is the candidate's, with its value written.
        host.afterCall("Main_OnCommand", 2, [&] { saved = host.saveProject(project); });
        ASSERT_TRUE(batch(gains({0.75})).accepted);
        ASSERT_TRUE(saved);
        EXPECT_EQ(gainValue(), 0.5);
        EXPECT_FALSE(host.projectExtState(project, "Tonvik", "candidate_values_restore_v2")
                         .value_or(std::string())
                         .size());

        ReaProject* home = project;
        ReaProject* reopened = host.openProject(*saved);
        host.selectProject(reopened);
        MediaTrack* track = vocalIn(reopened);
        ASSERT_NE(track, nullptr);
        // Held by reference, so the check after the restore sees the parameter's new value and not
        // a copy from before.
        const double& reopenedGain =
            track->fx[static_cast<std::size_t>(gainFx)].parameters[0].value;
        ASSERT_EQ(reopenedGain, 0.75) << "the candidate's value was saved";
        const std::unique_ptr<HostAdapter> restarted = makeReaperHostAdapter(api());
        EXPECT_TRUE(restarted->staleAuditionRecoveryRequired());
        EXPECT_TRUE(stale ? restarted->restoreAuditionRoutingHandoff()
                          : restarted->restorePendingProjectEdits());
        EXPECT_EQ(reopenedGain, 0.5);
        EXPECT_FALSE(host.projectExtState(reopened, "Tonvik", "candidate_values_restore_v2")
                         .value_or(std::string())
                         .size());
        host.selectProject(home);
    }
}

TEST_F(ReaperRenderProbeTest, MalformedBatchesAreRefusedWithoutRendering) {
    // In turn: no candidates at all, two ids for one value list, a candidate with no values, and a
    // window that ends before it starts.
    EXPECT_FALSE(adapter->renderPreparedCandidateBatch({}, {}, {}, {}, window).accepted);
    EXPECT_FALSE(
        adapter->renderPreparedCandidateBatch({1, 2}, gains({0.75}), {}, {}, window).accepted);
    EXPECT_FALSE(adapter->renderProbeCandidates({{}}, window));
    ResolvedListenWindow backwards = window;
    std::swap(backwards.start, backwards.end);
    EXPECT_FALSE(adapter->renderProbeCandidates(gains({0.75}), backwards));
    // Checked once at the end, for all the calls above. A refusal also leaves the adapter able to
    // render.
    EXPECT_TRUE(host.renderedFiles().empty());
    EXPECT_TRUE(reaper().renderContinuation());
}

} // namespace
} // namespace tonvik::test
