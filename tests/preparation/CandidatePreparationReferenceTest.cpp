// What preparations answer on a table of scenes, pinned: the candidates drawn, realised, rendered
// and numbered, their signatures and what each render left out, and the first pass paired from
// them, over a few preparations in a row. Faster lookups and kept signatures must not change a
// single one. With TONVIK_RECORD_TABLES set, this prints the table again from the code at hand.
#include "preparation/CandidatePreparationTransaction.h"

#include "candidates/CandidateTargetPlan.h"

#include "tests/support/FakeHostAdapter.h"
#include "tests/support/RecordedTables.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fake::FakeControl;
using fake::FakeHostAdapter;

// One row of the table. The recording mode prints these fields back in this order as a brace
// initialiser, so a field added or moved here must be added or moved in that printf as well.
struct Scene {
    const char* name;
    int targets;
    int pillsEvery;     // every n-th target searches three pills; 0: none does
    std::int32_t count; // candidates asked for in each preparation
    int rounds;         // preparations in a row, each after the ones before
    int omitted;        // the target every other render leaves out; -1: none
    int unreadable;     // the target whose value cannot be read; -1: none
    std::uint64_t seed;
};

// A scene with the sixteen hex digits that text() gave for it when the table was recorded.
struct Recorded {
    Scene scene;
    const char* fingerprint;
};

// Folds numbers and texts into one 64-bit value, xor first and then a multiplication that wraps.
// The order of the folds counts, so the same answers in another order give another fingerprint,
// and adding, dropping or moving a fold means recording the table again.
class Fingerprint {
  public:
    void fold(std::uint64_t number) { h_ = (h_ ^ number) * 0x100000001b3ULL; }
    void fold(const std::string& text) {
        for (const char c : text) {
            // Without the cast a char above 127 would be sign-extended where char is signed, and
            // the fingerprint would depend on the platform.
            fold(static_cast<unsigned char>(c));
        }
        // Ends the text with a number no byte can have, so that "ab","c" and "a","bc" do not fold
        // alike.
        fold(0x100);
    }
    void fold(const std::vector<std::string>& texts) {
        for (const std::string& text : texts) {
            fold(text);
        }
        // Ends the list with a mark other than the one ending a text: an empty list folds 0x101
        // alone, a list of one empty text folds 0x100 and then 0x101. An id that moves from the
        // varied to the omitted list therefore shows.
        fold(0x101);
    }
    // Pins only the fields folded here; the render handle and the audition revision are not among
    // them.
    void fold(const CandidateRecord& record) {
        fold(record.candidateId);
        fold(static_cast<std::uint64_t>(record.candidateNumber));
        fold(static_cast<std::uint64_t>(record.preparationIndex));
        for (const CandidateTargetValue& value : record.values) {
            fold(value.targetId);
            // The bits are folded, not a rounded value, so a difference in the last place of a
            // double already changes the fingerprint.
            fold(std::bit_cast<std::uint64_t>(value.value.value));
            fold(std::bit_cast<std::uint64_t>(value.value.normalizedCoordinate));
            fold(static_cast<std::uint64_t>(value.status));
            fold(value.pillId.value_or("-"));
        }
        fold(record.coverageSignature);
        fold(record.variedTargetIds);
        fold(record.omittedTargetIds);
        fold(static_cast<std::uint64_t>(record.finalUnrendered));
    }
    // Pads with zeros to sixteen digits, which with the terminator fill the buffer of 17 exactly.
    std::string text() const {
        char digits[17];
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(h_));
        return digits;
    }

  private:
    std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

// Holds pointers into its own host, and the render script captures this, so an object of this type
// has to stay where it was built for as long as its host is used.
struct SceneHost {
    FakeHostAdapter host;
    std::vector<FakeControl*> controls;

    explicit SceneHost(const Scene& scene) {
        host.renderEachHandle();
        for (int k = 0; k < scene.targets; ++k) {
            // Fifty parameters to a track: the row of 120 targets spreads over T0, T1 and T2, the
            // last with twenty.
            FakeControl& control = host.addFxParameter("T" + std::to_string(k / 50), "F", k % 50,
                                                       "Param " + std::to_string(k), "EQ");
            // Scatters the start values from 0.3 to just under 0.7, inside the searched 0.2 to
            // 0.8. Target 0 starts at 0.3, target 1 at 0.448, target 2 at 0.596 and target 3,
            // where 111 wraps to 11, at 0.344.
            control.value = 0.3 + 0.4 * ((k * 37) % 100) / 100.0;
            controls.push_back(&control);
        }
        if (scene.omitted >= 0) {
            const std::string omitted = controls.at(scene.omitted)->capture.stableId;
            // The id is captured by copy, as the script runs long after this constructor has
            // returned.
            host.rendering.batchScript = [this, omitted](const std::vector<std::uint64_t>& handles,
                                                         const LiveCandidateValueLists&,
                                                         RenderBaselineMode) {
                CandidateRenderBatchResult result{true, true, {}};
                for (std::uint64_t handle : handles) {
                    std::vector<std::string> left;
                    // Odd handles leave the target out and even ones keep it, so one batch mixes
                    // both kinds of render.
                    if (handle % 2 == 1) {
                        left.push_back(omitted);
                    }
                    result.outcomes.push_back(
                        {handle, kCandidateRenderSucceeded, std::nullopt, left});
                    // The script answers in place of a render, so it has to enter the handle among
                    // the retained renders itself.
                    host.media.retainedRenders.insert(handle);
                }
                return result;
            };
        }
    }

    // The host must have an answer for the value, since the result is dereferenced at once.
    ResolvedTargetValue resolve(FakeControl& control, double value) {
        return *host.resolveTargetSearchValue(control.capture.identity, value);
    }

    CandidatePreparationTargetBinding bind(const Scene& scene, int k) {
        FakeControl& control = *controls[static_cast<std::size_t>(k)];
        CapturedTarget target = control.capture;
        // Picks the last target of each group: with pillsEvery 3 these are 2, 5, 8 and so on, with
        // 1 it is every target. In the row of twelve the unreadable target 5 is thus a pill
        // target, in the row of 120 target 30 is a range.
        if (scene.pillsEvery > 0 && k % scene.pillsEvery == scene.pillsEvery - 1) {
            DiscreteSearchSetup pills;
            pills.pills = {{"pill-1", resolve(control, 0.2), 1.0, false},
                           {"pill-2", resolve(control, 0.5), 2.0, false},
                           {"pill-3", resolve(control, 0.8), 1.0, false}};
            // The current value need not be one of the pills: target 1 starts at 0.448, between
            // pill-1 and pill-2.
            pills.current = resolve(control, *control.value);
            target.searchSetup = TargetSearchSetup{TargetSearchMode::discrete, std::nullopt, pills};
        } else {
            target.searchSetup = TargetSearchSetup{
                TargetSearchMode::continuous,
                ContinuousSearchSetup{resolve(control, 0.2), resolve(control, 0.8),
                                      resolve(control, *control.value)},
                std::nullopt};
        }
        // ASSERT cannot be used in a function that returns a value, so a missing plan is reported
        // and an empty one goes on in its place.
        const std::optional<CandidateTargetPlan> plan = resolveCandidateTargetPlan(target, host);
        EXPECT_TRUE(plan) << target.stableId;
        return {plan.value_or(CandidateTargetPlan{}), target.identity,
                AutomationTargetPolicy::excludeAutomated};
    }
};

// Runs the scene's preparations in a row and folds what each one answers.
std::string answersOf(const Scene& scene) {
    SceneHost sceneHost(scene);
    CandidatePreparationTransactionInput in;
    // The seed stays the same over all rounds; the preparation index, moved on below, is what
    // tells one round from the next.
    in.seed = scene.seed;
    in.iteration = 1;
    in.requestedCount = scene.count;
    in.firstCandidateId = 1;
    in.firstCandidateNumber = 1;
    for (int k = 0; k < scene.targets; ++k) {
        in.bindings.push_back(sceneHost.bind(scene, k));
    }
    // Taken away only after the binding, because bind() reads the value of the control.
    if (scene.unreadable >= 0) {
        sceneHost.controls.at(static_cast<std::size_t>(scene.unreadable))->value.reset();
    }
    Fingerprint fingerprint;
    for (int round = 0; round < scene.rounds; ++round) {
        const CandidatePreparationTransactionResult result =
            CandidatePreparationTransaction{}.execute(sceneHost.host, in);
        fingerprint.fold(static_cast<std::uint64_t>(result.status));
        fingerprint.fold(static_cast<std::uint64_t>(result.preparationStatus));
        fingerprint.fold(result.message);
        // A refusal ends the rounds, but its status and message are folded already and so are
        // pinned too. Two targets of three pills have only 9 combinations, while their exhausted
        // row asks for 6 candidates four times.
        if (!result.committedState) {
            break;
        }
        const CandidatePreparationCommittedState& state = *result.committedState;
        for (const CandidateRecord& record : state.renderedRecords) {
            fingerprint.fold(record);
        }
        for (const ListenMatch& match : state.run.matches()) {
            fingerprint.fold(static_cast<std::uint64_t>(match.candidateIndexA));
            fingerprint.fold(static_cast<std::uint64_t>(match.candidateIndexB));
            fingerprint.fold(std::bit_cast<std::uint64_t>(match.pairingDistance));
            fingerprint.fold(static_cast<std::uint64_t>(match.startSide));
        }
        // The counters, the records and the state go into the next round together. The iteration
        // stays 1, as each further round extends it.
        in.preparationIndex = state.nextPreparationIndex;
        in.firstCandidateId = state.nextCandidateId;
        in.firstCandidateNumber = state.nextCandidateNumber;
        in.existingRecords = state.renderedRecords;
        in.committedState = state;
        in.extendUnfinishedIteration = true;
    }
    return fingerprint.text();
}

TEST(CandidatePreparationReference, PreparationsKeepTheirRecordedAnswers) {
    const std::vector<Recorded> recorded{
        {{"three ranges", 3, 0, 4, 3, -1, -1, 24301}, "2973220731b1da6a"},
        {{"six mixed, one left out", 6, 2, 8, 3, 1, -1, 2050792961}, "672d0f594aa10db3"},
        {{"twelve mixed, one unreadable", 12, 3, 20, 2, -1, 5, 17}, "79acb51c28dcf1f7"},
        {{"forty mixed, the first left out", 40, 2, 20, 2, 0, -1, 912559}, "85e33a3b33668b92"},
        {{"two pill targets, exhausted", 2, 1, 6, 4, -1, -1, 3}, "ddca24ff5d3fa15d"},
        {{"two pill targets, one left out", 2, 1, 4, 3, 0, -1, 11}, "13ac96427bd0e54e"},
        {{"120 mixed", 120, 2, 12, 2, 7, 30, 48879}, "bad15e758cedcd21"},
    };
    // Rows are checked with EXPECT, so one changed answer does not hide the rows after it.
    for (const Recorded& r : recorded) {
        const std::string answers = answersOf(r.scene);
        // Recording compares nothing: it prints each row in the form of the initialisers above,
        // ready to take their place.
        if (recordingTables()) {
            const Scene& s = r.scene;
            std::printf("        {{\"%s\", %d, %d, %d, %d, %d, %d, %llu}, \"%s\"},\n", s.name,
                        s.targets, s.pillsEvery, static_cast<int>(s.count), s.rounds, s.omitted,
                        s.unreadable, static_cast<unsigned long long>(s.seed), answers.c_str());
            continue;
        }
        EXPECT_EQ(answers, r.fingerprint) << r.scene.name;
    }
}

} // namespace
} // namespace tonvik
