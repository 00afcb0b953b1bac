#pragma once

// ReaEQ on macOS, and the factory preset template the installer places for it.

#include "presets/FxTargetPreset.h"

#include <string>
#include <vector>

namespace tonvik::fixture {

inline const FxPluginIdentity kReaEq{
    "/Applications/REAPER.app/Contents/Plugins/FX/reaeq.vst.dylib<1919247729",
    "VST: ReaEQ (Cockos)", "Cockos", "ReaEQ"};

// The template as the installer ships it: ReaEQ's Windows identifier, 22 members, a program
// chunk and the eight bands.
inline FxTargetPreset factoryTemplate() {
    FxTargetPreset preset;
    preset.schemaVersion = 8;
    preset.name = "Tone Finder with LP and HP";
    preset.plugin = {"C:\\Tonvik\\REAPER\\Plugins\\FX\\reaeq.dll<1919247729", "ReaEQ", "Cockos",
                     ""};
    preset.processorState = FxProcessorState{FxProcessorStateKind::VstChunkProgram, "QUJD"};
    preset.reaEqBandTypes = std::vector<ReaEqBandType>{
        ReaEqBandType::highPass, ReaEqBandType::band, ReaEqBandType::band, ReaEqBandType::band,
        ReaEqBandType::band,     ReaEqBandType::band, ReaEqBandType::band, ReaEqBandType::lowPass};
    for (int n = 0; n < 22; ++n) {
        FxTargetPresetMember member;
        member.parameterIdent = std::to_string(n) + ":Band";
        member.parameterName = "Band";
        member.search.continuous = PortableContinuousSearchSetup{0.2, 0.8, 0.5};
        preset.members.push_back(member);
    }
    return preset;
}

} // namespace tonvik::fixture
