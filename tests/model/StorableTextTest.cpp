// The checks a save makes before it stores the adjust targets or the vote histograms: they
// refuse exactly what the readers would refuse or read back differently.
#include "model/AdjustTargetText.h"
#include "model/VoteHistogramText.h"
#include "tests/support/FakeHostAdapter.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace tonvik {
namespace {

using namespace fixture;

// The smallest double above zero, which still has to count as a positive weight.
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();

// Builds a row whose stable id belongs to its identity. The id is computed before the identity is
// moved into the row, since a moved-from identity could give another id.
CapturedTarget row(TargetIdentity identity, TargetSearchSetup setup) {
    CapturedTarget target;
    target.stableId = stableTargetId(identity);
    target.identity = std::move(identity);
    target.searchSetup = std::move(setup);
    return target;
}

// An FX parameter with both parts, a track volume with a range, a send pan with pills.
AdjustTargetList storableList() {
    // The weights 0.0 and -0.0 are allowed here because pill-1 weighs 2.0: one positive weight is
    // enough, and -0.0 is not less than zero.
    const DiscreteSearchSetup pills{{{"pill-1", at(0.25), 2.0, false},
                                     {"pill-2", at(0.75), 0.0, true},
                                     {"pill-3", at(1.0), -0.0, false}},
                                    at(0.25)};
    // The order matters to the tests, which reach rows by index: row 0 is discrete but also keeps
    // a range, row 1 has only a range and row 2 has only pills.
    AdjustTargetList list;
    list.targets = {
        row(fxIdentity(TargetKind::fxParameter, "{T1}", "{F1}", 0, 3),
            {TargetSearchMode::discrete, ContinuousSearchSetup{at(0.2), at(0.6), at(0.9)}, pills}),
        row(trackIdentity(TargetKind::trackVolume, ""),
            {TargetSearchMode::continuous, ContinuousSearchSetup{at(0), at(1), at(0.5)}, {}}),
        row(sendIdentity(TargetKind::sendPan, "{T1}", "{T2}", 1),
            {TargetSearchMode::discrete, {}, pills}),
    };
    return list;
}

// Dereferences the setup and its discrete part unchecked, so the list must still have row 0 as
// storableList built it.
DiscreteSearchSetup& pillsOf(AdjustTargetList& list) {
    return *list.targets[0].searchSetup->discrete;
}

TEST(AdjustTargetsStorable, RefusesEveryListTheReaderWouldNotReadBack) {
    // Each case spoils one thing in a list that is otherwise storable, so a failure names the rule
    // that was missed. Zeroing pill-1 leaves the weights 0, 0 and -0.0, with none positive. The
    // kept range of row 0 gets a minimum of 0.7 over its maximum of 0.6 while that row is in
    // discrete mode, which shows that the inactive part is checked as well.
    const struct {
        const char* name;
        std::function<void(AdjustTargetList&)> damage;
    } cases[] = {
        {"an infinite pill weight", [](auto& l) { pillsOf(l).pills[0].weight = kInf; }},
        {"a NaN pill weight", [](auto& l) { pillsOf(l).pills[1].weight = kNaN; }},
        {"a negative pill weight", [](auto& l) { pillsOf(l).pills[1].weight = -1.0; }},
        {"no positive pill weight", [](auto& l) { pillsOf(l).pills[0].weight = 0.0; }},
        {"no pills", [](auto& l) { pillsOf(l).pills.clear(); }},
        {"an empty pill id", [](auto& l) { pillsOf(l).pills[2].id.clear(); }},
        {"a pill off the axis", [](auto& l) { pillsOf(l).pills[2].value = at(1.5); }},
        {"a NaN current value", [](auto& l) { pillsOf(l).current = at(kNaN); }},
        {"an infinite host value in a range",
         [](auto& l) { l.targets[1].searchSetup->continuous->center.value = -kInf; }},
        {"a range minimum below the axis",
         [](auto& l) { l.targets[1].searchSetup->continuous->minimum = at(-0.5); }},
        {"a kept range whose minimum exceeds its maximum",
         [](auto& l) { l.targets[0].searchSetup->continuous->minimum = at(0.7); }},
        {"the active part missing", [](auto& l) { l.targets[2].searchSetup->discrete.reset(); }},
        {"an unknown search mode",
         [](auto& l) { l.targets[2].searchSetup->activeMode = static_cast<TargetSearchMode>(2); }},
        {"an unknown kind",
         [](auto& l) { l.targets[0].identity.kind = static_cast<TargetKind>(8); }},
        {"an unknown policy",
         [](auto& l) { l.targets[1].automationPolicy = static_cast<AutomationTargetPolicy>(3); }},
        {"an empty stable id", [](auto& l) { l.targets[2].stableId.clear(); }},
        {"an FX parameter without its address",
         [](auto& l) { l.targets[0].identity.fxParameter.reset(); }},
        {"an FX chain location the text has no number for",
         [](auto& l) { l.targets[0].identity.fxParameter->chainLocation = 3; }},
        {"a track control without a track",
         [](auto& l) { l.targets[1].identity.trackGuid.reset(); }},
        {"a track control that also carries a send",
         [](auto& l) { l.targets[1].identity.send = SendAddress{{"{T1}", "{T2}", 0}}; }},
        {"a send control without its address", [](auto& l) { l.targets[2].identity.send.reset(); }},
        {"an FX parameter that also carries a track",
         [](auto& l) { l.targets[0].identity.trackGuid = "{T1}"; }},
    };
    // Without this baseline, a check that refused everything would pass all the cases below.
    ASSERT_TRUE(adjustTargetsStorable(storableList()));
    for (const auto& c : cases) {
        AdjustTargetList list = storableList();
        c.damage(list);
        EXPECT_FALSE(adjustTargetsStorable(list)) << c.name;
        // The check is not stricter than the text: the reader refuses it or reads another list.
        const std::optional<AdjustTargetList> read =
            deserializeAdjustTargetsChecked(serializeAdjustTargets(list));
        EXPECT_TRUE(!read || !(*read == list)) << c.name;
    }
}

// The weights are the largest finite double and two subnormal ones, since 1e-310 lies below the
// smallest normal double of about 2.2e-308. The list has to come back equal, so the text may
// neither round such a weight nor flush it to zero.
TEST(AdjustTargetsStorable, TakesWeightsAtTheEndsOfTheDoubles) {
    AdjustTargetList list = storableList();
    pillsOf(list).pills[0].weight = std::numeric_limits<double>::max();
    pillsOf(list).pills[1].weight = kDenormMin;
    pillsOf(list).pills[2].weight = 1e-310;
    ASSERT_TRUE(adjustTargetsStorable(list));
    EXPECT_EQ(deserializeAdjustTargetsChecked(serializeAdjustTargets(list)), list);
}

TEST(VoteHistogramsStorable, RefusesEveryMapTheReaderWouldNotReadBack) {
    // A valid site at 0.25 to stand in front of the spoiled one. Positions must rise strictly, so
    // a second site at 0.25 is a repeat and one at 0.125 falls.
    const TargetRowOutcomeSite good{0.25, 1, 0, 0, 0.5};
    const auto after = [&](TargetRowOutcomeSite site) {
        return VoteHistogramMap{{"t", {good, site}}};
    };
    // The position below 0 stands alone in its map. Behind the good site it would also be a
    // falling position, and the case could pass without the lower bound being checked.
    const struct {
        const char* name;
        VoteHistogramMap map;
    } cases[] = {
        {"an empty target id", {{"", {good}}}},
        {"a NaN position", after({kNaN, 1, 0, 0, {}})},
        {"a position above 1", after({1.5, 1, 0, 0, {}})},
        {"a position below 0", {{"t", {{-0.25, 1, 0, 0, {}}}}}},
        {"a repeated position", after({0.25, 1, 0, 0, {}})},
        {"a falling position", after({0.125, 1, 0, 0, {}})},
        {"all counts 0", after({0.5, 0, 0, 0, {}})},
        {"a negative count", after({0.5, 2, -1, 0, {}})},
        {"an infinite winner", after({0.5, 1, 0, 0, kInf})},
        {"a NaN winner", after({0.5, 1, 0, 0, kNaN})},
    };
    // These sit just inside the rules: no targets at all, a position of exactly 1, a site where
    // only the last count is above 0, a winner that is huge but finite, and a target without
    // sites.
    EXPECT_TRUE(voteHistogramsStorable({}));
    EXPECT_TRUE(voteHistogramsStorable(after({1.0, 0, 0, 3, -1e300})));
    EXPECT_TRUE(voteHistogramsStorable({{"no sites yet", {}}}));
    for (const auto& c : cases) {
        EXPECT_FALSE(voteHistogramsStorable(c.map)) << c.name;
        EXPECT_NE(deserializeVoteHistograms(serializeVoteHistograms(c.map)), c.map) << c.name;
    }
}

// A save that is refused must leave the stored text and the save count as the last good save left
// them, so loading still returns the earlier list or map.
TEST(FakeHostAdapter, StoresTheTextsAndRefusesWhatTheirReadersWouldRefuse) {
    fake::FakeHostAdapter host;
    const AdjustTargetList list = storableList();
    ASSERT_TRUE(host.saveAdjustTargets(list));
    EXPECT_EQ(host.activeProject().storedTargetsText, serializeAdjustTargets(list));
    EXPECT_EQ(host.loadAdjustTargets(), list);

    AdjustTargetList damaged = list;
    pillsOf(damaged).pills[0].weight = kInf;
    EXPECT_FALSE(host.saveAdjustTargets(damaged));
    // Still 1 from the first save: the refused one is not counted.
    EXPECT_EQ(host.activeProject().targetSaves, 1);
    EXPECT_EQ(host.loadAdjustTargets(), list);

    const VoteHistogramMap histograms{{"t", {{0.5, 2, 1, 0, 0.25}}}};
    ASSERT_TRUE(host.saveVoteHistograms(histograms));
    // Refused because all three counts of the site are 0.
    EXPECT_FALSE(host.saveVoteHistograms({{"t", {{0.5, 0, 0, 0, {}}}}}));
    EXPECT_EQ(host.loadVoteHistograms(), histograms);
    EXPECT_EQ(host.activeProject().storedHistogramsText, serializeVoteHistograms(histograms));
}

} // namespace
} // namespace tonvik
