/*
 * Runs candidate preparations whole against a fake host and checks both the answer and what is
 * left on the host: control values, writes, retained renders, the media transaction and the
 * operation depth. A scene builds FX parameters, input() binds them and then clears the host's
 * record, and execute() hands the input to a new transaction. Tests break the host, its renders or
 * its values between those two steps, so that only the preparation meets the trouble. Where
 * preparations follow one another, the committed state of one and its counters are copied into the
 * next input. The later tests switch projects or fail host calls midway and expect no commit.
 */
#include "preparation/CandidatePreparationTransaction.h"

#include "candidates/CandidateTargetPlan.h"
#include "model/TargetIdentity.h"

#include "tests/preparation/PreparationFixtures.h"
#include "tests/support/ContextSweep.h"
#include "tests/support/FakeHostAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fake::FakeControl;
using fake::FakeHostAdapter;
using Status = CandidatePreparationTransactionStatus;

// A project of FX parameters searched over 0.2 to 0.8.
struct PreparationScene : fixture::PreparationHost {
    // What expectProjectUntouched() compares with. A test that sets another start value on a
    // control has to set it here as well.
    std::vector<double> startValues;

    explicit PreparationScene(int targets = 2) {
        for (int k = 0; k < targets; ++k) {
            FakeControl& control =
                host.addFxParameter("T", "F", k, "Param " + std::to_string(k), "EQ");
            // Starts at 0.4, 0.45, 0.5 and so on, apart from each other and, for the few targets
            // used here, inside the searched range.
            control.value = 0.4 + 0.05 * k;
            controls.push_back(&control);
            startValues.push_back(*control.value);
        }
    }

    // Asks for a first preparation: ids and numbers count from 1 and the preparation index from 0.
    // Call it while the controls are as they should be bound, and change the host afterwards.
    CandidatePreparationTransactionInput input(std::int32_t count = 4) {
        CandidatePreparationTransactionInput in;
        in.seed = 0x5eed;
        in.preparationIndex = 0;
        in.iteration = 1;
        in.requestedCount = count;
        in.firstCandidateId = 1;
        in.firstCandidateNumber = 1;
        for (FakeControl* control : controls) {
            in.bindings.push_back(bind(*control));
        }
        // Drops what was recorded while the scene was built, so the calls and writes a test looks
        // at are those of the preparation alone.
        host.calls.clear();
        host.writes.clear();
        return in;
    }

    // Each call uses a new transaction object, so one preparation learns of an earlier one only
    // through its input and the host.
    CandidatePreparationTransactionResult execute(const CandidatePreparationTransactionInput& in) {
        return CandidatePreparationTransaction{}.execute(host, in);
    }

    // Every control holds its value from before, and no rollback is left pending.
    void expectProjectUntouched() {
        for (std::size_t k = 0; k < controls.size(); ++k) {
            // The value on the control is optional, so a control that lost its value fails here
            // too.
            EXPECT_EQ(controls[k]->value, startValues[k]) << k;
        }
        EXPECT_TRUE(host.media.candidateRollbacks.empty());
    }
};

// Needs records that were rendered, as each handle is dereferenced. Being a set, it would merge a
// handle used twice, so its size also shows that the handles differ.
std::set<std::uint64_t> handlesOf(const CandidatePreparationCommittedState& state) {
    std::set<std::uint64_t> handles;
    for (const CandidateRecord& record : state.renderedRecords) {
        handles.insert(*record.renderHandle);
    }
    return handles;
}

TEST(CandidatePreparationTransaction, CommitsARenderedBatchAndPutsTheProjectBack) {
    PreparationScene scene;
    const CandidatePreparationTransactionInput in = scene.input();
    const CandidatePreparationTransactionResult result = scene.execute(in);
    ASSERT_EQ(result.status, Status::committed) << result.message;
    ASSERT_TRUE(result.committedState);
    const CandidatePreparationCommittedState& state = *result.committedState;
    EXPECT_FALSE(result.renderShortfall);
    EXPECT_EQ(state.renderedRecords.size(), 4u);
    EXPECT_EQ(state.records.size(), 4u);
    EXPECT_EQ(state.liveValues.size(), 4u);
    // Indices count from 0 within the records, while candidate numbers count from 1.
    EXPECT_EQ(state.iterationCandidateIndices, (std::vector<std::int32_t>{0, 1, 2, 3}));
    for (std::size_t k = 0; k < state.records.size(); ++k) {
        const CandidateRecord& record = state.records[k];
        EXPECT_EQ(record.candidateNumber, static_cast<std::int32_t>(k + 1));
        // A candidate is rendered under its own id, which is why the tests below choose failing
        // handles by candidate id.
        EXPECT_EQ(record.renderHandle, record.candidateId);
        EXPECT_EQ(record.auditionRevision, 1u);
        for (const CandidateTargetValue& value : record.values) {
            EXPECT_EQ(value.status, CandidateTargetValueStatus::realised);
        }
    }
    // The first pass pairs the candidates, so four of them make two matches.
    EXPECT_EQ(state.run.totalMatchCount(), 2);
    EXPECT_EQ(state.adaptation.targets().size(), 2u);
    EXPECT_EQ(state.nextPreparationIndex, 1);
    EXPECT_EQ(state.nextCandidateNumber, 5);
    EXPECT_GT(state.nextCandidateId, 4u) << "main and reserve ids are used up";
    // Equality, not inclusion: a render kept without a record would fail as much as one that is
    // missing.
    EXPECT_EQ(scene.host.media.retainedRenders, handlesOf(state));
    EXPECT_EQ(scene.host.media.commits, 1);
    EXPECT_EQ(scene.host.rendering.modes,
              std::vector<RenderBaselineMode>{RenderBaselineMode::renderFresh});
    EXPECT_TRUE(state.renderContext);
    // Any host operation begun must have ended, on failures as on success; the tests of switches
    // and failures check the same.
    EXPECT_EQ(scene.host.operationDepth, 0);
    scene.expectProjectUntouched();
}

TEST(CandidatePreparationTransaction, AnOddAcceptedCountLosesItsLast) {
    PreparationScene scene;
    // Five are asked for and four come back, since candidates are paired. The odd one goes before
    // rendering, so this does not count as a shortfall.
    const CandidatePreparationTransactionResult result = scene.execute(scene.input(5));
    ASSERT_EQ(result.status, Status::committed) << result.message;
    EXPECT_EQ(result.committedState->renderedRecords.size(), 4u);
    ASSERT_EQ(scene.host.rendering.batches.size(), 1u);
    EXPECT_EQ(scene.host.rendering.batches[0].size(), 4u) << "the fifth is never rendered";
    EXPECT_FALSE(result.renderShortfall);
}

TEST(CandidatePreparationTransaction, AFailedRenderIsReplacedFromTheReserveAlone) {
    PreparationScene scene;
    const CandidatePreparationTransactionInput in = scene.input();
    // Handles are candidate ids, so this fails the second candidate of the main batch.
    scene.host.rendering.failingHandles = {2};
    const CandidatePreparationTransactionResult result = scene.execute(in);
    ASSERT_EQ(result.status, Status::committed) << result.message;
    EXPECT_FALSE(result.renderShortfall);
    ASSERT_EQ(scene.host.rendering.batches.size(), 2u);
    // Only the one missing render is made up for; the three that succeeded are not rendered again,
    // and the second batch reuses the retained baseline.
    EXPECT_EQ(scene.host.rendering.batches[1].size(), 1u);
    EXPECT_EQ(scene.host.rendering.modes[1], RenderBaselineMode::reuseRetained);
    const std::set<std::uint64_t> handles = handlesOf(*result.committedState);
    EXPECT_EQ(handles.size(), 4u);
    EXPECT_FALSE(handles.contains(2));
    EXPECT_EQ(scene.host.media.retainedRenders, handles);
}

TEST(CandidatePreparationTransaction, RunningOutOfReserveKeepsAnEvenShortfall) {
    PreparationScene scene;
    const CandidatePreparationTransactionInput in = scene.input();
    // Fails the fourth candidate and all of the reserve, which leaves 1, 2 and 3 renderable. Three
    // cannot be paired, so the third is dropped and two remain.
    for (std::uint64_t id = 4; id < 64; ++id) {
        scene.host.rendering.failingHandles.insert(id);
    }
    const CandidatePreparationTransactionResult result = scene.execute(in);
    ASSERT_EQ(result.status, Status::committed) << result.message;
    EXPECT_TRUE(result.renderShortfall);
    EXPECT_EQ(result.message, "Candidate Render Shortfall");
    EXPECT_EQ(result.committedState->renderedRecords.size(), 2u);
    EXPECT_EQ(scene.host.media.retainedRenders, (std::set<std::uint64_t>{1, 2}))
        << "the dropped third render is not kept";

    // With nothing rendered at all the preparation is refused and the renders dropped.
    PreparationScene none;
    const CandidatePreparationTransactionInput again = none.input();
    // Every render fails here. That ends in notPrepared and not in recoveryRequired, because the
    // media transaction could be rolled back in full.
    none.host.rendering.succeeds = false;
    const CandidatePreparationTransactionResult refused = none.execute(again);
    EXPECT_EQ(refused.status, Status::notPrepared);
    EXPECT_EQ(refused.message, "Candidate Render Shortfall");
    EXPECT_TRUE(refused.renderShortfall);
    EXPECT_FALSE(refused.committedState);
    EXPECT_EQ(none.host.media.rollbacks, 1);
    none.expectProjectUntouched();
}

TEST(CandidatePreparationTransaction, ARenderThatRepeatsAnotherIsDropped) {
    PreparationScene scene;
    // Two pills on the first target and a range on the second; every render leaves the
    // second out, so candidates on the same pill become the same sound.
    FakeControl& first = *scene.controls[0];
    DiscreteSearchSetup pills;
    pills.pills = {{"pill-1", scene.resolve(first, 0.2), 1.0, false},
                   {"pill-2", scene.resolve(first, 0.8), 1.0, false}};
    pills.current = scene.resolve(first, *first.value);
    CandidatePreparationTransactionInput in = scene.input();
    // Replaces the range that input() bound for the first target; the second binding keeps its
    // range.
    in.bindings[0] =
        scene.bind(first, TargetSearchSetup{TargetSearchMode::discrete, std::nullopt, pills});
    const std::string omitted = in.bindings[1].plan.targetId;
    // Captures the scene and the omitted id by reference, so both must live until execute() has
    // returned.
    scene.host.rendering.batchScript = [&](const std::vector<std::uint64_t>& handles,
                                           const LiveCandidateValueLists&, RenderBaselineMode) {
        CandidateRenderBatchResult result{true, true, {}};
        for (std::uint64_t handle : handles) {
            result.outcomes.push_back({handle, kCandidateRenderSucceeded, std::nullopt, {omitted}});
            scene.host.media.retainedRenders.insert(handle);
        }
        return result;
    };
    const CandidatePreparationTransactionResult result = scene.execute(in);
    ASSERT_EQ(result.status, Status::committed) << result.message;
    const std::vector<CandidateRecord>& rendered = result.committedState->renderedRecords;
    // With the second target left out only the pill tells candidates apart, so four requested come
    // down to two sounds, one for each pill.
    ASSERT_EQ(rendered.size(), 2u);
    EXPECT_NE(rendered[0].values[0].pillId, rendered[1].values[0].pillId);
    // Repeats that could not be replaced count as missing, just like renders that failed.
    EXPECT_TRUE(result.renderShortfall);
    // The renders of the dropped repeats must not stay behind on the host.
    EXPECT_EQ(scene.host.media.retainedRenders, handlesOf(*result.committedState));
}

// A two-state control searched over its own value and one other: Before is left out, whichever
// place it has among the pills, and the one other value is prepared. A request of one that draws
// Before first (the first pill of equal weight) prepares nothing: the generator removes the one
// candidate it drew.
TEST(CandidatePreparationTransaction, ADiscreteTargetPreparesTheSameWhereverBeforeIsListed) {
    // Pill values in the order listed, the number asked for, and whether a candidate is to come of
    // it.
    struct Case {
        std::vector<double> pills;
        std::int32_t count;
        bool prepared;
    };
    const std::vector<Case> cases = {{{0.5, 0.8}, 2, true}, {{0.8, 0.5}, 2, true},
                                     {{0.5, 0.8}, 4, true}, {{0.8, 0.5}, 4, true},
                                     {{0.8, 0.5}, 1, true}, {{0.5, 0.8}, 1, false}};
    for (const Case& c : cases) {
        // The outcome must hold for any draw, so each case runs under three seeds.
        for (const std::uint64_t seed : {0x5eedULL, 7ULL, 0xdecafULL}) {
            PreparationScene scene(1);
            FakeControl& control = *scene.controls[0];
            control.value = 0.5;
            // Keeps the comparison in expectProjectUntouched() right, as the scene had started
            // this control at 0.4.
            scene.startValues[0] = 0.5;
            DiscreteSearchSetup pills;
            for (std::size_t k = 0; k < c.pills.size(); ++k) {
                pills.pills.push_back({"pill-" + std::to_string(k + 1),
                                       scene.resolve(control, c.pills[k]), 1.0, false});
            }
            pills.current = scene.resolve(control, 0.5);
            CandidatePreparationTransactionInput in = scene.input(c.count);
            in.seed = seed;
            in.bindings[0] = scene.bind(
                control, TargetSearchSetup{TargetSearchMode::discrete, std::nullopt, pills});
            const CandidatePreparationTransactionResult result = scene.execute(in);
            // Set after the run so that the trace can carry its message; it covers the checks from
            // here to the end of the pass.
            SCOPED_TRACE("pills " + std::to_string(c.pills[0]) + "," + std::to_string(c.pills[1]) +
                         " count " + std::to_string(c.count) + " seed " + std::to_string(seed) +
                         ": " + result.message);
            // Checked ahead of the branch, as a refused preparation must leave the control at 0.5
            // just as a committed one does.
            scene.expectProjectUntouched();
            if (!c.prepared) {
                EXPECT_EQ(result.status, Status::notPrepared);
                EXPECT_EQ(result.message, "Candidate search space is exhausted");
                continue;
            }
            ASSERT_EQ(result.status, Status::committed);
            const std::vector<CandidateRecord>& rendered = result.committedState->renderedRecords;
            // A sole candidate is kept although one is an odd count: requests of 2 and of 4 both
            // end with the single value 0.8.
            ASSERT_EQ(rendered.size(), 1u);
            ASSERT_EQ(rendered[0].values.size(), 1u);
            EXPECT_DOUBLE_EQ(rendered[0].values[0].value.value, 0.8);
            EXPECT_EQ(rendered[0].values[0].status, CandidateTargetValueStatus::realised);
            EXPECT_EQ(scene.host.media.retainedRenders, handlesOf(*result.committedState));
        }
    }
}

TEST(CandidatePreparationTransaction, ThePendingFinalCandidateIsRetriedUnderItsNumber) {
    PreparationScene scene(1);
    FakeControl& control = *scene.controls[0];
    DiscreteSearchSetup pills;
    pills.pills = {{"pill-1", scene.resolve(control, 0.2), 1.0, false},
                   {"pill-2", scene.resolve(control, 0.5), 1.0, false},
                   {"pill-3", scene.resolve(control, 0.8), 1.0, false}};
    // The control stands at 0.4, which is none of the pills, so all three pills are open to the
    // search and three candidates are the most it can give for the four asked.
    pills.current = scene.resolve(control, *control.value);
    CandidatePreparationTransactionInput in = scene.input();
    in.bindings[0] =
        scene.bind(control, TargetSearchSetup{TargetSearchMode::discrete, std::nullopt, pills});
    // Fails the third and last candidate. With the pills used up there is no reserve to replace
    // it, so it is held as pending instead of being dropped.
    scene.host.rendering.failingHandles = {3};
    const CandidatePreparationTransactionResult first = scene.execute(in);
    ASSERT_EQ(first.status, Status::committed) << first.message;
    const CandidatePreparationCommittedState& state = *first.committedState;
    ASSERT_EQ(state.renderedRecords.size(), 2u);
    ASSERT_TRUE(state.pendingUnrenderedCandidate);
    EXPECT_TRUE(state.pendingUnrenderedCandidate->finalUnrendered);
    EXPECT_EQ(state.pendingUnrenderedCandidate->candidateNumber, 3);
    // The pending candidate keeps number 3 although it has no render, so the next new one would be
    // 4.
    EXPECT_EQ(state.nextCandidateNumber, 4);

    const CandidateRecord pending = *state.pendingUnrenderedCandidate;

    // The retry renders it alone, keeps its id, number and preparation index, and clears it;
    // in a continued run as in a run started afresh from it.
    scene.host.rendering.failingHandles.clear();
    // Both passes start from the same first state and on the same host; only preserveHistory
    // differs.
    for (const bool continued : {true, false}) {
        CandidatePreparationTransactionInput retry = in;
        retry.preparationIndex = state.nextPreparationIndex;
        retry.firstCandidateId = state.nextCandidateId;
        retry.firstCandidateNumber = state.nextCandidateNumber;
        retry.existingRecords = state.renderedRecords;
        retry.committedState = state;
        retry.pendingUnrenderedCandidate = pending;
        retry.preserveHistory = continued;
        const CandidatePreparationTransactionResult second = scene.execute(retry);
        ASSERT_EQ(second.status, Status::committed) << second.message;
        const CandidatePreparationCommittedState& after = *second.committedState;
        EXPECT_EQ(second.message, "Retrying the pending final unrendered candidate");
        EXPECT_FALSE(after.pendingUnrenderedCandidate);
        // A continued run holds the two earlier renders and the retried one, with the retried one
        // last; a fresh run holds the retried one alone.
        ASSERT_EQ(after.renderedRecords.size(), continued ? 3u : 1u);
        const CandidateRecord& retried = after.renderedRecords.back();
        EXPECT_EQ(retried.candidateId, pending.candidateId);
        EXPECT_EQ(retried.candidateNumber, 3);
        EXPECT_EQ(retried.preparationIndex, pending.preparationIndex);
        // The full list of records covers all three candidates either way, also where the new run
        // renders only one.
        EXPECT_EQ(after.records.size(), 3u);
        // The counters go on from where they were: no id, number or random stream is handed
        // out twice.
        EXPECT_EQ(after.nextCandidateId, state.nextCandidateId) << continued;
        EXPECT_EQ(after.nextCandidateNumber, 4) << continued;
        EXPECT_EQ(after.nextPreparationIndex, state.nextPreparationIndex + 1) << continued;
        for (const CandidateRecord& record : after.renderedRecords) {
            EXPECT_LT(record.candidateId, after.nextCandidateId);
        }
    }
}

TEST(CandidatePreparationTransaction, ExtendingAnUnfinishedIterationAppendsToIt) {
    PreparationScene scene;
    const CandidatePreparationTransactionInput in = scene.input();
    const CandidatePreparationCommittedState state = *scene.execute(in).committedState;
    CandidatePreparationTransactionInput extend = in;
    extend.preparationIndex = state.nextPreparationIndex;
    extend.firstCandidateId = state.nextCandidateId;
    extend.firstCandidateNumber = state.nextCandidateNumber;
    // The count asks for further candidates, not for a new total: 4 there and 2 more give indices
    // 0 to 5 and three matches.
    extend.requestedCount = 2;
    extend.existingRecords = state.renderedRecords;
    extend.committedState = state;
    extend.extendUnfinishedIteration = true;
    const CandidatePreparationTransactionResult result = scene.execute(extend);
    ASSERT_EQ(result.status, Status::committed) << result.message;
    const CandidatePreparationCommittedState& extended = *result.committedState;
    EXPECT_EQ(extended.iterationCandidateIndices, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(extended.run.preparedCandidateCount(), 6);
    EXPECT_EQ(extended.run.totalMatchCount(), 3);
    EXPECT_EQ(scene.host.media.retainedRenders.size(), 6u)
        << "the open iteration's renders are kept";
}

TEST(CandidatePreparationTransaction, AnUnreadableTargetIsLeftOutEverywhere) {
    PreparationScene scene(3);
    CandidatePreparationTransactionInput in = scene.input();
    // The target is bound while it can be read and loses its value afterwards, so it is the
    // preparation that has to find out.
    scene.controls[2]->value.reset();
    const std::string unreadable = scene.controls[2]->capture.stableId;
    const CandidatePreparationTransactionResult result = scene.execute(in);
    ASSERT_EQ(result.status, Status::committed) << result.message;
    EXPECT_EQ(result.message, "skipped 1 unreadable target(s)") << "a full batch says nothing else";
    for (const CandidateRecord& record : result.committedState->renderedRecords) {
        EXPECT_FALSE(findCandidateTargetValue(record.values, unreadable));
    }
    for (const fake::FakeWrite& write : scene.host.writes) {
        EXPECT_NE(write.stableId, unreadable);
    }
    // The committed state plans for the two readable targets only, so no later step works from it
    // on the third.
    EXPECT_EQ(result.committedState->plans.size(), 2u);

    // The same request again, now with too few renders: both remarks must appear, the shortfall
    // first and the skipped target after it.
    for (std::uint64_t id = 4; id < 64; ++id) {
        scene.host.rendering.failingHandles.insert(id);
    }
    const CandidatePreparationTransactionResult shortfall = scene.execute(in);
    ASSERT_EQ(shortfall.status, Status::committed) << shortfall.message;
    EXPECT_EQ(shortfall.message, "Candidate Render Shortfall; skipped 1 unreadable target(s)");

    // With no target left to read there is nothing to search, so the preparation is refused before
    // it writes anything. The writes of the two runs above are cleared first, or the check for
    // none would see them.
    for (FakeControl* control : scene.controls) {
        control->value.reset();
    }
    scene.host.writes.clear();
    const CandidatePreparationTransactionResult none = scene.execute(in);
    EXPECT_EQ(none.status, Status::notPrepared);
    EXPECT_EQ(none.message,
              "Candidate preparation failed: required host value mapping is unavailable");
    EXPECT_TRUE(scene.host.writes.empty());
}

TEST(CandidatePreparationTransaction, ATargetStoredUnderAnOlderKeyIsRealisedUnderIt) {
    PreparationScene scene;
    CandidatePreparationTransactionInput in = scene.input();
    // Only the id in the plan changes; the binding still carries the identity of the control. The
    // value must be found by that identity, yet recorded under the stored id.
    in.bindings[1].plan.targetId = "legacy-key";
    const CandidatePreparationTransactionResult result = scene.execute(in);
    ASSERT_EQ(result.status, Status::committed) << result.message;
    for (const CandidateRecord& record : result.committedState->renderedRecords) {
        const CandidateTargetValue* value = findCandidateTargetValue(record.values, "legacy-key");
        ASSERT_TRUE(value);
        EXPECT_EQ(value->status, CandidateTargetValueStatus::realised);
    }
}

// A switch to a project with controls of the same identities, or a raised generation, after
// any host call up to the last: nothing is committed once it is noticed, and nothing reaches the
// other project.
TEST(CandidatePreparationTransaction, AProjectSwitchAfterAnyHostCallNeverCommits) {
    // The calls of an undisturbed preparation. Seed and scene are the same below, so each moved
    // run makes the same calls up to its move, and a position in this list marks the same point
    // there.
    std::vector<std::string> calmCalls;
    {
        PreparationScene calm;
        const CandidatePreparationTransactionInput in = calm.input();
        ASSERT_EQ(calm.execute(in).status, Status::committed);
        calmCalls = calm.host.calls;
    }
    for (const fake::GroundMove& move : fake::groundMoves(calmCalls)) {
        SCOPED_TRACE(move.label);
        PreparationScene scene;
        // Added before input(), which clears the call record, so that the calls still count from
        // the start of the preparation.
        scene.host.addTwinProject(2, "Copy");
        const FakeHostAdapter::ProjectValues twin = scene.host.projectValues(2);
        const CandidatePreparationTransactionInput in = scene.input();
        bool armed = true;
        fake::installGroundMove(scene.host, move, 2, armed);
        const CandidatePreparationTransactionResult result = scene.execute(in);
        // Disarmed before the checks, which use the host themselves.
        armed = false;
        // The copy has controls of the same identities, so a write after the switch could land
        // there without any error; its values and the project noted on each write are both
        // checked.
        EXPECT_EQ(scene.host.projectValues(2), twin);
        for (const fake::FakeWrite& write : scene.host.writes) {
            EXPECT_EQ(write.project, 1u);
        }
        EXPECT_EQ(scene.host.operationDepth, 0);
        // After the last call no host call is left in which the move could be noticed, so this one
        // run still commits.
        if (move.call == calmCalls.size()) {
            EXPECT_EQ(result.status, Status::committed) << "the move came after the commit";
            continue;
        }
        EXPECT_NE(result.status, Status::committed);
        EXPECT_FALSE(result.committedState);
        // Recovery may be left to do only if the answer says where, in the source project, or that
        // media could not be cleaned up.
        if (result.status == Status::recoveryRequired) {
            EXPECT_TRUE(result.recoveryInSourceProject ||
                        result.message == "Candidate media cleanup was incomplete")
                << result.message;
        } else {
            // Any other refusal claims that nothing is left to do, so back in the first project
            // every value must be as it was.
            scene.host.switchToProject(1);
            scene.expectProjectUntouched();
        }
    }
}

// Generation maps its draws through the host; a switch while it does is the stop, whatever
// the mapping answered.
TEST(CandidatePreparationTransaction, AProjectSwitchDuringGenerationIsTheStop) {
    // Switches during the first mapping call and again during the ninth, so that generation is
    // stopped at its start and also further in.
    for (const std::size_t mapping : {1, 9}) {
        PreparationScene scene;
        scene.host.addTwinProject(2, "Copy");
        const CandidatePreparationTransactionInput in = scene.input();
        scene.host.afterNamedCall("targetSearchCapabilities", mapping,
                                  [&] { scene.host.switchToProject(2); });
        const CandidatePreparationTransactionResult result = scene.execute(in);
        EXPECT_EQ(result.status, Status::recoveryRequired) << mapping;
        // The generator itself reports invalid input, as its mapping went wrong; the status and
        // message must still name the changed project as the cause.
        EXPECT_EQ(result.preparationStatus, CandidatePreparationStatus::invalidInput) << mapping;
        EXPECT_EQ(result.message, "Source project context changed; return to it for recovery.")
            << mapping;
        EXPECT_TRUE(result.recoveryInSourceProject) << mapping;
        // Generation comes before any candidate value is put on a control, so a stop here leaves
        // nothing to restore.
        EXPECT_TRUE(scene.host.writes.empty()) << mapping;
    }
}

TEST(CandidatePreparationTransaction, EachFailureHasItsMessageAndFlags) {
    // How to break the host and what must follow. rolledBack stands for exactly one media
    // rollback, otherwise none; leftOpen says that the media transaction is still open afterwards.
    struct Case {
        const char* name;
        std::function<void(FakeHostAdapter&)> breakHost;
        Status status;
        const char* message;
        bool recoveryInSourceProject;
        bool rolledBack;
        bool leftOpen = false;
    };
    const Case cases[] = {
        {"media cannot begin",
         [](FakeHostAdapter& h) { h.failing.insert("beginCandidateMediaTransaction"); },
         Status::recoveryRequired, "Candidate media transaction could not begin", false, false},
        {"render not accepted",
         [](FakeHostAdapter& h) { h.failing.insert("renderPreparedCandidateBatch"); },
         Status::recoveryRequired,
         "Unsafe restoration/routing recovery blocked candidate rendering", true, true},
        {"render not accepted, cleanup fails",
         [](FakeHostAdapter& h) {
             // Both the render and the cleanup after it fail. The cleanup's message replaces the
             // one about rendering, and the rollback is still counted.
             h.failing.insert("renderPreparedCandidateBatch");
             h.failing.insert("clearAuditionRenderMedia");
         },
         Status::recoveryRequired, "Candidate media cleanup was incomplete", true, true},
        {"retention fails",
         [](FakeHostAdapter& h) { h.failing.insert("retainOnlyCandidateAuditions"); },
         Status::recoveryRequired, "Candidate media retention cleanup was incomplete", false, true},
        {"commit fails",
         [](FakeHostAdapter& h) {
             // Commit and rollback both go through finishCandidateMediaTransaction. The failure is
             // set once retention is done and lifted after the first finish, so the commit fails
             // and the rollback that follows gets through. In the next case it is never lifted, so
             // the rollback fails too and the transaction stays open.
             h.afterNamedCall("retainOnlyCandidateAuditions", 1,
                              [&h] { h.failing.insert("finishCandidateMediaTransaction"); });
             h.afterNamedCall("finishCandidateMediaTransaction", 1,
                              [&h] { h.failing.erase("finishCandidateMediaTransaction"); });
         },
         Status::recoveryRequired, "Candidate media commit cleanup was incomplete", false, true},
        {"commit and rollback fail",
         [](FakeHostAdapter& h) { h.failing.insert("finishCandidateMediaTransaction"); },
         Status::recoveryRequired,
         "Candidate media rollback remains incomplete; return to the source project for recovery.",
         false, false, true},
        {"a restore cannot be verified",
         [](FakeHostAdapter& h) {
             // Takes the first control of the project and makes it read-only after the first write
             // of a value, so that what was changed cannot be put back.
             FakeControl& first = h.control(
                 stableTargetId(h.activeProject().controls.begin()->second.capture.identity));
             h.afterNamedCall("setTargetValue", 1, [&first] { first.writable = false; });
         },
         Status::recoveryRequired, "Unsafe restoration blocked candidate preparation", true, false},
        {"a rollback cannot be recorded",
         [](FakeHostAdapter& h) { h.failing.insert("captureCandidateValueRollback"); },
         Status::recoveryRequired, "Unsafe restoration blocked candidate preparation", true, false},
    };
    for (const Case& c : cases) {
        // A new scene for each case, as the failures set on a host stay set.
        PreparationScene scene;
        const CandidatePreparationTransactionInput in = scene.input();
        // Broken only after input(), so the bindings are built on a working host.
        c.breakHost(scene.host);
        const CandidatePreparationTransactionResult result = scene.execute(in);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        EXPECT_EQ(result.recoveryInSourceProject, c.recoveryInSourceProject) << c.name;
        EXPECT_FALSE(result.committedState) << c.name;
        EXPECT_EQ(scene.host.media.rollbacks, c.rolledBack ? 1 : 0) << c.name;
        // True only where the rollback failed as well; in the other cases the transaction is
        // closed, or was never opened.
        EXPECT_EQ(scene.host.media.transactionOpen, c.leftOpen) << c.name;
        EXPECT_EQ(scene.host.operationDepth, 0) << c.name;
    }
}

} // namespace
} // namespace tonvik
