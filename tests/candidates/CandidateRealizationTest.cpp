/*
 * Runs candidate realisation against a fake host, from writing values into live controls to
 * choosing which candidates to keep. Realisation writes a candidate's values, reads back what the
 * host made of them and puts the controls back. Validation then judges the values read back
 * against the target plans, and repair repeats both over a list of candidates through a callback.
 * Failures are staged with hooks that fire after the nth host call of a given name, so many tests
 * depend on the order and number of host calls.
 */
#include "candidates/CandidateRealization.h"

#include "model/TargetIdentity.h"

#include "tests/support/CandidateFixtures.h"
#include "tests/support/ContextSweep.h"
#include "tests/support/FakeHostAdapter.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik {
namespace {

using fake::FakeControl;
using fake::FakeHostAdapter;
using fixture::continuousPlan;
using fixture::discretePlan;
using fixture::recordOf;
using fixture::valueOf;
using HostStatus = CandidateHostRealizationStatus;
using Validation = CandidateRealizationValidationStatus;

const ResolvedListenWindow kWindow{};

// Three controls, all at 0.5, the prior value that the tests look for after a restore. The
// pointers refer to controls owned by the scene's own host, so a copied scene would still point
// into the old one.
struct RealizationScene {
    FakeHostAdapter host;
    std::vector<FakeControl*> controls;

    RealizationScene() {
        for (int k = 0; k < 3; ++k) {
            FakeControl& control = host.addFxParameter("T", "F", k, "P", "EQ");
            control.value = 0.5;
            controls.push_back(&control);
        }
        // The tests read this list as the realisation's own writes, so it has to start empty once
        // the setup is done.
        host.writes.clear();
    }

    // Pairs the kth value with the kth control, so at most three values may be given. With fewer,
    // the remaining controls are not part of the candidate.
    std::vector<LiveCandidateValue> values(std::vector<double> hostValues) {
        std::vector<LiveCandidateValue> live;
        for (std::size_t k = 0; k < hostValues.size(); ++k) {
            live.push_back({controls[k]->capture.identity, hostValues[k],
                            AutomationTargetPolicy::excludeAutomated});
        }
        return live;
    }
};

// One realisation in a guarded operation of its own.
CandidateHostRealization realize(FakeHostAdapter& host,
                                 const std::vector<LiveCandidateValue>& values) {
    // A fresh set for each call, so no resolution carries over from an earlier realisation. Tests
    // about reuse call safelyRealizeCandidate directly and hold their own set.
    CandidateValueResolutions resolutions;
    return safelyRealizeCandidate(host, values, kWindow, resolutions);
}

TEST(SafelyRealizeCandidate, WritesReadsBackAndPutsEveryTargetBack) {
    RealizationScene scene;
    // Only the second control snaps: 0.3 lies 0.05 from 0.25 and 0.2 from 0.5, so it reads back as
    // 0.25, while the first control keeps 0.3. The prior value 0.5 is itself a step, so the
    // restore can land on it exactly.
    scene.controls[1]->steps = {0.0, 0.25, 0.5, 0.75, 1.0};
    const CandidateHostRealization realization = realize(scene.host, scene.values({0.3, 0.3}));
    ASSERT_EQ(realization.status, HostStatus::realized);
    ASSERT_EQ(realization.values.size(), 2u);
    EXPECT_EQ(realization.values[0].value, 0.3);
    EXPECT_EQ(realization.values[1].value, 0.25) << "the host's own value, snapped";
    EXPECT_EQ(realization.targetIds[1], scene.controls[1]->capture.stableId);
    EXPECT_EQ(scene.controls[0]->value, 0.5);
    EXPECT_EQ(scene.controls[1]->value, 0.5);
    // A rollback is dropped once its restore is verified, so an entry left here would mean a
    // control was not confirmed as restored.
    EXPECT_TRUE(scene.host.media.candidateRollbacks.empty());
    EXPECT_EQ(scene.host.operationDepth, 0);
}

TEST(SafelyRealizeCandidate, UnreadableTargetsAreSkippedAndNeverWritten) {
    RealizationScene scene;
    // A candidate without values counts as not realised, not as an empty success.
    EXPECT_EQ(realize(scene.host, {}).status, HostStatus::notRealized);
    // Two forms of unreadable: no value at all, and a value that is not a number. Both targets of
    // the candidate are skipped, which leaves nothing to write, and their ids are reported in
    // candidate order.
    scene.controls[0]->value.reset();
    scene.controls[1]->value = fixture::kNaN;
    const CandidateHostRealization none = realize(scene.host, scene.values({0.3, 0.3}));
    EXPECT_EQ(none.status, HostStatus::notRealized);
    EXPECT_EQ(none.skippedTargetIds,
              (std::vector<std::string>{scene.controls[0]->capture.stableId,
                                        scene.controls[1]->capture.stableId}));
    EXPECT_TRUE(scene.host.writes.empty());
}

TEST(SafelyRealizeCandidate, ARefusedWriteOrReadBackRestoresEverything) {
    RealizationScene refused;
    // The first write succeeds and the second is refused. The next hook makes the control writable
    // again right after that refusal, so the restore can succeed and the outcome is notRealized,
    // not unsafe.
    refused.host.afterNamedCall("setTargetValue", 1,
                                [&] { refused.controls[1]->writable = false; });
    refused.host.afterNamedCall("setTargetValue", 2, [&] { refused.controls[1]->writable = true; });
    EXPECT_EQ(realize(refused.host, refused.values({0.3, 0.3})).status, HostStatus::notRealized);
    EXPECT_EQ(refused.controls[0]->value, 0.5);

    RealizationScene unresolved;
    // Reads start failing once both values are written and recover after the third getTargetValue,
    // so the read-back meets the failure but the later restore can still be confirmed.
    unresolved.host.afterNamedCall("setTargetValue", 2,
                                   [&] { unresolved.host.failing.insert("getTargetValue"); });
    unresolved.host.afterNamedCall("getTargetValue", 3,
                                   [&] { unresolved.host.failing.erase("getTargetValue"); });
    const CandidateHostRealization result = realize(unresolved.host, unresolved.values({0.3, 0.3}));
    // Told apart from notRealized because here the writes did go through. No partial values are
    // handed out.
    EXPECT_EQ(result.status, HostStatus::readBackUnresolved);
    EXPECT_TRUE(result.values.empty());
    EXPECT_EQ(unresolved.controls[0]->value, 0.5);
    EXPECT_EQ(unresolved.controls[1]->value, 0.5);
}

TEST(SafelyRealizeCandidate, ARefusedRollbackStopsBeforeAnyWrite) {
    RealizationScene scene;
    // The first target's rollback is recorded and the second is refused. The outcome is unsafe
    // even though no control was touched.
    scene.host.afterNamedCall("captureCandidateValueRollback", 1,
                              [&] { scene.host.failing.insert("captureCandidateValueRollback"); });
    const CandidateHostRealization realization = realize(scene.host, scene.values({0.3, 0.3, 0.3}));
    EXPECT_EQ(realization.status, HostStatus::unsafe);
    EXPECT_TRUE(realization.values.empty() && realization.targetIds.empty());
    for (const auto* control : scene.controls) {
        EXPECT_EQ(control->value, 0.5) << "every rollback is recorded before the first write";
    }
    // The rollback already recorded for the first target is dropped too, since no write followed
    // it.
    EXPECT_TRUE(scene.host.media.candidateRollbacks.empty());
    EXPECT_TRUE(scene.host.writes.empty());
}

TEST(SafelyRealizeCandidate, AnUnverifiedRestoreIsUnsafeButEveryTargetIsStillRestored) {
    RealizationScene scene;
    // Both writes have gone through when the first control stops accepting them, so its restore
    // fails. The second must still be put back, and the failed restore outranks the successful
    // writes in the status.
    scene.host.afterNamedCall("setTargetValue", 2, [&] { scene.controls[0]->writable = false; });
    const CandidateHostRealization realization = realize(scene.host, scene.values({0.3, 0.3}));
    EXPECT_EQ(realization.status, HostStatus::unsafe);
    EXPECT_EQ(scene.controls[1]->value, 0.5);
    EXPECT_EQ(scene.host.media.candidateRollbacks.size(), 1u) << "only the unverified one is kept";
}

// Within one guarded operation the host resolves each value of a target once: a second
// candidate with the same values resolves nothing and reads back the same, and a resolution
// answered after the context moved is not kept for the next.
TEST(SafelyRealizeCandidate, AnOperationResolvesEachValueOfATargetOnce) {
    RealizationScene scene;
    scene.controls[1]->steps = {0.0, 0.25, 0.5, 0.75, 1.0};
    CandidateValueResolutions resolutions;
    scene.host.calls.clear();
    const CandidateHostRealization first =
        safelyRealizeCandidate(scene.host, scene.values({0.3, 0.3}), kWindow, resolutions);
    ASSERT_EQ(first.status, HostStatus::realized);
    // Two targets with two values each: 0.3 and 0.5 for the first control, the snapped 0.25 and
    // 0.5 for the second.
    EXPECT_EQ(scene.host.callCount("resolveTargetSearchValue"), 4u)
        << "each target's read-back and its prior value";
    scene.host.calls.clear();
    const CandidateHostRealization second =
        safelyRealizeCandidate(scene.host, scene.values({0.3, 0.3}), kWindow, resolutions);
    EXPECT_EQ(second.values, first.values);
    EXPECT_EQ(scene.host.callCount("resolveTargetSearchValue"), 0u);

    RealizationScene moved;
    CandidateValueResolutions kept;
    moved.host.addTwinProject(2, "Copy");
    moved.host.calls.clear();
    // The switch happens just after the host answers, so the answer arrives in a context that has
    // already moved and must not enter the kept set.
    moved.host.afterNamedCall("resolveTargetSearchValue", 1,
                              [&] { moved.host.switchToProject(2); });
    EXPECT_EQ(safelyRealizeCandidate(moved.host, moved.values({0.3}), kWindow, kept).status,
              HostStatus::unsafe);
    // The second run has to start in project 1 with the pending edits of the interrupted one
    // restored, or it would not begin from the same ground.
    moved.host.switchToProject(1);
    ASSERT_TRUE(moved.host.restorePendingProjectEdits());
    EXPECT_EQ(safelyRealizeCandidate(moved.host, moved.values({0.3}), kWindow, kept).status,
              HostStatus::realized);
    // The count spans both runs: one call before the switch, then two for the single target's
    // read-back and prior value. Had the first answer been kept, the total would be 2.
    EXPECT_EQ(moved.host.callCount("resolveTargetSearchValue"), 1u + 2u)
        << "the resolution answered in the other project is asked again";
}

// A project switch or a generation change after any host call, up to the last, ends the
// realisation as unsafe before the next call; nothing reaches the other project, whose
// controls have the same identities.
TEST(SafelyRealizeCandidate, AContextChangeAfterAnyCallIsUnsafe) {
    // An undisturbed run supplies the list of host calls, from which the moves to try are built. A
    // call added to the realisation is therefore covered without editing this test.
    std::vector<std::string> calls;
    {
        RealizationScene calm;
        calm.host.calls.clear();
        ASSERT_EQ(realize(calm.host, calm.values({0.3, 0.3, 0.3})).status, HostStatus::realized);
        calls = calm.host.calls;
    }
    for (const fake::GroundMove& move : fake::groundMoves(calls)) {
        // Call 1 reads the project the realisation starts in; its generation is read after it.
        if (move.call == 1) {
            continue;
        }
        SCOPED_TRACE(move.label);
        RealizationScene scene;
        scene.host.addTwinProject(2, "Copy");
        const fake::FakeHostAdapter::ProjectValues twin = scene.host.projectValues(2);
        // Move positions count from the start of the realisation, as in the calm run, so the calls
        // made during setup must be cleared first.
        scene.host.calls.clear();
        const bool armed = true;
        fake::installGroundMove(scene.host, move, 2, armed);
        EXPECT_EQ(realize(scene.host, scene.values({0.3, 0.3, 0.3})).status, HostStatus::unsafe);
        EXPECT_EQ(scene.host.projectValues(2), twin);
        for (const fake::FakeWrite& write : scene.host.writes) {
            EXPECT_EQ(write.project, 1u);
        }
        EXPECT_EQ(scene.host.operationDepth, 0);
    }
}

// Ids and values are paired by index but not checked, so the cases below can build unknown,
// repeated or empty targets.
CandidateHostRealization realizedAt(std::vector<std::string> ids, std::vector<double> values) {
    CandidateHostRealization realization;
    realization.status = HostStatus::realized;
    realization.targetIds = std::move(ids);
    for (double v : values) {
        realization.values.push_back(fixture::measured(v));
    }
    return realization;
}

TEST(ValidateCandidateRealization, JudgesTheHostsValuesAgainstTheSetup) {
    const std::vector<CandidateTargetPlan> plans{continuousPlan("c", 0.2, 0.8, 0.5),
                                                 discretePlan("d", {{0.1, 1.0}, {0.9, 0.0}}, 0.1)};
    // The sampled 0.4 differs from every value read back below, so a verdict based on the record
    // instead of the host would show.
    const CandidateRecord record = recordOf(
        7, {valueOf("c", 0.4), valueOf("d", 0.1, CandidateTargetValueStatus::sampled, "pill-1")});
    const CandidateRecord existing =
        recordOf(1, {valueOf("c", 0.3, CandidateTargetValueStatus::realised),
                     valueOf("d", 0.1, CandidateTargetValueStatus::realised, "pill-1")});
    // The two cases past 0.8 pin the range tolerance: an overshoot of 1e-9 still counts as in
    // range and fails for another reason, while 2e-9 is outside. The duplicate case turns on the
    // host's 0.3, which matches the existing record although 0.4 was sampled.
    const struct {
        const char* name;
        CandidateHostRealization realization;
        Validation expected;
    } cases[] = {
        {"fits", realizedAt({"c", "d"}, {0.45, 0.1}), Validation::accepted},
        // In range, but no point of the search space the signatures speak of.
        {"1e-9 beyond the end", realizedAt({"c", "d"}, {0.8 + 1e-9, 0.1}),
         Validation::invalidRealization},
        {"2e-9 beyond the end", realizedAt({"c", "d"}, {0.8 + 2e-9, 0.1}),
         Validation::outsideRange},
        {"only a weight-0 pill", realizedAt({"c", "d"}, {0.45, 0.9}), Validation::noEnabledPill},
        {"the values of an existing record", realizedAt({"c", "d"}, {0.3, 0.1}),
         Validation::duplicateValues},
        {"no values", realizedAt({}, {}), Validation::invalidRealization},
        {"an unknown target", realizedAt({"c", "x"}, {0.45, 0.1}), Validation::invalidRealization},
        {"a target read back twice", realizedAt({"c", "c"}, {0.45, 0.5}),
         Validation::invalidRealization},
    };
    for (const auto& c : cases) {
        const CandidateRealizationValidation validation =
            validateCandidateRealization(plans, record, c.realization, {existing}, {});
        EXPECT_EQ(validation.status, c.expected) << c.name;
    }
    // Relies on the fitting case staying first in the table.
    const CandidateRealizationValidation accepted =
        validateCandidateRealization(plans, record, cases[0].realization, {existing}, {});
    EXPECT_EQ(accepted.record.values[0].status, CandidateTargetValueStatus::realised);
    // The accepted record carries the host's 0.45 in place of the sampled 0.4.
    EXPECT_EQ(accepted.record.values[0].value.value, 0.45);
    EXPECT_FALSE(accepted.record.coverageSignature.empty());
}

TEST(ValidateCandidateRealization, ASkippedTargetIsOmittedFromTheRecord) {
    const std::vector<CandidateTargetPlan> plans{continuousPlan("a", 0.0, 1.0, 0.5),
                                                 continuousPlan("b", 0.0, 1.0, 0.5)};
    const CandidateRecord record = recordOf(3, {valueOf("a", 0.2), valueOf("b", 0.7)});
    CandidateHostRealization realization = realizedAt({"a"}, {0.2});
    // The target is planned and sampled but has no value read back. Naming it as skipped goes with
    // an accepted record that lists it as omitted.
    realization.skippedTargetIds = {"b"};
    const CandidateRealizationValidation validation =
        validateCandidateRealization(plans, record, realization, {}, {});
    ASSERT_EQ(validation.status, Validation::accepted);
    EXPECT_EQ(validation.record.values.size(), 1u);
    EXPECT_EQ(validation.record.omittedTargetIds, std::vector<std::string>{"b"});
}

TEST(RepairCandidateRealizations, StopsAtEnoughOrAtAnUnsafeRestoration) {
    const std::vector<CandidateTargetPlan> plans{continuousPlan("c", 0.0, 1.0, 0.5)};
    std::vector<CandidateRecord> candidates;
    // Values run from 0.1 to 0.5, all in range and distinct, so no candidate is lost as a
    // duplicate and only the realizer decides which fail.
    for (std::uint64_t id = 1; id <= 5; ++id) {
        candidates.push_back(recordOf(id, {valueOf("c", 0.1 * static_cast<double>(id))}));
    }
    std::vector<std::uint64_t> realized;
    // Builds a callback that refuses candidate 1 with the given status and echoes the values of
    // the others. It logs each id it is asked for; the status is captured by value because the
    // callback outlives this call's parameter.
    const auto realizer = [&](HostStatus refusedFirst) {
        return [&realized, refusedFirst](const CandidateRecord& record) {
            realized.push_back(record.candidateId);
            if (record.candidateId == 1) {
                return CandidateHostRealization{refusedFirst, {}, {}, {}};
            }
            return realizedAt({"c"}, {record.values[0].value.value});
        };
    };
    const CandidateRealizationRepairResult bounded =
        repairCandidateRealizations(plans, candidates, {}, 2, 5, realizer(HostStatus::notRealized));
    // Candidate 1 is refused, 2 and 3 are accepted. That reaches the wanted two after three
    // attempts, below the limit of five.
    EXPECT_EQ(bounded.attempts, 3);
    EXPECT_EQ(bounded.accepted.size(), 2u);
    EXPECT_FALSE(bounded.unsafeRestoration);

    realized.clear();
    std::vector<CandidateRecord> unsafeLast = candidates;
    // Candidate 1 now comes third, so two candidates are accepted before the unsafe outcome
    // discards them. Candidates 4 and 5 are then never tried.
    std::swap(unsafeLast[0], unsafeLast[2]);
    const CandidateRealizationRepairResult unsafe =
        repairCandidateRealizations(plans, unsafeLast, {}, 4, 5, realizer(HostStatus::unsafe));
    EXPECT_TRUE(unsafe.unsafeRestoration);
    EXPECT_TRUE(unsafe.accepted.empty()) << "nothing accepted before stays";
    EXPECT_EQ(realized, (std::vector<std::uint64_t>{3, 2, 1}));

    // With a limit of zero attempts the realizer is not consulted, even though candidates are
    // still wanted.
    EXPECT_EQ(repairCandidateRealizations(plans, candidates, {}, 2, 0, realizer(HostStatus::unsafe))
                  .attempts,
              0);
}

} // namespace
} // namespace tonvik
