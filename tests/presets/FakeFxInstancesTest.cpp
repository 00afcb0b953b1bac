// The preset tests stand on the fake host's FX instances; these pin what they promise.
#include "tests/support/FakeHostAdapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonvik::fake {
namespace {

// Each test builds its own host, adds tracks, parameters and FX instances, then puts to the
// adapter the questions a preset load asks and compares the answers. A reference taken from an
// instance is the handle for the later calls, while the instance's own fields script how the fake
// answers them. Because those fields are read at call time, the order of steps inside a test
// matters: changing one between two calls changes only the later answer.
const FxPluginIdentity kEq{"VST3: EQ (Maker)", "EQ", "Maker", "EQ Suite"};

TEST(FakeFxInstances, ListsTheMasterFirstThenTracksInOrderAndLeavesOutUnreadablePlugins) {
    FakeHostAdapter host;
    host.addTrack("T1", "Drums");
    host.addTrack("T2", "Bass");
    host.addFxInstance("T2", "B1", kEq);
    host.addFxInstance("T1", "D1", kEq);
    // Losing its plug-in hides D2 from the listing but leaves it in the chain, so D3 after it must
    // still report index 2.
    host.addFxInstance("T1", "D2", kEq).plugin.reset();
    host.addFxInstance("T1", "D3", kEq);
    host.addMasterFxInstance("M1", kEq);
    host.addFxInstance("T2", "B2", {"", "Nameless", "", ""});

    std::vector<std::string> listed;
    for (const FxInstanceReference& fx : host.enumerateEligibleFxInstances()) {
        listed.push_back(fx.fxGuid + "@" + fx.trackName + "#" + std::to_string(fx.trackNumber) +
                         "/" + std::to_string(fx.fxIndex.value_or(-1)));
    }
    // M1 was added after the track instances and B1 before D1, so this order comes from the
    // project's layout and not from the order of the add calls.
    EXPECT_EQ(listed, (std::vector<std::string>{"M1@Master#0/0", "D1@Drums#1/0", "D3@Drums#1/2",
                                                "B1@Bass#2/0"}));
    // B2 is held by the host and has a reference, yet revalidating it fails just as listing it
    // does.
    EXPECT_FALSE(host.revalidateFxInstance(host.fxInstance("B2").reference));
    EXPECT_EQ(host.fxInstance("M1").reference.trackGuid, "MASTER");
    EXPECT_EQ(host.fxInstance("M1").reference.location, FxInstanceLocation::master);
}

TEST(FakeFxInstances, ParameterIdentifiersRoundTripUnlessReplaced) {
    FakeHostAdapter host;
    host.addFxParameter("T1", "F1", 3, "Gain", "EQ");
    host.addFxParameter("T1", "F1", 5, "Mode", "EQ");
    FakeFxInstance& fx = host.addFxInstance("T1", "F1", kEq);
    const FxInstanceReference reference = fx.reference;

    EXPECT_EQ(host.fxParameterIdent(reference, 3), "3:Gain");
    EXPECT_EQ(host.fxParameterFromIdent(reference, "3:Gain"), (FxParameterIdentMatch{3, "Gain"}));
    EXPECT_EQ(host.fxParameterIdent(reference, 4), std::nullopt);
    EXPECT_EQ(host.fxParameterFromIdent(reference, ""), std::nullopt);

    // Index 3 now reports the identifier that index 5 has by default. The lookup still answers 5,
    // so a replaced identifier does not redirect it.
    fx.parameterIdents[3] = "5:Mode";
    EXPECT_EQ(host.fxParameterIdent(reference, 3), "5:Mode");
    EXPECT_EQ(host.fxParameterFromIdent(reference, "5:Mode"), (FxParameterIdentMatch{5, "Mode"}));
    // Index 3 still reports "5:Mode" here, but the lookup finds nothing once index 5 reports
    // something else, even if only the case differs.
    fx.parameterIdents[5] = "mode";
    EXPECT_EQ(host.fxParameterFromIdent(reference, "5:Mode"), std::nullopt);
    fx.parameterIdents[3] = "";
    EXPECT_EQ(host.fxParameterIdent(reference, 3), std::nullopt);
}

// Applying a state is what a load does: it may set parameters, be refused, read back as
// another state or turn the instance into another plug-in.
TEST(FakeFxInstances, ApplyingAStateDoesWhatTheSceneSays) {
    FakeHostAdapter host;
    FakeControl& gain = host.addFxParameter("T1", "F1", 3, "Gain", "EQ");
    FakeControl& wet = host.addFxWet("T1", "F1", "EQ");
    FakeFxInstance& fx = host.addFxInstance("T1", "F1", kEq);
    const FxInstanceReference reference = fx.reference;
    const FxProcessorState loaded{FxProcessorStateKind::ClapChunk, "TE9BRA=="};
    // Values are keyed by the state's payload, then by parameter index; -1 reaches the Wet
    // control. Applying this payload therefore sets gain to 0.75 and wet to 0.5.
    fx.parameterValuesByPayload["TE9BRA=="] = {{3, 0.75}, {-1, 0.5}};

    // One character short of the loaded payload, this one is refused.
    EXPECT_FALSE(
        host.applyFxProcessorState(reference, {FxProcessorStateKind::ClapChunk, "TE9BRA="}));
    ASSERT_TRUE(host.applyFxProcessorState(reference, loaded));
    EXPECT_EQ(gain.value, 0.75);
    EXPECT_EQ(wet.value, 0.5);
    EXPECT_FALSE(*host.captureFxProcessorState(reference) != loaded);
    // Values that a state sets are not logged as writes, so a test can tell them from parameters
    // written directly.
    EXPECT_TRUE(host.writes.empty());

    // Both fields act on the next successful apply: the same payload is accepted, but the instance
    // then reads back another state and another plug-in.
    fx.stateAfterApply = FxProcessorState{FxProcessorStateKind::VstChunk, "T1RIRVI="};
    fx.pluginAfterApply = FxPluginIdentity{"VST3: Other (Maker)", "Other", "Maker", ""};
    ASSERT_TRUE(host.applyFxProcessorState(reference, loaded));
    EXPECT_EQ(host.captureFxProcessorState(reference)->base64, "T1RIRVI=");
    // The old reference still revalidates after the swap, so success alone does not prove the
    // plug-in is the same; the returned identifier has to be compared.
    EXPECT_EQ(host.revalidateFxInstance(reference)->fxIdent, "VST3: Other (Maker)");

    fx.refusesApply = true;
    EXPECT_FALSE(host.applyFxProcessorState(reference, loaded));
}

TEST(FakeFxInstances, EveryOperationIsLoggedAndCanBeMadeToFail) {
    FakeHostAdapter host;
    host.addFxParameter("T1", "F1", 3, "Gain", "EQ");
    const FxInstanceReference reference = host.addFxInstance("T1", "F1", kEq).reference;
    for (const char* name :
         {"enumerateEligibleFxInstances", "revalidateFxInstance", "fxParameterIdent",
          "fxParameterFromIdent", "captureFxProcessorState", "applyFxProcessorState"}) {
        host.failing.insert(name);
    }
    EXPECT_TRUE(host.enumerateEligibleFxInstances().empty());
    EXPECT_FALSE(host.revalidateFxInstance(reference));
    EXPECT_FALSE(host.fxParameterIdent(reference, 3));
    EXPECT_FALSE(host.fxParameterFromIdent(reference, "3:Gain"));
    EXPECT_FALSE(host.captureFxProcessorState(reference));
    // The state is read from the instance itself because capturing it through the host is set to
    // fail.
    EXPECT_FALSE(host.applyFxProcessorState(reference, *host.fxInstance("F1").state));
    // Failed calls are logged too, in the order made, and the setup calls leave no entry.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"enumerateEligibleFxInstances", "revalidateFxInstance",
                                        "fxParameterIdent", "fxParameterFromIdent",
                                        "captureFxProcessorState", "applyFxProcessorState"}));
}

} // namespace
} // namespace tonvik::fake
