/*
 * Checks the row snapshot that makeTargetRowSnapshot builds for a target with discrete pills:
 * which pill is current, what may be edited or removed, and the exact texts. Apart from the last
 * test, a Scene goes through snapshotOf, which sets up one fake control and a matching target, and
 * the assertions read the optional row that comes back. The text tests go a step further through
 * textsOf and expectTexts, which reduce the row to two strings per pill. The locale test changes
 * process-wide state and must put it back before it ends.
 */
#include "rows/TargetRowSnapshot.h"

#include "tests/rows/RowFixtures.h"
#include "tests/support/FakeHostAdapter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fake::FakeControl;
using fake::FakeHostAdapter;
using fixture::discreteTarget;
using fixture::labelled;
using fixture::pill;

// One expected table row. detachedCurrent is a special case of current here: where it is set,
// current is set too.
struct PillState {
    const char* id;
    bool current, detachedCurrent, removable;
};

// live is the value the host reports and need not equal the value of a pill. The two flags default
// to off, so a case spells them out just when it turns one on.
struct Scene {
    std::vector<DiscreteValuePill> pills;
    double live;
    bool automated = false;
    bool hidden = false;
};

// Needs at least one pill, because the first pill's value is passed to discreteTarget. That
// argument stays the same while live varies: with pills at 0.25 and 0.5 and live at 0.5 the second
// pill must come out current, so the host's value decides.
std::optional<TargetRowSnapshot> snapshotOf(const Scene& scene) {
    FakeHostAdapter host;
    FakeControl& mode = host.addFxParameter("T", "F", 1, "Mode", "Comp");
    mode.value = scene.live;
    mode.automated = scene.automated;
    CapturedTarget target = discreteTarget(mode, scene.pills, scene.pills.front().value.value);
    target.hidden = scene.hidden;
    target.automationPolicy = AutomationTargetPolicy::writeListenWindow;
    return makeTargetRowSnapshot(target, host);
}

// A pill must stay if it has the last positive weight, if it is current at weight 0, or if the row
// is hidden. In the third case the first two rules meet: pill-1 holds the one positive weight and
// pill-2 is current at weight 0, so neither is removable. Automation clears detachedCurrent, yet
// pill-2 at 0.5 still has to stay.
TEST(DiscreteTargetRowSnapshot, MarksTheCurrentPillAndWhatMayBeRemoved) {
    const struct {
        const char* name;
        Scene scene;
        CurrentValuePresentation presentation;
        std::vector<PillState> pills;
    } cases[] = {
        {"two positive pills and a spare one",
         {{pill("pill-1", 0.25, 1.0), pill("pill-2", 0.5, 1.0), pill("pill-3", 0.75, 0.0)}, 0.25},
         CurrentValuePresentation::currentValue,
         {{"pill-1", true, false, true},
          {"pill-2", false, false, true},
          {"pill-3", false, false, true}}},
        {"the only positive pill stays",
         {{pill("pill-1", 0.25, 1.0), pill("pill-2", 0.5, 0.0)}, 0.25},
         CurrentValuePresentation::currentValue,
         {{"pill-1", true, false, false}, {"pill-2", false, false, true}}},
        {"the only positive pill is not the current one",
         {{pill("pill-1", 0.25, 1.0), pill("pill-2", 0.5, 0.0)}, 0.5},
         CurrentValuePresentation::detachedCurrent,
         {{"pill-1", false, false, false}, {"pill-2", true, true, false}}},
        {"a detached current pill under automation",
         {{pill("pill-1", 0.25, 1.0), pill("pill-2", 0.5, 0.0), pill("pill-3", 0.75, 2.0)},
          0.5,
          true},
         CurrentValuePresentation::currentValue,
         {{"pill-1", false, false, true},
          {"pill-2", true, false, false},
          {"pill-3", false, false, true}}},
        {"automation holds the value off every pill",
         {{pill("pill-1", 0.25, 1.0), pill("pill-2", 0.5, 1.0)}, 0.875, true},
         CurrentValuePresentation::automationOverriddenCurrent,
         {{"pill-1", false, false, true}, {"pill-2", false, false, true}}},
        {"a hidden row removes nothing",
         {{pill("pill-1", 0.25, 1.0), pill("pill-2", 0.5, 1.0)}, 0.25, false, true},
         CurrentValuePresentation::currentValue,
         {{"pill-1", true, false, false}, {"pill-2", false, false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TargetRowSnapshot> row = snapshotOf(c.scene);
        ASSERT_TRUE(row && row->discrete);
        // Automation by itself does not change the presentation. An automated 0.5 that lands on
        // pill-2 is still currentValue, while an automated 0.875, which matches no pill, is
        // reported as overridden.
        EXPECT_EQ(row->discrete->currentPresentation, c.presentation);
        EXPECT_EQ(row->discrete->automationOverriddenValue.has_value(),
                  c.presentation == CurrentValuePresentation::automationOverriddenCurrent);
        // Must be fatal, since the loop below indexes both lists by the expected size.
        ASSERT_EQ(row->discrete->pills.size(), c.pills.size());
        for (std::size_t i = 0; i < c.pills.size(); ++i) {
            const DiscreteTargetPillSnapshot& p = row->discrete->pills[i];
            SCOPED_TRACE(p.pillId);
            EXPECT_EQ(p.pillId, c.pills[i].id);
            EXPECT_EQ(p.current, c.pills[i].current);
            EXPECT_EQ(p.detachedCurrent, c.pills[i].detachedCurrent);
            EXPECT_EQ(p.removable, c.pills[i].removable);
            // Eligibility follows the weight alone. A hidden row's pill with weight 1.0 stays
            // eligible although neither its value nor its weight can be edited.
            EXPECT_EQ(p.eligible, p.weight > 0.0);
            EXPECT_EQ(p.valueEditable, !c.scene.hidden);
            EXPECT_EQ(p.weightEditable, !c.scene.hidden);
        }
        EXPECT_EQ(row->discrete->pillActionsEnabled, !c.scene.hidden);
        EXPECT_EQ(row->discrete->weightsEditable, !c.scene.hidden);
    }
}

struct PillTexts {
    std::string toolTip;
    std::string accessibilityLabel;
};

// A missing row or discrete part gives an empty list, which then fails the size check in
// expectTexts when pills were expected.
std::vector<PillTexts> textsOf(const Scene& scene) {
    const std::optional<TargetRowSnapshot> row = snapshotOf(scene);
    std::vector<PillTexts> texts;
    if (row && row->discrete) {
        for (const DiscreteTargetPillSnapshot& p : row->discrete->pills) {
            texts.push_back({p.toolTip, p.accessibilityLabel});
        }
    }
    return texts;
}

// ASSERT_EQ needs a function returning void and leaves just this helper, so a size mismatch does
// not stop the calling test.
void expectTexts(const std::vector<PillTexts>& actual, const std::vector<PillTexts>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].toolTip, expected[i].toolTip);
        EXPECT_EQ(actual[i].accessibilityLabel, expected[i].accessibilityLabel);
    }
}

// Labelled pills, an unlabelled one shown by its value, weights in six significant digits.
const Scene kTextScene{{{"pill-1", labelled(0.25, "Soft"), 1.5, false},
                        {"pill-2", labelled(0.5, ""), 0.0, false},
                        {"pill-3", labelled(0.75, "Hard"), 1234567.0, false},
                        {"pill-4", labelled(0.875, "Max"), 1.0 / 3.0, false}},
                       0.25};

// The two strings order their parts differently: the tooltip puts Ineligible after the weight and
// leaves out Eligible, while the accessibility label states either one and ends with the weight.
TEST(DiscreteTargetRowSnapshot, DescribesEachPillByteForByte) {
    expectTexts(
        textsOf(kTextScene),
        {{"Soft · Current · Weight 1.5", "Discrete Value Pill Soft, Current, Eligible, Weight 1.5"},
         {"0.500000 · Weight 0 · Ineligible", "Discrete Value Pill 0.500000, Ineligible, Weight 0"},
         {"Hard · Weight 1.23457e+06", "Discrete Value Pill Hard, Eligible, Weight 1.23457e+06"},
         {"Max · Weight 0.333333", "Discrete Value Pill Max, Eligible, Weight 0.333333"}});

    // In a hidden row Disabled takes the place of the weight, but the current and eligibility
    // parts remain.
    Scene hidden = kTextScene;
    hidden.hidden = true;
    expectTexts(
        textsOf(hidden),
        {{"Soft · Current · Disabled", "Discrete Value Pill Soft, Current, Eligible, Disabled"},
         {"0.500000 · Ineligible · Disabled", "Discrete Value Pill 0.500000, Ineligible, Disabled"},
         {"Hard · Disabled", "Discrete Value Pill Hard, Eligible, Disabled"},
         {"Max · Disabled", "Discrete Value Pill Max, Eligible, Disabled"}});

    // Moves the live value onto pill-2, whose weight is 0, so the current marker becomes Detached
    // Current.
    Scene detached = kTextScene;
    detached.live = 0.5;
    EXPECT_EQ(textsOf(detached)[1].toolTip, "0.500000 · Detached Current · Weight 0 · Ineligible");
    EXPECT_EQ(textsOf(detached)[1].accessibilityLabel,
              "Discrete Value Pill 0.500000, Detached Current, Ineligible, Weight 0");

    // The live value still sits on pill-1, so the pill stays current and just the wording changes.
    Scene automated = kTextScene;
    automated.automated = true;
    EXPECT_EQ(textsOf(automated)[0].toolTip, "Soft · Automated Current · Weight 1.5");
    EXPECT_EQ(textsOf(automated)[0].accessibilityLabel,
              "Discrete Value Pill Soft, Automated Current, Eligible, Weight 1.5");
}

// Decimal commas for every number a stream would format, in the C++ global locale.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds the byte value 3, not the digit: groups of three, so the integer 1234567
    // would be streamed as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

// The reference texts must be taken before either locale changes. The new std::locale owns the
// facet and deletes it. Being built from a facet, it has no name, so making it global leaves the C
// library's locale alone, which is why that one is switched separately.
TEST(DiscreteTargetRowSnapshot, NumberTextsIgnoreTheProcessLocale) {
    const std::vector<PillTexts> plain = textsOf(kTextScene);
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    // Copied into a string because later setlocale calls may overwrite the buffer behind the
    // returned pointer.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // The C library's locale too, where the machine has one with decimal commas.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
        // A null result means the name is not installed and nothing changed. If none is found, the
        // C++ locale is still put to the test.
        if (std::setlocale(LC_ALL, name)) {
            break;
        }
    }
    const std::vector<PillTexts> localized = textsOf(kTextScene);
    // Both locales are restored before the comparison, so a failing check cannot leave them
    // changed for later tests.
    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previous);
    expectTexts(localized, plain);
}

TEST(DiscreteTargetRowSnapshot, TellsApartPillLabelsButNotAPillAndItsCurrentValue) {
    const Scene scene{{{"pill-1", labelled(0.25, "Room", 1), 1.0, false},
                       {"pill-2", labelled(0.5, "Room", 2), 1.0, false}},
                      0.25};
    FakeHostAdapter host;
    FakeControl& mode = host.addFxParameter("T", "F", 1, "Mode", "Comp");
    // The pill values 0.25 and 0.5 are at indexes 1 and 2 here, the numbers that show up in the
    // labels. The label function answers Room for every value, which forces the collision.
    mode.steps = {0.0, 0.25, 0.5};
    mode.label = [](double) { return std::string("Room"); };
    mode.value = 0.25;
    const std::optional<TargetRowSnapshot> row =
        makeTargetRowSnapshot(discreteTarget(mode, scene.pills, 0.25), host);
    ASSERT_TRUE(row && row->discrete);
    EXPECT_EQ(row->discrete->pills[0].value.label, "Room (step 1)");
    EXPECT_EQ(row->discrete->pills[1].value.label, "Room (step 2)");
    // The current value matches pill-1 but collides with pill-2.
    EXPECT_EQ(row->discrete->currentValue.label, "Room (step 1)");
    EXPECT_EQ(row->searchSetup.discrete->pills[0].value.label, "Room (step 1)");
    // The row's own label keeps the plain text, without the step suffix that the discrete part
    // adds.
    EXPECT_EQ(row->currentValueLabel, "Room");
}

} // namespace
} // namespace tonvik
