/*
 * Runs preflightFxTargetPresetSave against a fake host and compares its answer with either a
 * complete expected preset or an exact list of faults. The tests start from a PreflightScene,
 * which holds the host, the target list, the source instance and the preset name; a test edits
 * some of these and then calls run(), which reads them as they stand at that moment. Refusals are
 * table-driven: a case pairs one edit with the faults it must cause, and one parameterized test
 * plays the table. A save preflight must leave the host untouched, so both the successful build
 * and the refusals end by checking that nothing but reads took place.
 */
#include "presets/FxPresetSavePreflight.h"
#include "tests/presets/PresetChecks.h"
#include "tests/presets/PresetFixtures.h"
#include "tests/support/FakeHostAdapter.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

using fixture::at;

// Serves both as the identity of the fake instance and as the expected identity in the preset, so
// the comparison fails if the preflight drops or alters a field.
const FxPluginIdentity kPlugin{"VST3: Channel EQ (Maker)", "Channel EQ", "Maker",
                               "Channel EQ Suite"};

// One EQ on the track "Vocals" with three targets: Gain (continuous, renamed by the user),
// Mode (continuous, no name of its own) and Wet (discrete, no name of its own).
struct PreflightScene {
    fake::FakeHostAdapter host;
    AdjustTargetList targets;
    FxInstanceReference source;
    std::string name = "Bright vocal";

    // The host values differ on purpose from the centres stored in the setups: Gain 0.6 against
    // 0.5, Mode 0.2 against 0.1, Wet 1.0 against 0.5. With equal values a test could not tell
    // whether the preset took its centre from the host or from the stored setup.
    PreflightScene() {
        host.addTrack("T1", "Vocals");
        host.addFxParameter("T1", "F1", 3, "Gain", "Channel EQ").value = 0.6;
        host.addFxParameter("T1", "F1", 5, "Mode", "Channel EQ").value = 0.2;
        host.addFxWet("T1", "F1", "Channel EQ").value = 1.0;
        source = host.addFxInstance("T1", "F1", kPlugin).reference;

        // This is a copy of the host's capture, so later edits to the target list do not reach the
        // fake control. The last identity argument must match the parameter index registered
        // above, here 3.
        CapturedTarget gain =
            host.control(fixture::fxIdentity(TargetKind::fxParameter, "T1", "F1", 0, 3)).capture;
        gain.controlName = "Band gain";
        gain.searchSetup =
            TargetSearchSetup{TargetSearchMode::continuous,
                              ContinuousSearchSetup{at(0.25), at(0.75), at(0.5)}, std::nullopt};
        CapturedTarget mode =
            host.control(fixture::fxIdentity(TargetKind::fxParameter, "T1", "F1", 0, 5)).capture;
        // An empty name makes the preflight fall back on the host's parameter name, which the
        // expected preset shows as "Mode".
        mode.controlName.clear();
        mode.searchSetup =
            TargetSearchSetup{TargetSearchMode::continuous,
                              ContinuousSearchSetup{at(0.0), at(0.5), at(0.1)}, std::nullopt};
        CapturedTarget wet =
            host.control(fixture::fxIdentity(TargetKind::fxWet, "T1", "F1", -1, -1)).capture;
        wet.controlName.clear();
        DiscreteSearchSetup pills;
        pills.pills = {{"pill-1", at(0.5), 1.0, false}, {"pill-2", at(1.0), 2.0, false}};
        // Current starts on the first pill while the host reads 1.0, the coordinate of the second,
        // so a refresh has something to change.
        pills.current = at(0.5);
        wet.searchSetup = TargetSearchSetup{TargetSearchMode::discrete, std::nullopt, pills};
        targets.targets = {gain, mode, wet};
    }
    // Both accessors go by position and return references into the list: Gain must stay at 0 and
    // Wet at 2, and a case that replaces the list has to finish copying from them first.
    CapturedTarget& gain() { return targets.targets[0]; }
    CapturedTarget& wet() { return targets.targets[2]; }
    fake::FakeFxInstance& fx() { return host.fxInstance("F1"); }

    FxPresetSavePreflightResult run() {
        return preflightFxTargetPresetSave(host, source, targets, name);
    }
};

using Faults = fixture::FaultPairs;
using fixture::expectOnlyReads;

// Reduces the faults to pairs so that a single comparison covers their number, order and text.
Faults faultsOf(const FxPresetSavePreflightResult& result) {
    return fixture::faultPairs(result.faults);
}

// The saved centre is where the control stands now; a member without a name of its own takes
// the host's parameter name, or "Wet"; the discrete current value follows the host too.
TEST(FxPresetSavePreflight, BuildsThePortablePresetFromTheHostsCurrentState) {
    PreflightScene scene;
    const FxPresetSavePreflightResult result = scene.run();
    ASSERT_TRUE(result.faults.empty()) << result.faults.front().message;
    ASSERT_TRUE(result.preset.has_value());

    FxTargetPreset expected;
    expected.schemaVersion = 8;
    expected.name = "Bright vocal";
    expected.plugin = kPlugin;
    expected.processorState = FxProcessorState{FxProcessorStateKind::VstChunk, "U1RBVEU="};
    FxTargetPresetMember gain{"3:Gain", "Band gain", {}, FxTargetPresetMemberKind::Parameter};
    // The range 0.25 to 0.75 is carried over from the setup, while its centre 0.5 gives way to the
    // host's 0.6.
    gain.search.continuous = PortableContinuousSearchSetup{0.25, 0.75, 0.6};
    FxTargetPresetMember mode{"5:Mode", "Mode", {}, FxTargetPresetMemberKind::Parameter};
    mode.search.continuous = PortableContinuousSearchSetup{0.0, 0.5, 0.2};
    // The Wet member has no parameter identifier; its kind tells it apart.
    FxTargetPresetMember wet{"", "Wet", {}, FxTargetPresetMemberKind::Wet};
    wet.search.activeMode = TargetSearchMode::discrete;
    // Current moves from the stored 0.5 to the host's 1.0, and both pills keep their coordinates.
    wet.search.discrete = PortableDiscreteSearchSetup{{{0.5, 1.0, "v"}, {1.0, 2.0, "v"}}, 1.0, "1"};
    expected.members = {gain, mode, wet};
    fixture::expectSamePreset(*result.preset, expected);
    expectOnlyReads(scene.host);
}

// The three targets on T1 stay in the list but belong to another instance, so the source M1 yields
// one member, Drive, with the host's 0.4 as centre instead of the setup's 0.5.
TEST(FxPresetSavePreflight, SavesAMasterFxInstanceLikeAnyOther) {
    PreflightScene scene;
    scene.host.addFxParameter("MASTER", "M1", 0, "Drive", "Saturator").value = 0.4;
    scene.source = scene.host.addMasterFxInstance("M1", kPlugin).reference;
    CapturedTarget drive =
        scene.host.control(fixture::fxIdentity(TargetKind::fxParameter, "MASTER", "M1", 0, 0))
            .capture;
    drive.searchSetup =
        TargetSearchSetup{TargetSearchMode::continuous,
                          ContinuousSearchSetup{at(0.0), at(1.0), at(0.5)}, std::nullopt};
    scene.targets.targets.push_back(drive);

    const FxPresetSavePreflightResult result = scene.run();
    ASSERT_TRUE(result.preset.has_value());
    ASSERT_EQ(result.preset->members.size(), 1u);
    EXPECT_EQ(result.preset->members[0].parameterIdent, "0:Drive");
    EXPECT_EQ(result.preset->members[0].search.continuous->center, 0.4);
}

struct PreflightRefusal {
    std::string label;
    // Applied to a fresh scene before the preflight runs, so cases cannot affect each other.
    std::function<void(PreflightScene&)> edit;
    // The complete list expected, in order. The first half of a pair is the parameter identifier,
    // left empty when the fault has none to name.
    Faults faults;
};

const std::string kSourceRefused =
    "source must be one ordinary Track or Master Track FX instance with a stable FX GUID";
const std::string kStale = "source instance is stale or unsupported";
const std::string kNoState =
    "FX processor state is not exposed in a supported format; the preset was not saved";
const std::string kRoundTrip = "parameter identity did not round-trip to the source parameter";
const std::string kUnreadable = "source current value could not be read";
const std::string kEmpty = "preset membership is empty";

// The table is built on the first call and then reused; it copies the message constants above, so
// they have to be initialized before that call.
const std::vector<PreflightRefusal>& preflightRefusals() {
    static const std::vector<PreflightRefusal> cases = {
        {"EmptyFxGuid", [](PreflightScene& s) { s.source.fxGuid.clear(); }, {{"", kSourceRefused}}},
        {"EmptyTrackGuid",
         [](PreflightScene& s) { s.source.trackGuid.clear(); },
         {{"", kSourceRefused}}},
        {"UnknownLocation",
         [](PreflightScene& s) { s.source.location = static_cast<FxInstanceLocation>(2); },
         {{"", kSourceRefused}}},
        {"PluginUnreadable", [](PreflightScene& s) { s.fx().plugin.reset(); }, {{"", kStale}}},
        {"InstanceGone", [](PreflightScene& s) { s.host.removeTrack("T1"); }, {{"", kStale}}},
        {"NoState", [](PreflightScene& s) { s.fx().state.reset(); }, {{"", kNoState}}},
        {"StateOfUnknownKind",
         [](PreflightScene& s) { s.fx().state->kind = static_cast<FxProcessorStateKind>(3); },
         {{"", kNoState}}},
        {"StateNotCanonicalBase64",
         [](PreflightScene& s) { s.fx().state->base64 = "U1RBVEV="; },
         {{"", kNoState}}},
        // The other members were still built: the membership and the preset are otherwise fine.
        {"SetupLessTargetBesideValidOnes",
         [](PreflightScene& s) { s.gain().searchSetup.reset(); },
         {{"", "source membership contains a setup-less target"}}},
        {"IdentifierNamingNoParameter",
         [](PreflightScene& s) { s.fx().parameterIdents[3] = "ghost"; },
         {{"", kRoundTrip}}},
        {"IdentifierNamingAnotherParameter",
         [](PreflightScene& s) { s.fx().parameterIdents[3] = "5:Mode"; },
         {{"5:Mode", kRoundTrip}}},
        {"NoIdentifier",
         [](PreflightScene& s) { s.fx().parameterIdents[3] = ""; },
         {{"", kRoundTrip}}},
        {"ParameterValueUnreadable",
         [](PreflightScene& s) { s.host.control(s.gain().identity).value.reset(); },
         {{"3:Gain", kUnreadable}}},
        {"WetValueUnreadable",
         [](PreflightScene& s) { s.host.control(s.wet().identity).value.reset(); },
         {{"", kUnreadable}}},
        {"DiscreteSetupMissing",
         [](PreflightScene& s) { s.wet().searchSetup->discrete.reset(); },
         {{"", "source Current pill could not be refreshed"}}},
        {"ContinuousSetupMissing",
         [](PreflightScene& s) { s.gain().searchSetup->continuous.reset(); },
         {{"3:Gain", "active continuous setup is missing"}}},
        {"EveryBadMemberInListOrder",
         [](PreflightScene& s) {
             // Gain and Wet fail for different reasons. Both faults must appear, Gain first as in
             // the target list, which shows that the preflight goes on after a bad member.
             s.gain().searchSetup.reset();
             s.host.control(s.wet().identity).value.reset();
         },
         {{"", "source membership contains a setup-less target"}, {"", kUnreadable}}},
        {"NoTargets",
         [](PreflightScene& s) { s.targets.targets.clear(); },
         {{"", kEmpty}, {"", kEmpty}}},
        // Only the instance's own ordinary chain counts: input and monitoring chains, other FX,
        // the same FX GUID on another track and mixer controls are no members.
        {"OnlyTheInstancesOwnChainCounts",
         [](PreflightScene& s) {
             // The rows below are copies of Gain that differ from it in a single respect, so a row
             // wrongly accepted points at the comparison that failed.
             std::vector<CapturedTarget> others;
             for (const std::int32_t chain : {kInputFxChain, kMonitoringFxChain}) {
                 CapturedTarget moved = s.gain();
                 moved.identity.fxParameter->chainLocation = chain;
                 others.push_back(moved);
             }
             CapturedTarget otherFx = s.gain();
             otherFx.identity.fxParameter->fxGuid = "F2";
             CapturedTarget otherTrack = s.gain();
             otherTrack.identity.fxParameter->trackGuid = "T2";
             CapturedTarget volume = s.gain();
             // The copy keeps its FX parameter fields, which still name the source instance; the
             // kind alone has to rule it out.
             volume.identity.kind = TargetKind::trackVolume;
             others.insert(others.end(), {otherFx, otherTrack, volume});
             // Replacing the list also drops Mode and Wet, leaving five foreign rows and no
             // member, hence the same faults as with no targets at all.
             s.targets.targets = others;
         },
         {{"", kEmpty}, {"", kEmpty}}},
        {"EmptyName", [](PreflightScene& s) { s.name.clear(); }, {{"", "preset name is empty"}}},
    };
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PreflightRefusal; without it a failure would print the raw bytes of the case.
void PrintTo(const PreflightRefusal& refusal, std::ostream* out) {
    *out << refusal.label;
}

class FxPresetSavePreflightRefusal : public ::testing::TestWithParam<PreflightRefusal> {};

TEST_P(FxPresetSavePreflightRefusal, ReportsEveryFaultAndBuildsNoPreset) {
    PreflightScene scene;
    GetParam().edit(scene);
    const FxPresetSavePreflightResult result = scene.run();
    EXPECT_EQ(faultsOf(result), GetParam().faults);
    EXPECT_FALSE(result.preset.has_value());
    expectOnlyReads(scene.host);
}

INSTANTIATE_TEST_SUITE_P(EveryFault, FxPresetSavePreflightRefusal,
                         ::testing::ValuesIn(preflightRefusals()),
                         [](const ::testing::TestParamInfo<PreflightRefusal>& info) {
                             // The label becomes part of the test name, so labels must be unique
                             // and use only letters and digits.
                             return info.param.label;
                         });

// An unusable source is refused before the host is asked anything.
TEST(FxPresetSavePreflight, RefusesAnUnusableSourceBeforeAnyHostCall) {
    PreflightScene scene;
    scene.source.fxGuid.clear();
    // The result does not matter here. Building the scene leaves the call record empty, so any
    // entry found afterwards would come from the preflight.
    scene.run();
    EXPECT_TRUE(scene.host.calls.empty());
}

} // namespace
} // namespace tonvik
