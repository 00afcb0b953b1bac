/*
 * Checks edits of the discrete part of a search setup, a list of weighted pills plus the current
 * value, and switches between the discrete and continuous modes. The current pill is found by
 * matching values rather than by a stored id, so pill order and equal values matter, and several
 * checks compare the ids in sequence. Edits run in place and are judged by the returned flag and
 * message and by the resulting setup. Refusals share one table that demands an unchanged setup;
 * the later tests run accepted edits, often as a chain in which each step starts from the previous
 * result.
 */
#include "model/SearchSetupEditing.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using namespace fixture;

// Adding two of these overflows to infinity, so a plain sum of weights cannot be used to get a
// mean or a share.
constexpr double kMax = std::numeric_limits<double>::max();
// Half of this rounds to zero, so dividing each weight before adding would lose it.
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();

// Takes NaN, infinite and negative arguments unchecked, since the refusal table needs such pills
// as input.
DiscreteValuePill pill(std::string id, double coordinate, double weight, bool suggested = false) {
    return {std::move(id), at(coordinate), weight, suggested};
}

// The current value is stored separately from the pills, so it can match none of them; tests use
// that for a setup with no current pill.
DiscreteSearchSetup discrete(std::vector<DiscreteValuePill> pills, double current) {
    return {std::move(pills), at(current)};
}

TargetSearchSetup discreteSetup(std::vector<DiscreteValuePill> pills, double current) {
    return {TargetSearchMode::discrete, std::nullopt, discrete(std::move(pills), current)};
}

// Keeps the stored order, which matters because position decides which pill is current when two
// hold the current value.
std::vector<std::string> ids(const DiscreteSearchSetup& setup) {
    std::vector<std::string> result;
    for (const DiscreteValuePill& p : setup.pills) {
        result.push_back(p.id);
    }
    return result;
}

using Edit = std::function<SearchSetupEditResult(TargetSearchSetup&)>;

TEST(DiscreteSetupEditing, RefusalsLeaveTheSetupUnchanged) {
    const TargetSearchCapabilities capable{};
    const TargetSearchCapabilities stepped{false, 0.0, 1.0, 0.0, 1.0};
    ResolvedTargetValue infiniteHostValue = at(0.5);
    infiniteHostValue.value = kInf;

    // pill-1 is the current pill; both pills are positive.
    const TargetSearchSetup two =
        discreteSetup({pill("pill-1", 0.2, 1), pill("pill-2", 0.6, 3)}, 0.2);
    // pill-1 is the current pill and the only positive one.
    const TargetSearchSetup sole =
        discreteSetup({pill("pill-1", 0.2, 2), pill("pill-2", 0.6, 0)}, 0.2);
    // pill-2 is the Detached Current Value Pill.
    const TargetSearchSetup detached =
        discreteSetup({pill("pill-1", 0.2, 1), pill("pill-2", 0.6, 0)}, 0.6);
    // pill-2 is the only positive pill and does not hold the current value.
    const TargetSearchSetup soleElsewhere =
        discreteSetup({pill("pill-1", 0.2, 0), pill("pill-2", 0.6, 2)}, 0.2);
    // 0.5 matches no pill, so an edit that has to find the current pill first must fail.
    const TargetSearchSetup noHolder = discreteSetup({pill("pill-1", 0.2, 1)}, 0.5);
    // The discrete part is present but inactive, so the active forms must refuse it because of the
    // mode, not because of absence.
    TargetSearchSetup continuousActive = two;
    continuousActive.activeMode = TargetSearchMode::continuous;
    continuousActive.continuous = ContinuousSearchSetup{at(0.25), at(0.75), at(0.5)};
    // The mode says discrete but there is no such part, so a check of the mode alone would lead to
    // reading an empty optional.
    const TargetSearchSetup missingDiscrete{TargetSearchMode::discrete, std::nullopt, std::nullopt};
    TargetSearchSetup onlyContinuous = continuousActive;
    onlyContinuous.discrete.reset();
    // The inactive continuous part has minimum 0.75 above maximum 0.25. Switching to discrete mode
    // must still notice it, so validation covers the part that is not being activated.
    TargetSearchSetup badKeptContinuous = two;
    badKeptContinuous.continuous = ContinuousSearchSetup{at(0.75), at(0.25), at(0.5)};

    // Adapts an edit of the discrete part to the table's signature. The optional is dereferenced
    // unchecked, so these rows need a setup with a discrete part.
    const auto onPills = [](std::function<SearchSetupEditResult(DiscreteSearchSetup&)> edit) {
        return Edit([edit](TargetSearchSetup& setup) { return edit(*setup.discrete); });
    };
    const auto mode = [](TargetSearchMode mode, double coordinate,
                         TargetSearchCapabilities capabilities) {
        return Edit([=](TargetSearchSetup& setup) {
            return setActiveSearchMode(setup, mode, at(coordinate), capabilities, false);
        });
    };
    const auto addPill = [&](DiscreteValuePill p) {
        return onPills([p](DiscreteSearchSetup& d) { return addDiscretePill(d, p); });
    };
    const auto weight = [&](std::string id, double w) {
        return onPills([=](DiscreteSearchSetup& d) { return setDiscretePillWeight(d, id, w); });
    };
    const auto share = [&](std::string id, double s) {
        return onPills(
            [=](DiscreteSearchSetup& d) { return setDiscretePillNormalizedShare(d, id, s); });
    };
    const auto remove = [&](std::string id) {
        return onPills([=](DiscreteSearchSetup& d) { return removeDiscretePill(d, id); });
    };
    // Every call uses valid arguments: pill-1 exists in continuousActive and 0.4 is on the axis.
    // The refusal can then come only from the discrete part being inactive or absent.
    const Edit activeForms[] = {
        [](TargetSearchSetup& s) { return applyActiveDiscreteReadback(s, at(0.4), false); },
        [](TargetSearchSetup& s) { return selectActiveDiscretePill(s, "pill-1", at(0.4)); },
        [](TargetSearchSetup& s) { return previewActiveDiscretePill(s, "pill-1", at(0.4)); },
        [](TargetSearchSetup& s) { return finalizeActiveDiscretePill(s, "pill-1", at(0.4)); },
        [](TargetSearchSetup& s) { return moveActiveDiscreteCurrentPill(s, at(0.4)); },
    };

    // The type has a name, unlike the structs of the other tables, because std::vector needs one
    // for its element type.
    struct Case {
        std::string name;
        TargetSearchSetup setup;
        Edit edit;
        const char* message;
    };
    // One row fixes the order of checks: a weight of -1 for the unknown pill-9 reports the weight,
    // not the pill. Others show that -0.0 must count as 0, since either would leave no pill with
    // positive weight. This is a vector and not an array because a loop below appends more rows.
    std::vector<Case> cases = {
        {"continuous on a stepped target", two, mode(TargetSearchMode::continuous, 0.5, stepped),
         "Target is not continuous-capable"},
        {"continuous from an illegal value", two, mode(TargetSearchMode::continuous, 1.5, capable),
         "continuous value is outside the legal domain"},
        {"new discrete part from an illegal value", onlyContinuous,
         mode(TargetSearchMode::discrete, 1.5, capable), "invalid discrete current value"},
        {"kept discrete part read back an illegal value", continuousActive,
         mode(TargetSearchMode::discrete, 1.5, capable), "invalid discrete current value"},
        {"discrete with a malformed legal domain", continuousActive,
         mode(TargetSearchMode::discrete, 0.2, {true, 1.0, 0.0, 0.0, 1.0}),
         "invalid target legal domain"},
        {"discrete with a bad kept continuous part", badKeptContinuous,
         mode(TargetSearchMode::discrete, 0.2, capable), "continuous minimum exceeds maximum"},
        {"add a pill with a NaN coordinate", two, addPill(pill("", kNaN, 1)),
         "Invalid Discrete Value Pill"},
        {"add a pill with an infinite host value", two,
         addPill(DiscreteValuePill{"", infiniteHostValue, 1, false}),
         "Invalid Discrete Value Pill"},
        {"add a pill above coordinate 1", two, addPill(pill("", 1.5, 1)),
         "Invalid Discrete Value Pill"},
        {"add a pill below coordinate 0", two, addPill(pill("", -0.1, 1)),
         "Invalid Discrete Value Pill"},
        {"add a pill of NaN weight", two, addPill(pill("", 0.4, kNaN)),
         "Invalid Discrete Value Pill"},
        {"add a pill of infinite weight", two, addPill(pill("", 0.4, kInf)),
         "Invalid Discrete Value Pill"},
        {"add a value of negative weight", two,
         onPills([](DiscreteSearchSetup& d) { return addDiscretePill(d, at(0.4), -1.0); }),
         "Invalid Discrete Value Pill"},
        {"select an unknown pill", two,
         onPills([](DiscreteSearchSetup& d) { return selectCurrentPill(d, "pill-9", at(0.4)); }),
         "Unknown Discrete Value Pill"},
        {"select the empty id", two,
         onPills([](DiscreteSearchSetup& d) { return selectCurrentPill(d, "", at(0.4)); }),
         "Unknown Discrete Value Pill"},
        {"move without a current pill", noHolder,
         onPills([](DiscreteSearchSetup& d) { return moveCurrentPill(d, at(0.4)); }),
         "Current Value Pill is missing"},
        {"active move without a current pill", noHolder,
         [](TargetSearchSetup& s) { return moveActiveDiscreteCurrentPill(s, at(0.4)); },
         "Current Value Pill is missing"},
        {"NaN weight", two, weight("pill-1", kNaN), "Value Pill Weight must be nonnegative"},
        {"infinite weight", two, weight("pill-1", kInf), "Value Pill Weight must be nonnegative"},
        {"negative weight", two, weight("pill-1", -1), "Value Pill Weight must be nonnegative"},
        {"the weight is checked before the pill", two, weight("pill-9", -1),
         "Value Pill Weight must be nonnegative"},
        {"weight of an unknown pill", two, weight("pill-9", 1), "Unknown Discrete Value Pill"},
        {"weight 0 for the sole positive pill", sole, weight("pill-1", 0),
         "At least one Discrete Value Pill must have positive weight"},
        {"weight -0 for the sole positive pill", sole, weight("pill-1", -0.0),
         "At least one Discrete Value Pill must have positive weight"},
        {"NaN share", two, share("pill-1", kNaN),
         "Value Pill Weight share must be between zero and one"},
        {"infinite share", two, share("pill-1", kInf),
         "Value Pill Weight share must be between zero and one"},
        {"negative share", two, share("pill-1", -0.1),
         "Value Pill Weight share must be between zero and one"},
        {"share above one", two, share("pill-1", 1.5),
         "Value Pill Weight share must be between zero and one"},
        {"share of an unknown pill", two, share("pill-9", 0.5), "Unknown Discrete Value Pill"},
        {"share 0 for the sole positive pill", sole, share("pill-1", 0),
         "At least one Discrete Value Pill must have positive weight"},
        {"share -0 for the sole positive pill", sole, share("pill-1", -0.0),
         "At least one Discrete Value Pill must have positive weight"},
        {"share below 1 for the sole positive pill", sole, share("pill-1", 0.25),
         "The sole positive Discrete Value Pill has 100% share"},
        {"remove an unknown pill", two, remove("pill-9"), "Unknown Discrete Value Pill"},
        {"remove the detached pill", detached, remove("pill-2"),
         "Detached Current Value Pill cannot be removed"},
        {"remove the current sole positive pill", sole, remove("pill-1"),
         "At least one Discrete Value Pill must have positive weight"},
        {"remove the sole positive pill elsewhere", soleElsewhere, remove("pill-2"),
         "At least one Discrete Value Pill must have positive weight"},
        {"preview an unknown pill", two,
         [](TargetSearchSetup& s) { return previewActiveDiscretePill(s, "pill-9", at(0.4)); },
         "Unknown Discrete Value Pill"},
        {"finalize an unknown pill", two,
         [](TargetSearchSetup& s) { return finalizeActiveDiscretePill(s, "pill-9", at(0.4)); },
         "Unknown Discrete Value Pill"},
        {"select an unknown active pill", two,
         [](TargetSearchSetup& s) { return selectActiveDiscretePill(s, "pill-9", at(0.4)); },
         "Unknown Discrete Value Pill"},
        // A value off the search axis would make the stored text unreadable.
        {"select a NaN coordinate", two,
         onPills([](DiscreteSearchSetup& d) { return selectCurrentPill(d, "pill-2", at(kNaN)); }),
         "Invalid Discrete Value Pill"},
        {"select an infinite host value", two, onPills([=](DiscreteSearchSetup& d) {
             return selectCurrentPill(d, "pill-2", infiniteHostValue);
         }),
         "Invalid Discrete Value Pill"},
        {"preview a coordinate above 1", two,
         [](TargetSearchSetup& s) { return previewActiveDiscretePill(s, "pill-2", at(1.5)); },
         "Invalid Discrete Value Pill"},
        {"move to a coordinate below 0", two,
         onPills([](DiscreteSearchSetup& d) { return moveCurrentPill(d, at(-0.25)); }),
         "Invalid Discrete Value Pill"},
        {"move to an infinite coordinate", two,
         [](TargetSearchSetup& s) { return moveActiveDiscreteCurrentPill(s, at(kInf)); },
         "Invalid Discrete Value Pill"},
        {"read back a NaN coordinate", two, onPills([](DiscreteSearchSetup& d) {
             return applyExternalDiscreteReadback(d, at(kNaN), false);
         }),
         "Invalid Discrete Value Pill"},
        {"read back an infinite host value under automation", two,
         onPills([=](DiscreteSearchSetup& d) {
             // Automation limits what a readback changes, but the value is still checked, as it
             // would be stored as the current value.
             return applyExternalDiscreteReadback(d, infiniteHostValue, true);
         }),
         "Invalid Discrete Value Pill"},
        {"active read back a coordinate above 1", two,
         [](TargetSearchSetup& s) { return applyActiveDiscreteReadback(s, at(1.5), false); },
         "Invalid Discrete Value Pill"},
        // Weights so large that their total is no double: no share can be written down.
        {"share 1 of a total beyond the largest double",
         discreteSetup({pill("pill-1", 0.2, 1e308), pill("pill-2", 0.6, 1e308)}, 0.2),
         share("pill-1", 1.0), "Value Pill Weight share would put a weight out of range"},
        {"share of a setup holding an infinite weight",
         discreteSetup({pill("pill-1", 0.2, 1), pill("pill-2", 0.6, kInf)}, 0.2),
         share("pill-1", 0.5), "Value Pill Weight share would put a weight out of range"},
    };
    for (std::size_t i = 0; i < std::size(activeForms); ++i) {
        for (const TargetSearchSetup& setup : {continuousActive, missingDiscrete}) {
            cases.push_back({"active form " + std::to_string(i), setup, activeForms[i],
                             "Active Discrete Search Setup is unavailable"});
        }
    }

    for (const Case& c : cases) {
        TargetSearchSetup setup = c.setup;
        const SearchSetupEditResult result = c.edit(setup);
        EXPECT_FALSE(result.applied) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        // An infinite weight equals itself, so the row that starts with one can still be compared;
        // a setup holding NaN could not be.
        EXPECT_EQ(setup, c.setup) << c.name;
    }
}

TEST(AddDiscretePill, GivesTheLowestFreeIdAndNeverRenumbers) {
    DiscreteSearchSetup setup;
    for (const double coordinate : {0.2, 0.4, 0.6}) {
        const SearchSetupEditResult result = addDiscretePill(setup, at(coordinate), 1.0);
        EXPECT_TRUE(result.applied);
        EXPECT_EQ(result.message, "");
    }
    EXPECT_EQ(ids(setup), (std::vector<std::string>{"pill-1", "pill-2", "pill-3"}));
    // The first pill added to an empty setup became the current value; later ones did not.
    EXPECT_EQ(setup.current, at(0.2));

    EXPECT_TRUE(removeDiscretePill(setup, "pill-2").applied);
    EXPECT_EQ(ids(setup), (std::vector<std::string>{"pill-1", "pill-3"}));
    EXPECT_TRUE(addDiscretePill(setup, at(0.8), 1.0).applied);
    // The new pill fills the gap left in the numbering but is appended at the end, so ids do not
    // follow position.
    EXPECT_EQ(ids(setup), (std::vector<std::string>{"pill-1", "pill-3", "pill-2"}));
    EXPECT_EQ(setup.pills.back().value, at(0.8));

    // A taken or empty id is replaced; a free one is kept.
    EXPECT_TRUE(addDiscretePill(setup, pill("pill-1", 0.9, 1, true)).applied);
    // pill-1 is taken, and 2 and 3 are too, so the pill becomes pill-4 while its value, weight and
    // flag are kept.
    EXPECT_EQ(setup.pills.back(), pill("pill-4", 0.9, 1, true));
    EXPECT_TRUE(addDiscretePill(setup, pill("pill-7", 0.1, 1)).applied);
    // With 1, 2, 3, 4 and 7 taken, the empty id becomes pill-5; numbering does not continue from
    // the highest id in use.
    EXPECT_TRUE(addDiscretePill(setup, pill("", 0.1, 1)).applied);
    EXPECT_EQ(ids(setup), (std::vector<std::string>{"pill-1", "pill-3", "pill-2", "pill-4",
                                                    "pill-7", "pill-5"}));
    EXPECT_EQ(setup.current, at(0.2));
}

TEST(AddDiscretePill, WithoutAWeightTakesTheMeanPositiveWeight) {
    // Only positive weights enter the mean: 2, 0 and 4 give 6 / 2 = 3, not 6 / 3 = 2. With no
    // positive weight it falls back to 1. A given 0 is used as it stands, so absence must be told
    // by the optional and not by the value.
    const struct {
        std::vector<double> existing;
        std::optional<double> given;
        double expected;
    } cases[] = {
        {{2, 0, 4}, std::nullopt, 3.0},
        {{0, 0}, std::nullopt, 1.0},
        {{}, std::nullopt, 1.0},
        {{2, 4}, 0.5, 0.5},
        {{2, 4}, 0.0, 0.0},
        // The mean neither overflows nor underflows.
        {{1e308, 1e308}, std::nullopt, 1e308},
        {{kMax, kMax, kMax}, std::nullopt, kMax},
        {{kDenormMin, kDenormMin}, std::nullopt, kDenormMin},
    };
    for (const auto& c : cases) {
        DiscreteSearchSetup setup = discrete({}, 0.5);
        for (const double w : c.existing) {
            setup.pills.push_back(pill("p" + std::to_string(setup.pills.size()), 0.1, w));
        }
        ASSERT_TRUE(addDiscretePill(setup, at(0.7), c.given).applied);
        const DiscreteValuePill& added = setup.pills.back();
        // The comparison is exact: the mean of equal weights must come back as that very weight,
        // even at kMax and kDenormMin.
        EXPECT_EQ(added.weight, c.expected);
        EXPECT_EQ(added.value, at(0.7));
        EXPECT_FALSE(added.suggested);
    }
}

TEST(AddDiscretePill, MinusZeroWeightIsZero) {
    DiscreteSearchSetup setup = discrete({pill("pill-1", 0.2, 1)}, 0.2);
    ASSERT_TRUE(addDiscretePill(setup, at(0.4), -0.0).applied);
    EXPECT_EQ(setup.pills.back().weight, 0.0);
    // -0.0 == 0.0 holds, so the equality above cannot see the sign; signbit can.
    EXPECT_FALSE(std::signbit(setup.pills.back().weight));
}

TEST(SelectCurrentPill, StoresTheHostValueAndClearsSuggestedOnlyWhenItChanged) {
    DiscreteSearchSetup setup =
        discrete({pill("pill-1", 0.2, 1, true), pill("pill-2", 0.6, 1, true)}, 0.2);

    // Same coordinate, new label: every field is taken, but it is the same value.
    ResolvedTargetValue relabelled = at(0.6);
    relabelled.label = "-6 dB";
    ASSERT_TRUE(selectCurrentPill(setup, "pill-2", relabelled).applied);
    EXPECT_EQ(setup.pills[1], (DiscreteValuePill{"pill-2", relabelled, 1, true}));
    EXPECT_EQ(setup.current, relabelled);

    // Moving from 0.6 to 0.7 is a real change, so this pill loses its flag; the other pill keeps
    // its own.
    ASSERT_TRUE(selectCurrentPill(setup, "pill-2", at(0.7)).applied);
    EXPECT_EQ(setup.pills[1], pill("pill-2", 0.7, 1, false));
    EXPECT_EQ(setup.current, at(0.7));
    EXPECT_EQ(setup.pills[0], pill("pill-1", 0.2, 1, true));
}

TEST(SelectCurrentPill, ASelectedPillTakesThePlaceOfAnEarlierEqualPill) {
    DiscreteSearchSetup setup =
        discrete({pill("pill-1", 0.2, 1), pill("pill-2", 0.5, 1), pill("pill-3", 0.8, 1)}, 0.5);
    ASSERT_TRUE(selectCurrentPill(setup, "pill-3", at(0.2)).applied);
    // pill-3 and pill-1 trade places and pill-2 stays in the middle, so it is a swap rather than a
    // shift. Without it the lookup of the current value 0.2 would meet pill-1 first and the
    // selection would be lost.
    EXPECT_EQ(ids(setup), (std::vector<std::string>{"pill-3", "pill-2", "pill-1"}));
    EXPECT_EQ(setup.pills[0].value, at(0.2));
    EXPECT_EQ(setup.pills[2].value, at(0.2));
    ASSERT_NE(currentDiscretePill(setup), nullptr);
    EXPECT_EQ(currentDiscretePill(setup)->id, "pill-3");
}

TEST(MoveCurrentPill, MovesThePillThatHoldsTheCurrentValue) {
    TargetSearchSetup setup =
        discreteSetup({pill("pill-1", 0.2, 1), pill("pill-2", 0.5, 2, true)}, 0.5);
    // The pill is found through the current value 0.5, not by id. Its value and the current value
    // must change together, or the pill would no longer be found as the current one.
    ASSERT_TRUE(moveActiveDiscreteCurrentPill(setup, at(0.55)).applied);
    EXPECT_EQ(*setup.discrete,
              discrete({pill("pill-1", 0.2, 1), pill("pill-2", 0.55, 2, false)}, 0.55));

    // Onto the value of an earlier pill: the moved pill takes its place.
    ASSERT_TRUE(moveCurrentPill(*setup.discrete, at(0.2)).applied);
    // Both pills now hold 0.2; the moved pill has to come first to remain the current one.
    EXPECT_EQ(ids(*setup.discrete), (std::vector<std::string>{"pill-2", "pill-1"}));
    EXPECT_EQ(currentDiscretePill(*setup.discrete)->id, "pill-2");
}

TEST(ApplyExternalDiscreteReadback, AZeroWeightPillFollowsAnUnmatchedControl) {
    DiscreteSearchSetup setup = discrete({pill("pill-1", 0.2, 1), pill("pill-2", 0.6, 3)}, 0.2);

    // 0.4 matches neither pill, so a pill of weight 0 is appended under the lowest free id. It
    // holds the current value without changing the total weight.
    EXPECT_TRUE(applyExternalDiscreteReadback(setup, at(0.4), false).applied);
    EXPECT_EQ(
        setup,
        discrete({pill("pill-1", 0.2, 1), pill("pill-2", 0.6, 3), pill("pill-3", 0.4, 0)}, 0.4));
    EXPECT_EQ(discreteCurrentPresentation(setup, false), CurrentValuePresentation::detachedCurrent);

    // The same detached pill moves, keeping its id and flag.
    setup.pills[2].suggested = true;
    // The pill holding the current value has weight 0, so it is moved instead of a fourth being
    // added. The flag stays although the value changed, unlike after selectCurrentPill.
    EXPECT_TRUE(applyExternalDiscreteReadback(setup, at(0.45), false).applied);
    EXPECT_EQ(setup, discrete({pill("pill-1", 0.2, 1), pill("pill-2", 0.6, 3),
                               pill("pill-3", 0.45, 0, true)},
                              0.45));

    // Back on a real pill: the detached pill goes.
    EXPECT_TRUE(applyExternalDiscreteReadback(setup, at(0.6), false).applied);
    EXPECT_EQ(setup, discrete({pill("pill-1", 0.2, 1), pill("pill-2", 0.6, 3)}, 0.6));

    // A positive pill that held the current value stays when the control leaves it.
    EXPECT_TRUE(applyExternalDiscreteReadback(setup, at(0.2), false).applied);
    EXPECT_EQ(setup, discrete({pill("pill-1", 0.2, 1), pill("pill-2", 0.6, 3)}, 0.2));
}

TEST(ApplyExternalDiscreteReadback, UnderAutomationOnlyTheCurrentValueChanges) {
    // The zero-weight pill-2 holds the current value, so without automation this readback would
    // move it to 0.4; here it must stay at 0.6.
    TargetSearchSetup setup = discreteSetup({pill("pill-1", 0.2, 1), pill("pill-2", 0.6, 0)}, 0.6);
    TargetSearchSetup expected = setup;
    expected.discrete->current = at(0.4);
    EXPECT_TRUE(applyActiveDiscreteReadback(setup, at(0.4), true).applied);
    EXPECT_EQ(setup, expected);
    expected.discrete->current = at(0.2);
    EXPECT_TRUE(applyActiveDiscreteReadback(setup, at(0.2), true).applied);
    EXPECT_EQ(setup, expected);
}

TEST(SetDiscretePillWeight, SetsTheWeightAndClearsSuggestedOnChange) {
    DiscreteSearchSetup setup =
        discrete({pill("pill-1", 0.2, 1, true), pill("pill-2", 0.6, 3, true)}, 0.2);
    // Setting the weight it already has is accepted but is no change, so the flag stays.
    ASSERT_TRUE(setDiscretePillWeight(setup, "pill-1", 1.0).applied);
    EXPECT_EQ(setup.pills[0], pill("pill-1", 0.2, 1, true));
    ASSERT_TRUE(setDiscretePillWeight(setup, "pill-1", 2.5).applied);
    EXPECT_EQ(setup.pills[0], pill("pill-1", 0.2, 2.5, false));
    // Weight 0 is accepted because pill-1 still has 2.5; for the sole positive pill it is refused.
    // The result must be plain zero, with the sign dropped.
    ASSERT_TRUE(setDiscretePillWeight(setup, "pill-2", -0.0).applied);
    EXPECT_EQ(setup.pills[1], pill("pill-2", 0.6, 0, false));
    EXPECT_FALSE(std::signbit(setup.pills[1].weight));
}

TEST(SetDiscretePillNormalizedShare, KeepsTheTotalWeight) {
    // The edited pill gets share times the total and the others split the rest in their old
    // proportions. For 0, 1, 3 and share 0.5 the total is 4: the edited pill gets 2, and the other
    // 2 is split 1 to 3 into 0.5 and 1.5. With 1 and kDenormMin, a scale factor of 0.5 /
    // kDenormMin would itself overflow, though the wanted weight is just 0.5.
    const struct {
        std::vector<double> before;
        double share;
        std::vector<double> after;
    } cases[] = {
        {{1, 3}, 0.5, {2, 2}},
        {{1, 3}, 1.0, {4, 0}},
        {{1, 3}, 0.0, {0, 4}},
        {{1, 3}, -0.0, {0, 4}},
        // Zero-weight pills stay at zero, but the edited one can be given a share.
        {{1, 0, 3}, 0.5, {2, 0, 2}},
        {{0, 1, 3}, 0.5, {2, 0.5, 1.5}},
        // The sole positive pill keeps its 100%.
        {{2, 0}, 1.0, {2, 0}},
        // Weights at the ends of the doubles: no sum overflows and no ratio underflows.
        {{1e308, 1e308}, 0.5, {1e308, 1e308}},
        {{kMax, kMax}, 0.5, {kMax, kMax}},
        {{1, kDenormMin}, 0.5, {0.5, 0.5}},
        {{kDenormMin, 1}, 0.5, {0.5, 0.5}},
        {{1, 1e-310}, 0.9, {0.9, 0.1}},
        {{1e-310, 1}, 0.9, {0.9, 0.1}},
        {{1e308, kDenormMin}, 0.5, {5e307, 5e307}},
    };
    for (const auto& c : cases) {
        DiscreteSearchSetup setup;
        for (const double w : c.before) {
            // The coordinate is derived from the weight and is far off the axis for 1e308, so the
            // rows also require that a share edit does not reject a pill over its coordinate. Each
            // pill starts with the flag set to make clearing visible.
            setup.pills.push_back(
                pill("pill-" + std::to_string(setup.pills.size() + 1), 0.1 * w, w, true));
        }
        setup.current = setup.pills[0].value;
        ASSERT_TRUE(setDiscretePillNormalizedShare(setup, "pill-1", c.share).applied) << c.share;
        ASSERT_EQ(setup.pills.size(), c.after.size());
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            // The remainder is rounded: 1 - 0.9 in doubles is not exactly 0.1, so a comparison
            // within a few units in the last place is needed.
            EXPECT_DOUBLE_EQ(setup.pills[i].weight, c.after[i]) << c.share << " pill " << i;
            EXPECT_TRUE(std::isfinite(setup.pills[i].weight));
            EXPECT_FALSE(std::signbit(setup.pills[i].weight));
        }
        // The flag survives only if the weight came out the same, as with 2, 0 and share 1, where
        // the sole positive pill keeps its weight 2.
        EXPECT_EQ(setup.pills[0].suggested, c.before[0] == c.after[0]) << c.share;
    }
}

TEST(RemoveDiscretePill, TheCurrentPillStaysAsTheDetachedPill) {
    DiscreteSearchSetup setup =
        discrete({pill("pill-1", 0.2, 1), pill("pill-2", 0.5, 2), pill("pill-3", 0.8, 0)}, 0.5);
    // pill-2 holds the current value, so instead of being erased it drops from weight 2 to 0. This
    // is allowed since pill-1 keeps a positive weight.
    ASSERT_TRUE(removeDiscretePill(setup, "pill-2").applied);
    EXPECT_EQ(
        setup,
        discrete({pill("pill-1", 0.2, 1), pill("pill-2", 0.5, 0), pill("pill-3", 0.8, 0)}, 0.5));
    EXPECT_EQ(discreteCurrentPresentation(setup, false), CurrentValuePresentation::detachedCurrent);

    // The pill now has weight 0 and still holds the current value, so taking it out would leave no
    // pill to stand for that value.
    const SearchSetupEditResult again = removeDiscretePill(setup, "pill-2");
    EXPECT_FALSE(again.applied);
    EXPECT_EQ(again.message, "Detached Current Value Pill cannot be removed");

    // Pills that do not hold the current value are taken out, zero-weight ones too.
    ASSERT_TRUE(removeDiscretePill(setup, "pill-3").applied);
    EXPECT_EQ(setup, discrete({pill("pill-1", 0.2, 1), pill("pill-2", 0.5, 0)}, 0.5));
}

TEST(PreviewAndFinalizeActiveDiscretePill, TheDraggedPillBecomesTheCurrentValue) {
    TargetSearchSetup setup =
        discreteSetup({pill("pill-1", 0.2, 1), pill("pill-2", 0.6, 1, true)}, 0.2);
    ASSERT_TRUE(previewActiveDiscretePill(setup, "pill-2", at(0.6)).applied);
    EXPECT_EQ(*setup.discrete,
              discrete({pill("pill-1", 0.2, 1), pill("pill-2", 0.6, 1, true)}, 0.6));
    // A move to 0.65 changes the pill as well and clears the flag, which pill() leaves false by
    // default.
    ASSERT_TRUE(previewActiveDiscretePill(setup, "pill-2", at(0.65)).applied);
    EXPECT_EQ(*setup.discrete, discrete({pill("pill-1", 0.2, 1), pill("pill-2", 0.65, 1)}, 0.65));

    // Finalize keeps the pill's own value; a host value within rounding keeps the flag.
    setup = discreteSetup({pill("pill-1", 0.2, 1), pill("pill-2", 0.6, 1, true)}, 0.2);
    // The host returns 0.6 plus 1e-12, and both the pill and the current value must end at the
    // pill's 0.6, so host rounding does not creep in.
    ASSERT_TRUE(finalizeActiveDiscretePill(setup, "pill-2", at(0.6 + 1e-12)).applied);
    EXPECT_EQ(*setup.discrete,
              discrete({pill("pill-1", 0.2, 1), pill("pill-2", 0.6, 1, true)}, 0.6));
    // 0.7 is beyond rounding, so the flag goes, but the pill and the current value still stay at
    // 0.6 and do not take the host's value.
    ASSERT_TRUE(finalizeActiveDiscretePill(setup, "pill-2", at(0.7)).applied);
    EXPECT_EQ(*setup.discrete, discrete({pill("pill-1", 0.2, 1), pill("pill-2", 0.6, 1)}, 0.6));
}

TEST(SetActiveSearchMode, ToContinuousOnlyMovesAnExistingCenter) {
    TargetSearchSetup setup = discreteSetup({pill("pill-1", 0.2, 1), pill("pill-2", 0.6, 3)}, 0.6);
    setup.continuous = ContinuousSearchSetup{at(0.25), at(0.75), at(0.5)};
    TargetSearchSetup expected = setup;
    expected.activeMode = TargetSearchMode::continuous;
    // Only the center follows the value; the bounds 0.25 and 0.75 are kept, as are the pills.
    expected.continuous->center = at(0.6);
    const SearchSetupEditResult result =
        setActiveSearchMode(setup, TargetSearchMode::continuous, at(0.6), {}, false);
    EXPECT_TRUE(result.applied);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(setup, expected);
}

TEST(SetActiveSearchMode, BuildsAMissingPartFromTheCurrentValue) {
    TargetSearchSetup setup = discreteSetup({pill("pill-1", 0.2, 1)}, 0.2);
    ASSERT_TRUE(
        setActiveSearchMode(setup, TargetSearchMode::continuous, at(0.3), {}, false).applied);
    EXPECT_EQ(setup.activeMode, TargetSearchMode::continuous);
    // With no earlier range to restore, the bounds and the center all start at 0.3, a valid range
    // of zero width.
    EXPECT_EQ(setup.continuous, (ContinuousSearchSetup{at(0.3), at(0.3), at(0.3)}));
    EXPECT_EQ(setup.discrete, discrete({pill("pill-1", 0.2, 1)}, 0.2));

    setup.discrete.reset();
    // A target that cannot do continuous mode can still go to discrete, and its kept continuous
    // part survives, as the last check shows.
    const TargetSearchCapabilities stepped{false, 0.0, 1.0, 0.0, 1.0};
    ASSERT_TRUE(
        setActiveSearchMode(setup, TargetSearchMode::discrete, at(0.4), stepped, false).applied);
    EXPECT_EQ(setup.activeMode, TargetSearchMode::discrete);
    // The built part has one pill of weight 1, which satisfies the rule that some pill must have
    // positive weight.
    EXPECT_EQ(setup.discrete, discrete({pill("pill-1", 0.4, 1)}, 0.4));
    EXPECT_EQ(setup.continuous, (ContinuousSearchSetup{at(0.3), at(0.3), at(0.3)}));
}

TEST(SetActiveSearchMode, ToAKeptDiscretePartFollowsTheCurrentValue) {
    // The value 0.4 matches no pill of the kept part, so the switch acts like a readback: without
    // automation pill-2 of weight 0 is added to hold it, and under automation only the current
    // value changes.
    const struct {
        bool automation;
        DiscreteSearchSetup expected;
    } cases[] = {
        {false, discrete({pill("pill-1", 0.2, 1), pill("pill-2", 0.4, 0)}, 0.4)},
        {true, discrete({pill("pill-1", 0.2, 1)}, 0.4)},
    };
    for (const auto& c : cases) {
        TargetSearchSetup setup{TargetSearchMode::continuous,
                                ContinuousSearchSetup{at(0.25), at(0.75), at(0.4)},
                                discrete({pill("pill-1", 0.2, 1)}, 0.2)};
        ASSERT_TRUE(
            setActiveSearchMode(setup, TargetSearchMode::discrete, at(0.4), {}, c.automation)
                .applied);
        EXPECT_EQ(setup.activeMode, TargetSearchMode::discrete);
        EXPECT_EQ(setup.discrete, c.expected);
        EXPECT_EQ(setup.continuous, (ContinuousSearchSetup{at(0.25), at(0.75), at(0.4)}));
    }
}

} // namespace
} // namespace tonvik
