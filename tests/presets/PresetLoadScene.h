#pragma once

// Two instances of one EQ plug-in on two tracks of a fake project, each with Gain, Mode and
// Wet, and a preset of that plug-in with a member for each: the ground of the load tests.

#include "model/AdjustTargetText.h"
#include "presets/FxPresetLoadCommit.h"
#include "presets/FxPresetLoadPreflight.h"
#include "presets/FxTargetPreset.h"
#include "tests/presets/PresetChecks.h"
#include "tests/support/FakeHostAdapter.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tonvik::fixture {

using fake::FakeFxInstance;
using fake::FakeProject;

inline const FxPluginIdentity kEqPlugin{"VST3: Channel EQ (Maker)", "Channel EQ", "Maker",
                                        "Channel EQ Suite"};
// What the preset's processor state sets on the instance it is applied to.
inline constexpr const char* kPresetPayload = "UFJFU0VU";
// The state every fake FX instance starts with.
inline constexpr const char* kPriorPayload = "U1RBVEU=";

inline TargetIdentity parameterOf(const std::string& track, const std::string& fx,
                                  std::int32_t index) {
    return fxIdentity(TargetKind::fxParameter, track, fx, 0, index);
}

inline TargetIdentity wetOf(const std::string& track, const std::string& fx) {
    return fxIdentity(TargetKind::fxWet, track, fx, -1, -1);
}

// Gain continuous over [0.25, 0.75] around 0.5; Mode discrete with pills at 0.2 and 0.8,
// current 0.8; Wet discrete with pills at 0.5 and 1, current 1.
inline FxTargetPreset eqPreset() {
    FxTargetPreset preset;
    preset.schemaVersion = 8;
    preset.name = "Bright";
    preset.plugin = kEqPlugin;
    preset.processorState = FxProcessorState{FxProcessorStateKind::VstChunk, kPresetPayload};
    FxTargetPresetMember gain{"3:Gain", "Gain", {}, FxTargetPresetMemberKind::Parameter};
    gain.search.continuous = PortableContinuousSearchSetup{0.25, 0.75, 0.5};
    FxTargetPresetMember mode{"5:Mode", "Mode", {}, FxTargetPresetMemberKind::Parameter};
    mode.search.activeMode = TargetSearchMode::discrete;
    mode.search.discrete =
        PortableDiscreteSearchSetup{{{0.2, 1.0, "Soft"}, {0.8, 2.0, "Hard"}}, 0.8, "Hard"};
    FxTargetPresetMember wet{"", "Wet", {}, FxTargetPresetMemberKind::Wet};
    wet.search.activeMode = TargetSearchMode::discrete;
    wet.search.discrete =
        PortableDiscreteSearchSetup{{{0.5, 1.0, "50%"}, {1.0, 1.0, "100%"}}, 1.0, "100%"};
    preset.members = {gain, mode, wet};
    return preset;
}

struct LoadScene {
    fake::FakeHostAdapter host;
    FxInstanceReference source;      // "F1" on "Vocals"
    FxInstanceReference destination; // "F2" on "Guitar"
    FxTargetPreset preset = eqPreset();
    AdjustTargetList targets; // the project's list; stored by store()

    LoadScene() {
        host.addTrack("T1", "Vocals");
        host.addTrack("T2", "Guitar");
        for (const auto& [track, fx] : {std::pair{"T1", "F1"}, std::pair{"T2", "F2"}}) {
            host.addFxParameter(track, fx, 3, "Gain", "Channel EQ").value = 0.4;
            host.addFxParameter(track, fx, 5, "Mode", "Channel EQ").value = 0.3;
            host.addFxWet(track, fx, "Channel EQ").value = 0.9;
        }
        source = host.addFxInstance("T1", "F1", kEqPlugin).reference;
        destination = host.addFxInstance("T2", "F2", kEqPlugin).reference;
        // Loading a state moves the parameters; loading the prior one back moves them back.
        destinationFx().parameterValuesByPayload[kPresetPayload] = {{3, 0.6}, {5, 0.7}};
        destinationFx().parameterValuesByPayload[kPriorPayload] = {{3, 0.4}, {5, 0.3}};
    }

    fake::FakeFxInstance& destinationFx() { return host.fxInstance("F2"); }
    fake::FakeControl& gain() { return host.control(parameterOf("T2", "F2", 3)); }
    fake::FakeControl& mode() { return host.control(parameterOf("T2", "F2", 5)); }
    fake::FakeControl& wet() { return host.control(wetOf("T2", "F2")); }

    // Stores the list as the project's, so that a restore has something to compare against.
    void store() {
        ASSERT_TRUE(host.saveAdjustTargets(targets));
        host.calls.clear();
    }

    FxPresetLoadPreflightResult preflight(FxPresetLoadScope scope) {
        return preflightFxTargetPresetLoad(host, preset, destination, targets, false, false, false,
                                           scope);
    }

    FxPresetLoadCommitResult commit(const FxPresetLoadPreflightResult& preflight) {
        return commitFxTargetPresetLoad(host, preflight, targets);
    }

    // What a load may change in project 1, as one text: the destination's processor state,
    // its controls' values and the stored target list.
    std::string picture() {
        FakeProject& project = host.project(1);
        std::string text;
        for (const FakeFxInstance& fx : project.fxInstances) {
            if (fx.reference.fxGuid == "F2" && fx.state) {
                text += "state " + std::to_string(static_cast<int>(fx.state->kind)) + " " +
                        fx.state->base64 + "\n";
            }
        }
        for (const TargetIdentity& identity :
             {parameterOf("T2", "F2", 3), parameterOf("T2", "F2", 5), wetOf("T2", "F2")}) {
            const auto found = project.controls.find(stableTargetId(identity));
            if (found != project.controls.end() && found->second.value) {
                text += found->first + " = " + std::to_string(*found->second.value) + "\n";
            }
        }
        return text + project.storedTargetsText.value_or("<nothing stored>");
    }
};

// Every end of an undo block, as its label and applied flag.
inline std::vector<std::pair<std::string, bool>> undoEnds(const fake::FakeHostAdapter& host) {
    std::vector<std::pair<std::string, bool>> ends;
    for (const fake::FakeUndoEvent& event : host.undoLog) {
        if (!event.begin) {
            ends.emplace_back(event.label, event.applied);
        }
    }
    return ends;
}

} // namespace tonvik::fixture
