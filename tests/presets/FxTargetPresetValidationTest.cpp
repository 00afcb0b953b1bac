/*
 * Checks which message validatePortableFxTargetPreset returns for a preset with one deliberate
 * fault, or with several at once. A table pairs a small edit with the exact text expected, where
 * empty text means the preset is accepted. For each row a helper builds a fresh sample, applies
 * the edit and compares the result, so rows share no state and can be reordered or removed freely.
 * The edits reach into the sample by position through a few accessors, so they depend on its
 * shape. Rows that break two rules at once pin down which check runs first.
 */
#include "presets/FxTargetPreset.h"
#include "tests/presets/PresetFixtures.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace tonvik {
namespace {

using fixture::kInf;
using fixture::kNaN;
using fixture::samplePreset;

// The reference points into the members vector, so a push_back may invalidate it. The edits
// therefore call the accessor again for each access instead of keeping the result.
FxTargetPresetMember& gain(FxTargetPreset& p) {
    return p.members[0];
}
FxTargetPresetMember& wet(FxTargetPreset& p) {
    return p.members[1];
}
// Dereferences the optional without a check, so the sample's first member must carry a discrete
// setup and the edit must not have reset it beforehand. It works whichever search mode is active.
PortableDiscreteSearchSetup& gainPills(FxTargetPreset& p) {
    return *gain(p).search.discrete;
}

// One row of the table. The views refer to string literals, which outlive the row, and the generic
// lambdas are instantiated for FxTargetPreset& when they are stored in the std::function.
struct ValidationCase {
    std::string_view what;
    std::function<void(FxTargetPreset&)> edit;
    std::string_view message; // empty: still valid
};

// Compares the whole message, so rewording one in the validator means changing its rows here too.
// A mismatch prints the row's description and lets the remaining rows run.
void expectValidation(const ValidationCase& c) {
    FxTargetPreset preset = samplePreset();
    c.edit(preset);
    EXPECT_EQ(validatePortableFxTargetPreset(preset), c.message) << c.what;
}

// The table's edits all start from the first of these presets. If that one is rejected here,
// failures in the table say little about the rule they name.
TEST(FxTargetPresetValidation, SampleAndItsLegacyFormAreValid) {
    EXPECT_EQ(validatePortableFxTargetPreset(samplePreset()), "");
    EXPECT_EQ(validatePortableFxTargetPreset(fixture::legacySamplePreset()), "");
}

// The rules in the order they are checked; each case breaks one rule, or shows where a rule
// ends.
TEST(FxTargetPresetValidation, ReportsTheFirstBrokenRule) {
    const ValidationCase cases[] = {
        {"version 7 exists only in files", [](auto& p) { p.schemaVersion = 7; },
         "unsupported schema version"},
        {"version 9", [](auto& p) { p.schemaVersion = 9; }, "unsupported schema version"},
        {"version before the name",
         [](auto& p) {
             // Both the version and the name are now broken, and the version's message must win.
             p.schemaVersion = 0;
             p.name.clear();
         },
         "unsupported schema version"},
        {"no name", [](auto& p) { p.name.clear(); }, "preset name is empty"},
        {"no identifier", [](auto& p) { p.plugin.fxIdent.clear(); },
         "FX Plug-in Identity is empty"},
        {"descriptive plug-in fields may be empty",
         [](auto& p) { p.plugin.displayName = p.plugin.vendor = p.plugin.productName = ""; }, ""},
        {"version 8 needs a state", [](auto& p) { p.processorState.reset(); },
         "FX Processor State Snapshot is missing"},
        {"unknown state kind",
         [](auto& p) { p.processorState->kind = static_cast<FxProcessorStateKind>(3); },
         "invalid FX processor state"},
        {"negative state kind",
         [](auto& p) { p.processorState->kind = static_cast<FxProcessorStateKind>(-1); },
         "invalid FX processor state"},
        {"non-canonical payload", [](auto& p) { p.processorState->base64 = "QR=="; },
         "invalid FX processor state"},
        {"empty payload", [](auto& p) { p.processorState->base64.clear(); },
         "invalid FX processor state"},
        {"CLAP state", [](auto& p) { p.processorState->kind = FxProcessorStateKind::ClapChunk; },
         ""},
        {"version 6 with a state", [](auto& p) { p.schemaVersion = 6; },
         "legacy preset cannot carry processor state"},
        {"empty band structure", [](auto& p) { p.reaEqBandTypes->clear(); },
         "ReaEQ band structure is empty"},
        {"unknown band type",
         [](auto& p) { p.reaEqBandTypes->push_back(static_cast<ReaEqBandType>(8)); },
         "ReaEQ band structure contains an invalid band type"},
        {"no band structure", [](auto& p) { p.reaEqBandTypes.reset(); }, ""},
        {"no members", [](auto& p) { p.members.clear(); }, "preset membership is empty"},
        // Member identity.
        {"two Wet members", [](auto& p) { p.members.push_back(wet(p)); },
         "member identity is invalid or duplicated"},
        {"one parameter twice", [](auto& p) { p.members.push_back(gain(p)); },
         "member identity is invalid or duplicated"},
        {"Wet member naming a parameter", [](auto& p) { wet(p).parameterIdent = "0:wet"; },
         "member identity is invalid or duplicated"},
        {"parameter member without identifier", [](auto& p) { gain(p).parameterIdent.clear(); },
         "member identity is invalid or duplicated"},
        {"a parameter named like the Wet key is still a parameter",
         [](auto& p) { gain(p).parameterIdent = "wet"; }, ""},
        {"an unknown kind takes the parameter key",
         [](auto& p) {
             // A copy, so the original gain member keeps its kind. The two then differ in kind but
             // share an identifier, and the clash shows that kind 2 is keyed by its identifier
             // just as a parameter is.
             FxTargetPresetMember other = gain(p);
             other.kind = static_cast<FxTargetPresetMemberKind>(2);
             p.members.push_back(other);
         },
         "member identity is invalid or duplicated"},
        // Active setups.
        {"discrete mode without pills",
         [](auto& p) {
             // The continuous range is still present, but it does not stand in for the setup that
             // the active mode asks for.
             gain(p).search.activeMode = TargetSearchMode::discrete;
             gain(p).search.discrete.reset();
         },
         "active discrete setup is missing"},
        {"continuous mode without range", [](auto& p) { gain(p).search.continuous.reset(); },
         "active continuous setup is missing"},
        {"discrete mode keeping a range",
         [](auto& p) { gain(p).search.activeMode = TargetSearchMode::discrete; }, ""},
        // Continuous setups, checked whether active or not.
        {"minimum above maximum",
         [](auto& p) { gain(p).search.continuous = PortableContinuousSearchSetup{0.6, 0.4, 0.5}; },
         "invalid continuous setup"},
        {"centre outside the range",
         [](auto& p) { gain(p).search.continuous = PortableContinuousSearchSetup{0.2, 0.4, 0.9}; },
         ""},
        {"an empty range",
         [](auto& p) { gain(p).search.continuous = PortableContinuousSearchSetup{0.4, 0.4, 0.4}; },
         ""},
        {"negative zero is 0",
         [](auto& p) {
             // Negative zero compares equal to 0.0, so a test for values below 0 lets it through
             // as both minimum and centre.
             gain(p).search.continuous = PortableContinuousSearchSetup{-0.0, 1.0, -0.0};
         },
         ""},
        {"minimum NaN", [](auto& p) { gain(p).search.continuous->minimum = kNaN; },
         "invalid continuous setup"},
        {"maximum above 1",
         [](auto& p) { gain(p).search.continuous->maximum = 1.0000000000000002; },
         "invalid continuous setup"},
        {"centre below 0", [](auto& p) { gain(p).search.continuous->center = -0.1; },
         "invalid continuous setup"},
        {"inactive range broken",
         [](auto& p) { wet(p).search.continuous = PortableContinuousSearchSetup{0.5, 0.5, kInf}; },
         "invalid continuous setup"},
        // Discrete setups, checked whether active or not.
        {"no pills", [](auto& p) { gainPills(p).pills.clear(); }, "discrete setup has no pills"},
        {"current value NaN", [](auto& p) { gainPills(p).currentValue = kNaN; },
         "invalid discrete current value"},
        {"current value above 1", [](auto& p) { gainPills(p).currentValue = 2.0; },
         "invalid discrete current value"},
        {"current value need not be a pill", [](auto& p) { gainPills(p).currentValue = 0.5; }, ""},
        {"pill value above 1", [](auto& p) { gainPills(p).pills[1].value = 1.5; },
         "invalid discrete pill"},
        {"pill weight infinite", [](auto& p) { gainPills(p).pills[1].weight = kInf; },
         "invalid discrete pill"},
        {"pill weight negative", [](auto& p) { gainPills(p).pills[1].weight = -1.0; },
         "invalid discrete pill"},
        {"pill weight NaN", [](auto& p) { gainPills(p).pills[1].weight = kNaN; },
         "invalid discrete pill"},
        {"a broken pill before a zero count",
         [](auto& p) {
             // Zeroing the first weight is enough to leave no positive pill, as the next row
             // shows. With a NaN value in the second pill as well, the pill's own message must
             // come first, so the values and weights are checked before the positive ones are
             // counted.
             gainPills(p).pills[0].weight = 0.0;
             gainPills(p).pills[1].value = kNaN;
         },
         "invalid discrete pill"},
        {"all weights zero", [](auto& p) { gainPills(p).pills[0].weight = 0.0; },
         "invalid positive pill count"},
        {"weight of negative zero is 0", [](auto& p) { gainPills(p).pills[1].weight = -0.0; }, ""},
        {"labels are not checked",
         [](auto& p) {
             // The explicit length 2 keeps the leading NUL, which would otherwise end the string
             // at once. The byte 0xFF cannot occur in UTF-8, so neither an empty label nor a
             // malformed one is refused.
             gainPills(p).currentFormattedLabel.clear();
             gainPills(p).pills[0].formattedLabel = std::string("\0\xFF", 2);
         },
         ""},
        {"pills may repeat a value", [](auto& p) { gainPills(p).pills[1].value = 0.1; }, ""},
        // Order between and within members.
        {"the first failing member decides",
         [](auto& p) {
             // The fault in member 0 is reported ahead of the duplicate Wet member at the end. A
             // validator that checked all identities in a first pass and the setups in a second
             // would give the duplicate message instead.
             gain(p).search.continuous->minimum = kNaN;
             p.members.push_back(wet(p));
         },
         "invalid continuous setup"},
        {"identity before setups",
         [](auto& p) {
             // Within one member the identity is checked first. Removing the pills adds a second
             // fault only while the sample's Wet member searches in discrete mode, so a change to
             // that fixture could leave this row passing without testing the order.
             wet(p).parameterIdent = "x";
             wet(p).search.discrete.reset();
         },
         "member identity is invalid or duplicated"},
        {"range before pills",
         [](auto& p) {
             // Both setups of the same member are broken: the centre lies above 1 and the pill
             // list is empty. The continuous message must win, although the discrete setup is
             // checked too.
             gain(p).search.continuous->center = 2.0;
             gainPills(p).pills.clear();
         },
         "invalid continuous setup"},
    };
    for (const ValidationCase& c : cases) {
        expectValidation(c);
    }
}

} // namespace
} // namespace tonvik
