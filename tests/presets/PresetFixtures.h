#pragma once

// A preset that uses every part of the format, and comparisons for presets, which have no
// equality of their own.

#include "presets/FxTargetPreset.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tonvik::fixture {

// Version 8 with a band structure; a parameter member in continuous mode that keeps a
// discrete setup beside its range, and a Wet member in discrete mode.
inline FxTargetPreset samplePreset() {
    FxTargetPreset preset;
    preset.schemaVersion = 8;
    preset.name = "Vocal air";
    preset.plugin = {"VST3: EQ Pro (Maker)", "EQ Pro", "Maker", "EQ Pro Suite"};
    preset.processorState = FxProcessorState{FxProcessorStateKind::VstChunk, "QUJD"};
    preset.reaEqBandTypes = {
        {ReaEqBandType::highPass, ReaEqBandType::band, ReaEqBandType::lowPass}};

    FxTargetPresetMember gain;
    gain.kind = FxTargetPresetMemberKind::Parameter;
    gain.parameterIdent = "3:gain";
    gain.parameterName = "Gain";
    gain.search.activeMode = TargetSearchMode::continuous;
    gain.search.continuous = PortableContinuousSearchSetup{0.25, 0.75, 0.5};
    gain.search.discrete =
        PortableDiscreteSearchSetup{{{0.1, 1.0, "-12 dB"}, {0.9, 0.0, "+12 dB"}}, 0.1, "-12 dB"};

    FxTargetPresetMember wet;
    wet.kind = FxTargetPresetMemberKind::Wet;
    wet.parameterName = "Wet";
    wet.search.activeMode = TargetSearchMode::discrete;
    wet.search.discrete =
        PortableDiscreteSearchSetup{{{0.3, 2.5, "30%"}, {1.0, 1.0, "100%"}}, 1.0, "100%"};

    preset.members = {gain, wet};
    return preset;
}

// The sample as a legacy version 6 preset: no processor state.
inline FxTargetPreset legacySamplePreset() {
    FxTargetPreset preset = samplePreset();
    preset.schemaVersion = 6;
    preset.processorState.reset();
    return preset;
}

inline void expectSamePreset(const FxTargetPreset& actual, const FxTargetPreset& expected) {
    EXPECT_EQ(actual.schemaVersion, expected.schemaVersion);
    EXPECT_EQ(actual.name, expected.name);
    EXPECT_EQ(actual.plugin.fxIdent, expected.plugin.fxIdent);
    EXPECT_EQ(actual.plugin.displayName, expected.plugin.displayName);
    EXPECT_EQ(actual.plugin.vendor, expected.plugin.vendor);
    EXPECT_EQ(actual.plugin.productName, expected.plugin.productName);
    ASSERT_EQ(actual.processorState.has_value(), expected.processorState.has_value());
    if (actual.processorState) {
        EXPECT_FALSE(*actual.processorState != *expected.processorState);
    }
    EXPECT_EQ(actual.reaEqBandTypes, expected.reaEqBandTypes);
    EXPECT_EQ(actual.members, expected.members);
}

} // namespace tonvik::fixture
