/*
 * Runs the preflight of a preset load and checks its verdict, its faults and the snapshots that
 * the commit later works from. A table of cases changes a fresh scene, calls the preflight once
 * and compares the faults exactly, text and order included; each case must also leave the host
 * unwritten. Two further tests look at ready results: a full load records both processor states
 * and the Wet value, while a subset load resolves the members against the destination straight
 * away. The remaining tests cover a detached centre and the wording of messages.
 */
#include "presets/FxPresetLoadPreflight.h"
#include "tests/presets/PresetLoadScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tonvik {
namespace {

using fixture::LoadScene;
using Faults = fixture::FaultPairs;
using fixture::faultPairs;
using Status = FxPresetLoadPreflightStatus;
using Scope = FxPresetLoadScope;

// Also expected when the destination's track is gone, since there is then no identity left to
// compare with the preset's.
const std::string kMismatch = "destination FX Plug-in Identity does not exactly match the preset";
// The text points to the compatible-targets load because the same preset passes in that scope.
const std::string kStateless =
    "This state-less preset must be resaved before Full FX Target Preset Load; use Load "
    "Compatible Targets to load targets only. No changes were made.";
// Covers three cases: no state at all, a kind outside the known ones, and a payload that is not
// canonical.
const std::string kNotExposed =
    "Destination FX processor state is not exposed in a supported format. No changes were made.";
const std::string kFormat = "Destination FX processor state format does not match the preset; "
                            "use Load Compatible Targets. No changes were made.";
const std::string kWetUnavailable =
    "Preset not loaded — Wet is unavailable on Channel EQ. No changes were made.";

struct PreflightCase {
    std::string label;
    Scope scope = Scope::Full;
    std::function<void(LoadScene&)> edit;
    Status status = Status::ready;
    // Pairs of subject and message. An empty subject marks a fault of the load as a whole; a
    // member's fault carries its key, such as 3:Gain or :wet.
    Faults faults;
    // This flag and the next go straight into the preflight call and default to false, so a row
    // names them only to test a busy session.
    bool runOrPreview = false;
    bool recovery = false;
};

// A version 6 preset has no processor state, so both fields change together. The result is refused
// for a full load and ready for a subset, which needs no state.
void toVersion6(LoadScene& s) {
    s.preset.schemaVersion = 6;
    s.preset.processorState.reset();
}

void destinationState(LoadScene& s, FxProcessorStateKind kind, std::string payload) {
    s.destinationFx().state = FxProcessorState{kind, std::move(payload)};
}

const std::vector<PreflightCase>& preflightCases() {
    // Blocked answers a busy session with nothing wrong in the scene; refused answers a preset or
    // destination that cannot be used as it stands.
    static const std::vector<PreflightCase> cases = {
        {"RecoveryAndRunActiveReportOnlyTheRecovery",
         Scope::Full,
         [](LoadScene&) {},
         Status::blocked,
         {{"", "FX Target Preset Load Recovery is active"}},
         true,
         true},
        {"RunOrPreviewActive",
         Scope::CompatibleSubset,
         [](LoadScene&) {},
         Status::blocked,
         {{"", "a Blind Run or Candidate Preview is active"}},
         true,
         false},
        {"InvalidPreset",
         Scope::Full,
         [](LoadScene& s) { s.preset.name.clear(); },
         Status::refused,
         {{"", "preset name is empty"}}},
        {"DestinationWithoutFxGuid",
         Scope::Full,
         [](LoadScene& s) { s.destination.fxGuid.clear(); },
         Status::refused,
         {{"", "destination is not an eligible ordinary Track or Master Track FX"}}},
        {"IdentifierCaseDiffersFull",
         Scope::Full,
         [](LoadScene& s) { s.preset.plugin.fxIdent = "VST3: channel EQ (Maker)"; },
         Status::refused,
         {{"", kMismatch}}},
        {"IdentifierCaseDiffersSubset",
         Scope::CompatibleSubset,
         [](LoadScene& s) { s.preset.plugin.fxIdent = "VST3: channel EQ (Maker)"; },
         Status::refused,
         {{"", kMismatch}}},
        {"DestinationGone",
         Scope::Full,
         [](LoadScene& s) { s.host.removeTrack("T2"); },
         Status::refused,
         {{"", kMismatch}}},
        {"Version6Full", Scope::Full, toVersion6, Status::refused, {{"", kStateless}}},
        {"Version6Subset", Scope::CompatibleSubset, toVersion6, Status::ready, {}},
        {"VstChunkTakesVstChunkProgram",
         Scope::Full,
         [](LoadScene& s) {
             // The two VST kinds are interchangeable for this check, whereas CLAP against VST is
             // refused in both directions below.
             s.preset.processorState->kind = FxProcessorStateKind::VstChunkProgram;
         },
         Status::ready,
         {}},
        {"ClapAgainstVstChunk",
         Scope::Full,
         [](LoadScene& s) { destinationState(s, FxProcessorStateKind::ClapChunk, "QUJD"); },
         Status::refused,
         {{"", kFormat}}},
        {"VstChunkAgainstClap",
         Scope::Full,
         [](LoadScene& s) { s.preset.processorState->kind = FxProcessorStateKind::ClapChunk; },
         Status::refused,
         {{"", kFormat}}},
        {"DestinationStateNotCanonical",
         Scope::Full,
         [](LoadScene& s) { destinationState(s, FxProcessorStateKind::VstChunk, "U1RBVEV="); },
         Status::refused,
         {{"", kNotExposed}}},
        {"DestinationStateOfUnknownKind",
         Scope::Full,
         [](LoadScene& s) { destinationState(s, static_cast<FxProcessorStateKind>(3), "QUJD"); },
         Status::refused,
         {{"", kNotExposed}}},
        {"DestinationStateMissing",
         Scope::Full,
         [](LoadScene& s) { s.destinationFx().state.reset(); },
         Status::refused,
         {{"", kNotExposed}}},
        {"WetUnavailableFull",
         Scope::Full,
         [](LoadScene& s) { s.wet().value.reset(); },
         Status::refused,
         {{"", kWetUnavailable}}},
        {"WetUnavailableSubset",
         Scope::CompatibleSubset,
         [](LoadScene& s) { s.wet().value.reset(); },
         Status::refused,
         {{":wet", kWetUnavailable}}},
        // One bad member does not stop the others.
        {"EveryBadMemberOfASubset",
         Scope::CompatibleSubset,
         [](LoadScene& s) {
             // The faults come from two different steps, the identity lookup for index 3 and the
             // value read for index 5, and are expected in member order.
             s.destinationFx().parameterIdents[3] = "ghost";
             s.mode().value.reset();
         },
         Status::refused,
         {{"3:Gain", "parameter identity did not resolve exactly"},
          {"5:Mode", "destination current value could not be read"}}},
        // A plug-in that renames a parameter while it is read: two members land on one target.
        {"TwoMembersOnOneTarget",
         Scope::CompatibleSubset,
         [](LoadScene& s) {
             FxTargetPresetMember renamed = s.preset.members[0];
             renamed.parameterIdent = "3:Gain2";
             s.preset.members = {s.preset.members[0], renamed};
             // The first member is matched as 3:Gain; after that one read the host calls the
             // parameter Gain2, so the second member matches as well. Both now point at index 3,
             // and the later one gets the fault.
             s.host.afterNamedCall("fxParameterIdent", 1,
                                   [&s] { s.gain().capture.controlName = "Gain2"; });
         },
         Status::refused,
         {{"3:Gain2", "member identity duplicates another resolved destination target"}}},
        {"SetupTheDestinationCannotTake",
         Scope::CompatibleSubset,
         [](LoadScene& s) { s.gain().capabilities.continuousCapable = false; },
         Status::refused,
         {{"3:Gain", "target is not continuous-capable"}}},
    };
    return cases;
}

void PrintTo(const PreflightCase& c, std::ostream* out) {
    *out << c.label;
}

class FxPresetLoadPreflightCase : public ::testing::TestWithParam<PreflightCase> {};

TEST_P(FxPresetLoadPreflightCase, AnswersAsTheHostStandsAndOnlyReads) {
    const PreflightCase& c = GetParam();
    LoadScene scene;
    c.edit(scene);
    // Called directly because the scene's own helper is given only the scope, and these cases also
    // set the busy flags.
    const FxPresetLoadPreflightResult result =
        preflightFxTargetPresetLoad(scene.host, scene.preset, scene.destination, scene.targets,
                                    c.runOrPreview, c.recovery, false, c.scope);
    EXPECT_EQ(result.status, c.status);
    // Comparing the full list shows, for instance, that an active recovery hides the fault for the
    // active run.
    EXPECT_EQ(faultPairs(result.faults), c.faults);
    EXPECT_EQ(result.scope, c.scope);
    EXPECT_EQ(result.destination, scene.destination);
    fixture::expectOnlyReads(scene.host);
}

INSTANTIATE_TEST_SUITE_P(Cases, FxPresetLoadPreflightCase, ::testing::ValuesIn(preflightCases()),
                         [](const ::testing::TestParamInfo<PreflightCase>& info) {
                             return info.param.label;
                         });

// A full load resolves nothing yet: the state it applies may move every parameter. Only the
// Wet value, which no processor state covers, is recorded for the rollback.
TEST(FxPresetLoadPreflight, AFullPreflightRecordsTheStatesAndOnlyTheWetValue) {
    LoadScene scene;
    const FxPresetLoadPreflightResult result = scene.preflight(Scope::Full);
    ASSERT_EQ(result.status, Status::ready);
    EXPECT_TRUE(result.resolvedMembers.empty());
    EXPECT_EQ(result.destinationIdentity.displayName, "Channel EQ");
    ASSERT_EQ(result.priorLiveValues.size(), 1u);
    EXPECT_EQ(result.priorLiveValues[0].first, fixture::wetOf("T2", "F2"));
    EXPECT_EQ(result.priorLiveValues[0].second, 0.9);
    // One state is what a rollback returns to, the other is what the load will apply; they must
    // not be swapped.
    ASSERT_TRUE(result.priorProcessorState && result.presetProcessorState);
    EXPECT_EQ(result.priorProcessorState->base64, "U1RBVEU=");
    EXPECT_EQ(result.presetProcessorState->base64, fixture::kPresetPayload);
    // The members travel along unresolved, so that the commit can resolve them once the state is
    // in.
    EXPECT_EQ(result.members, scene.preset.members);
}

TEST(FxPresetLoadPreflight, ASubsetResolvesEveryMemberOnTheDestination) {
    LoadScene scene;
    // A project row of the destination's Mode lends its track name and policy.
    CapturedTarget mode = scene.mode().capture;
    mode.trackName = "Rhythm";
    mode.automationPolicy = AutomationTargetPolicy::writeListenWindow;
    // Only Mode has a project row. Gain and Wet have none, so they fall back to the host's track
    // name, Guitar, and Gain to excludeAutomated.
    scene.targets.targets = {mode};
    scene.gain().automated = true;
    // Pills: a third one at the current value's coordinate, after the second.
    scene.preset.members[1].search.discrete->pills.push_back({0.8, 0.5, "Hard too"});

    const FxPresetLoadPreflightResult result = scene.preflight(Scope::CompatibleSubset);
    ASSERT_EQ(result.status, Status::ready) << faultSummary(result.faults);
    ASSERT_EQ(result.resolvedMembers.size(), 3u);
    const FxPresetResolvedMember& gain = result.resolvedMembers[0];
    const FxPresetResolvedMember& modeMember = result.resolvedMembers[1];
    const FxPresetResolvedMember& wet = result.resolvedMembers[2];

    EXPECT_EQ(gain.target, fixture::parameterOf("T2", "F2", 3));
    EXPECT_EQ(wet.target, fixture::wetOf("T2", "F2"));
    EXPECT_EQ((std::vector<std::string>{gain.trackName, modeMember.trackName, wet.trackName}),
              (std::vector<std::string>{"Guitar", "Rhythm", "Guitar"}));
    EXPECT_EQ(gain.fullName, "Channel EQ / Gain");
    EXPECT_EQ(wet.controlName, "Wet");
    EXPECT_TRUE(gain.hasAutomation);
    EXPECT_EQ(gain.automationPolicy, AutomationTargetPolicy::excludeAutomated);
    EXPECT_EQ(modeMember.automationPolicy, AutomationTargetPolicy::writeListenWindow);

    ASSERT_TRUE(gain.setup.continuous);
    EXPECT_EQ(gain.setup.continuous->minimum.normalizedCoordinate, 0.25);
    EXPECT_EQ(gain.setup.continuous->center.normalizedCoordinate, 0.5);

    // Ids: the member's own prefix, "-ordinary" and the pill's position; the first pill at
    // the current value's coordinate is the current one, with the host's label.
    const std::string& prefix = modeMember.pillIdPrefix;
    // rfind with position 0 only matches at the start, so this asks whether the prefix begins with
    // that text.
    EXPECT_EQ(prefix.rfind("preset-pill-", 0), 0u);
    // Prefixes differ between members, which keeps pill ids apart although each member counts from
    // 1.
    EXPECT_NE(prefix, wet.pillIdPrefix);
    const DiscreteSearchSetup& pills = *modeMember.setup.discrete;
    ASSERT_EQ(pills.pills.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(pills.pills[n].id, prefix + "-ordinary-" + std::to_string(n + 1));
    }
    EXPECT_EQ(pills.pills[1].weight, 2.0);
    ASSERT_NE(currentDiscretePill(pills), nullptr);
    EXPECT_EQ(currentDiscretePill(pills)->id, prefix + "-ordinary-2");
    EXPECT_EQ(pills.current.normalizedCoordinate, 0.8);

    // Each member's value before the load, in member order.
    ASSERT_EQ(result.priorLiveValues.size(), 3u);
    // 0.3 is what Mode holds in the host now, while its setup already asks for 0.8; the rollback
    // needs the former.
    EXPECT_EQ(result.priorLiveValues[1], (FxPresetLiveValue{modeMember.target, 0.3}));
    fixture::expectOnlyReads(scene.host);
}

// A centre the preset stored outside its range is only an indicator: it may stay outside.
TEST(FxPresetLoadPreflight, ADetachedCentreMayResolveOutsideItsRange) {
    LoadScene scene;
    // The range ends at 0.75, so 0.9 lies outside it, and the value is kept rather than pulled
    // back to the edge.
    scene.preset.members[0].search.continuous->center = 0.9;
    const FxPresetLoadPreflightResult result = scene.preflight(Scope::CompatibleSubset);
    ASSERT_EQ(result.status, Status::ready) << faultSummary(result.faults);
    EXPECT_EQ(result.resolvedMembers[0].setup.continuous->center.normalizedCoordinate, 0.9);
}

TEST(FxPresetLoadPreflight, FaultSummaryJoinsSubjectsAndMessages) {
    // A subject is followed by a colon, an empty one adds nothing, and faults are joined by
    // semicolons.
    EXPECT_EQ(faultSummary({{"a", "x"}, {"", "y"}}), "a: x; y");
    // An empty list still yields a sentence, so a caller has something to show.
    EXPECT_EQ(faultSummary({}), "preset member resolution failed");
    EXPECT_EQ(faultSummary({{":wet", "gone"}}), ":wet: gone");
}

TEST(FxPresetLoadPreflight, WetMessageNamesTheFxByItsIdentifierWhenItHasNoName) {
    // The first field is the identifier; with the name empty it stands in, so the message does not
    // end up with a gap.
    EXPECT_EQ(wetUnavailableMessage({"VST: X", "", "", ""}),
              "Preset not loaded — Wet is unavailable on VST: X. No changes were made.");
}

} // namespace
} // namespace tonvik
