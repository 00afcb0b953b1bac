#include "ReaperScene.h"

#include "reaper/audition/ReaperAuditionTrack.h"

#include <array>
#include <map>
#include <string>

namespace tonvik::test {
namespace {

class ReaperFxInstancesTest : public ReaperScene {
  protected:
    MediaTrack* drums = host.addTrack(project, "Drums");
    MediaTrack* bass = host.addTrack(project, "Bass");
    int comp = host.addFx(bass, "ReaComp", {{"Ratio", "ratio", 0.2}, {"Attack", "attack", 0.1}},
                          "reacomp");

    FxInstanceReference bassComp() {
        return {host.trackGuidText(bass),
                host.fxGuidText(bass, comp),
                comp,
                FxInstanceLocation::track,
                "Bass",
                2};
    }
    standin::Fx& compFx() { return bass->fx[static_cast<std::size_t>(comp)]; }
};

TEST_F(ReaperFxInstancesTest, TheListNamesPlugInsButNotContainersStagesOrAuditionTracks) {
    const int limiter = host.addFx(project->master, "Limiter", {}, "limiter");
    standin::Fx container = host.newFx("Container", {}, "container");
    container.container = true;
    container.children.push_back(host.newFx("Inside", {}, "inside"));
    drums->fx.push_back(std::move(container));
    host.addFx(drums, "JS: Loudness stage", {}, "Effects/Tonvik_Norm_Gain_Static.jsfx", "JS");
    MediaTrack* audition = host.addTrack(project, "Audition A");
    audition->strings[kAuditionRoleKey] = "A";
    host.addFx(audition, "ReaEQ", {}, "reaeq");
    host.addFx(drums, "Unknown", {}); // its plug-in cannot be identified

    const std::vector<FxInstanceReference> instances = adapter->enumerateEligibleFxInstances();
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_EQ(instances[0], (FxInstanceReference{host.trackGuidText(project->master),
                                                 host.fxGuidText(project->master, limiter), limiter,
                                                 FxInstanceLocation::master, "Master", 0}));
    EXPECT_EQ(instances[1], bassComp());

    // A container's children answer at REAPER's nested indexes; the walk never reaches them.
    const auto getConfig = reaperapi::fetch<reaperapi::TrackFX_GetNamedConfigParm>(api());
    std::array<char, 64> text{};
    ASSERT_TRUE(getConfig(drums, 0, "container_item.0", text.data(), 64));
    EXPECT_EQ(std::stoi(text.data()), standin::ReaperStandin::containerChildIndex(drums, 0, 0));
    ASSERT_TRUE(getConfig(drums, std::stoi(text.data()), "fx_ident", text.data(), 64));
    EXPECT_STREQ(text.data(), "inside");

    const auto identity = adapter->revalidateFxInstance(instances[0]);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->fxIdent, "limiter");
    EXPECT_EQ(identity->displayName, "Limiter");
    EXPECT_EQ(identity->vendor, "");
    EXPECT_EQ(identity->productName, "Limiter");
}

TEST_F(ReaperFxInstancesTest, AReferenceResolvesOnlyWhereItSaysItIs) {
    // Renamed in REAPER: the plug-in's own name still names it.
    compFx().name = "My compressor";
    EXPECT_EQ(adapter->revalidateFxInstance(bassComp())->displayName, "ReaComp");
    compFx().pluginName.clear();
    EXPECT_EQ(adapter->revalidateFxInstance(bassComp())->displayName, "My compressor");

    // The stored index is not used to find the instance; the location must agree.
    FxInstanceReference moved = bassComp();
    moved.fxIndex = 7;
    EXPECT_TRUE(adapter->revalidateFxInstance(moved));
    FxInstanceReference asMaster = bassComp();
    asMaster.location = FxInstanceLocation::master;
    EXPECT_FALSE(adapter->revalidateFxInstance(asMaster));
    const int limiter = host.addFx(project->master, "Limiter", {}, "limiter");
    FxInstanceReference master{"MASTER", host.fxGuidText(project->master, limiter),
                               limiter,  FxInstanceLocation::track,
                               "Master", 0};
    EXPECT_FALSE(adapter->revalidateFxInstance(master));
    master.location = FxInstanceLocation::master;
    EXPECT_TRUE(adapter->revalidateFxInstance(master));
    FxInstanceReference noGuid = bassComp();
    noGuid.fxGuid.clear();
    EXPECT_FALSE(adapter->revalidateFxInstance(noGuid));
}

TEST_F(ReaperFxInstancesTest, ParametersAreFoundByIdentsThatReadBackTheSame) {
    EXPECT_EQ(adapter->fxParameterIdent(bassComp(), 1), "attack");
    EXPECT_EQ(adapter->fxParameterIdent(bassComp(), -1), std::nullopt);
    EXPECT_EQ(adapter->fxParameterIdent(bassComp(), 9), std::nullopt);
    EXPECT_EQ(adapter->fxParameterFromIdent(bassComp(), "attack"),
              (FxParameterIdentMatch{1, "Attack"}));
    EXPECT_EQ(adapter->fxParameterFromIdent(bassComp(), "release"), std::nullopt);
    EXPECT_EQ(adapter->fxParameterFromIdent(bassComp(), ""), std::nullopt);

    // REAPER maps the ident to an index whose ident then reads otherwise.
    host.afterCall("TrackFX_GetParamFromIdent", 1, [&] { compFx().parameters[1].ident = "atk"; });
    EXPECT_EQ(adapter->fxParameterFromIdent(bassComp(), "attack"), std::nullopt);
}

// REAPER may cut a state too large for the buffer or answer false for it; either way a 64 KiB
// state is captured whole, after a kind the plug-in does not have.
TEST_F(ReaperFxInstancesTest, ALargeStateIsCapturedWhetherShortBuffersAreCutOrRefused) {
    const std::string state(std::size_t{64} << 10, 'A');
    compFx().states["vst_chunk"] = state;
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "cut");
        host.readings.namedConfigRefusesShortBuffers = refused;
        const std::optional<FxProcessorState> captured =
            adapter->captureFxProcessorState(bassComp());
        ASSERT_TRUE(captured);
        EXPECT_EQ(captured->kind, FxProcessorStateKind::VstChunk);
        EXPECT_EQ(captured->base64, state);
    }
}

// A kind the plug-in lacks costs one small read, not buffers grown to 16 MiB; the kinds REAPER
// refused are read again in growing buffers only when no kind gave a state.
TEST_F(ReaperFxInstancesTest, AMissingStateKindIsAskedOnce) {
    host.readings.namedConfigRefusesShortBuffers = true;
    // The reads of a capture besides those of the state kinds, from one that finds the first.
    const auto reads = [&](const std::map<std::string, std::string>& states) {
        compFx().states = states;
        const int before = host.callCount("TrackFX_GetNamedConfigParm");
        (void)adapter->captureFxProcessorState(bassComp());
        return host.callCount("TrackFX_GetNamedConfigParm") - before;
    };
    const int others = reads({{"vst_chunk_program", "QUJD"}}) - 1;
    EXPECT_EQ(reads({{"vst_chunk", "QUJD"}}) - others, 2);
    // One read of each kind, then each grown from 4 KiB to 16 MiB.
    EXPECT_EQ(reads({}) - others, 3 + 3 * 13);
}

TEST_F(ReaperFxInstancesTest, ProcessorStatesAreCanonicalBase64InTheFirstFormThatHasOne) {
    compFx().states["vst_chunk_program"] = "not base64!";
    compFx().states["vst_chunk"] = "QUJD";
    compFx().states["clap_chunk"] = "QQ==";
    const auto state = adapter->captureFxProcessorState(bassComp());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->kind, FxProcessorStateKind::VstChunk);
    EXPECT_EQ(state->base64, "QUJD");

    // Buffers double up to 16 MiB; a state must end before the last byte of one.
    const std::string large((std::size_t{10} << 20), 'A');
    compFx().states["vst_chunk"] = large;
    EXPECT_EQ(adapter->captureFxProcessorState(bassComp())->base64, large);
    compFx().states["vst_chunk"] = std::string(std::size_t{16} << 20, 'A');
    EXPECT_EQ(adapter->captureFxProcessorState(bassComp())->kind, FxProcessorStateKind::ClapChunk);
    compFx().states.clear();
    EXPECT_FALSE(adapter->captureFxProcessorState(bassComp()));

    ASSERT_TRUE(
        adapter->applyFxProcessorState(bassComp(), {FxProcessorStateKind::ClapChunk, "QUI="}));
    EXPECT_EQ(compFx().states.at("clap_chunk"), "QUI=");

    // A state that is not canonical base64, or of no known kind, never reaches REAPER.
    for (const FxProcessorState& bad :
         {FxProcessorState{FxProcessorStateKind::VstChunk, "QR=="},
          FxProcessorState{FxProcessorStateKind::VstChunk, ""},
          FxProcessorState{static_cast<FxProcessorStateKind>(3), "QUJD"}}) {
        const std::size_t calls = host.callLog().size();
        EXPECT_FALSE(adapter->applyFxProcessorState(bassComp(), bad)) << bad.base64;
        EXPECT_EQ(host.callLog().size(), calls) << bad.base64;
    }
    FxInstanceReference gone = bassComp();
    gone.fxGuid = "{GONE}";
    EXPECT_FALSE(adapter->applyFxProcessorState(gone, {FxProcessorStateKind::VstChunk, "QUJD"}));
}

TEST_F(ReaperFxInstancesTest, TheResourceFolderIsReapersOwn) {
    EXPECT_EQ(adapter->userResourcePath(), host.resourcePath());
    host.removeFunction("GetResourcePath");
    EXPECT_EQ(adapter->userResourcePath(), std::nullopt);
}

} // namespace
} // namespace tonvik::test
