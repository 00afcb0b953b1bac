/*
 * Checks how two kinds of identity and a saved plug-in state are compared. Plug-in identities
 * match on their first field alone, states on kind and payload together, and gain stages by GUID
 * or by chain slot depending on their bySlot flag. The stage test starts from two base identities,
 * changes one field at a time and compares the result with its base.
 */
#include "model/FxInstance.h"
#include "model/NormGainStage.h"

#include <gtest/gtest.h>

namespace tonvik {
namespace {

TEST(FxPluginIdentity, SamePluginOnlyByNonEmptyIdentifier) {
    const FxPluginIdentity eq{"VST3: ReaEQ", "ReaEQ", "Cockos", "ReaEQ"};
    FxPluginIdentity renamed = eq;
    renamed.displayName = "My EQ";
    // Display name and vendor now both differ from eq, yet the two must still count as the same
    // plug-in.
    renamed.vendor.clear();
    EXPECT_FALSE(eq != renamed);
    EXPECT_TRUE((eq != FxPluginIdentity{"VST3: ReaComp", "ReaEQ", "Cockos", "ReaEQ"}));
    EXPECT_TRUE(FxPluginIdentity{} != FxPluginIdentity{}); // two empty identifiers never match
    // The equal second field does not make up for the missing identifier, so these stay different
    // too.
    EXPECT_TRUE((FxPluginIdentity{"", "A", "", ""} != FxPluginIdentity{"", "A", "", ""}));
}

TEST(FxProcessorState, DiffersByKindOrPayload) {
    const FxProcessorState state{FxProcessorStateKind::VstChunk, "AAAA"};
    EXPECT_FALSE((state != FxProcessorState{FxProcessorStateKind::VstChunk, "AAAA"}));
    EXPECT_TRUE((state != FxProcessorState{FxProcessorStateKind::ClapChunk, "AAAA"}));
    EXPECT_TRUE((state != FxProcessorState{FxProcessorStateKind::VstChunk, "AAAB"}));
}

TEST(SameNormGainStageIdentity, ComparesTheSlotOnlyForStagesFoundBySlot) {
    const NormGainStageIdentity byGuid{
        "MASTER", "Master", "{F}", 3, 0, NormGainStagePlacement::master, 0};
    const NormGainStageIdentity bySlot{"{T}", "Drums", "", 2, 1, NormGainStagePlacement::track, 0};
    // Takes the identity by value, so a row changes its own copy and the two bases stay as
    // declared.
    const auto with = [](NormGainStageIdentity identity, auto change) {
        change(identity);
        return identity;
    };
    const struct {
        NormGainStageIdentity a, b;
        bool same;
    } cases[] = {
        {byGuid, byGuid, true},
        {byGuid, with(byGuid, [](auto& i) { i.fxSlot = 7; }), true}, // moved in its chain
        {byGuid, with(byGuid, [](auto& i) { i.trackName = "Other"; }), true},
        {byGuid, with(byGuid, [](auto& i) { i.recognizedByName = 1; }), true},
        {byGuid, with(byGuid, [](auto& i) { i.fxGuid = "{G}"; }), false},
        {byGuid, with(byGuid, [](auto& i) { i.trackKey = "{T}"; }), false},
        {byGuid, with(byGuid, [](auto& i) { i.placement = NormGainStagePlacement::track; }), false},
        {byGuid, with(byGuid, [](auto& i) { i.bySlot = 1; }), false},
        {bySlot, bySlot, true},
        {bySlot, with(bySlot, [](auto& i) { i.fxSlot = 3; }), false},
        {bySlot, with(bySlot, [](auto& i) { i.fxGuid = "{F}"; }), false},
        {bySlot, with(bySlot, [](auto& i) { i.bySlot = 0; }), false},
        {with(bySlot, [](auto& i) { i.bySlot = 0; }), with(bySlot, [](auto& i) { i.bySlot = 0; }),
         false},
    };
    // The last row compares two equal stages with neither a GUID nor the slot flag: two empty
    // GUIDs are no match, so even identical values give false.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(sameNormGainStageIdentity(cases[i].a, cases[i].b), cases[i].same) << "case " << i;
    }
}

} // namespace
} // namespace tonvik
