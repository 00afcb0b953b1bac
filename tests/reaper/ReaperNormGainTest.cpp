// The Norm Gain stage over the simulated host: discovery, its gain and enabled state written
// and verified, the stage added to the master and taken away, and the winner apply undo block.

#include "ReaperScene.h"

#include "reaper/normgain/ReaperNormGainChunk.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

namespace tonvik::test {
namespace {

// Drives the adapter through finding, reading, writing, adding and removing a gain stage, and
// checks its answers against the simulated project's own fields. Tests that touch a stage place FX
// in a chain, take an identity from discovery or from the append, and hand it to later calls that
// must find the same FX again. Ordinary reads and writes are refused while a second stage exists;
// the restore calls go on without that condition. The host's call counters show whether a refusal
// came before a write was attempted.
class ReaperNormGainTest : public ReaperScene {
  protected:
    MediaTrack* vocal = host.addTrack(project, "Vocal");

    // Falls back to an empty identity when discovery gives none, so a failed lookup is reported by
    // the expectation and the test goes on without reading an empty optional.
    NormGainStageIdentity discovered() {
        const NormGainStageDiscovery discovery = adapter->discoverNormGainStage();
        EXPECT_EQ(discovery.status, NormGainStageDiscoveryStatus::found);
        return discovery.identity.value_or(NormGainStageIdentity{});
    }

    // Children live inside the container's own list, not in the track's chain, so a stage placed
    // here has no top-level slot. That is what makes it nested for discovery.
    standin::Fx containerOf(std::vector<standin::Fx> children) {
        standin::Fx container = host.newFx("Container", {}, "", "Container");
        container.container = true;
        container.children = std::move(children);
        return container;
    }

    std::string trackChunk(MediaTrack* track) {
        const auto get = reinterpret_cast<reaperapi::GetTrackStateChunk::type>(
            host.function("GetTrackStateChunk"));
        // The buffer holds 4 MiB (1 << 22) and is zero-filled, so the returned string ends at the
        // first NUL after the chunk. A track whose chunk outgrows it would not fit, which matters
        // to the test that builds a large one.
        std::vector<char> buffer(1 << 22, '\0');
        EXPECT_TRUE(get(track, buffer.data(), static_cast<int>(buffer.size()), false));
        return buffer.data();
    }
};

TEST_F(ReaperNormGainTest, DiscoveryFindsOneStageInAChainAndRefusesDuplicatesAndNestedOnes) {
    using Status = NormGainStageDiscoveryStatus;
    struct Case {
        const char* name;
        std::function<void(ReaProject*)> build;
        Status status;
    };
    // A found answer needs exactly one top-level stage and no other of either kind, nested ones
    // included. Nested stages alone give nestedOnly, and a project that cannot be read completely
    // gives unavailable rather than none.
    const std::vector<Case> cases = {
        {"no stage", [](ReaProject*) {}, Status::none},
        {"the static stage on a track",
         [&](ReaProject* p) { host.appendFx(p->tracks[0], host.newStaticNormGain()); },
         Status::found},
        {"the legacy stage on the master",
         [&](ReaProject* p) { host.appendFx(p->master, host.newLegacyNormGain()); }, Status::found},
        {"a stage on a track and one in a container on the master",
         [&](ReaProject* p) {
             // Only the first of these has a top-level slot, yet the nested one still counts, so
             // the answer is duplicates and not found.
             host.appendFx(p->tracks[0], host.newStaticNormGain());
             host.appendFx(p->master, containerOf({host.newStaticNormGain()}));
         },
         Status::duplicates},
        {"two stages on tracks",
         [&](ReaProject* p) {
             // The static and the legacy kind are counted together: one of each already makes two.
             host.appendFx(p->tracks[0], host.newStaticNormGain());
             host.appendFx(p->master, host.newLegacyNormGain());
         },
         Status::duplicates},
        {"only one in a container",
         [&](ReaProject* p) { host.appendFx(p->master, containerOf({host.newStaticNormGain()})); },
         Status::nestedOnly},
        {"only one in a container in a container",
         [&](ReaProject* p) {
             // The stage sits two containers deep, behind a plain FX at both outer levels, so a
             // search that looks at first entries only or goes down one level would answer none.
             host.addFx(p->master, "ReaEQ", {});
             host.appendFx(p->master, containerOf({host.newFx("ReaComp", {}),
                                                   containerOf({host.newLegacyNormGain()})}));
         },
         Status::nestedOnly},
        {"only a record-input one",
         [&](ReaProject* p) { p->tracks[0]->inputFx.push_back(host.newStaticNormGain()); },
         Status::nestedOnly},
        {"only a monitoring one",
         [&](ReaProject* p) { p->master->inputFx.push_back(host.newLegacyNormGain()); },
         Status::nestedOnly},
        {"only one in a take",
         [&](ReaProject* p) {
             // This item is given no take here, so the search has to get past it to reach the take
             // FX on the second item.
             host.addItem(p->tracks[0]);
             host.addTakeFx(host.addTake(host.addItem(p->tracks[0])), "JS: Tonvik Norm Gain",
                            "tonvik_norm_gain.jsfx", "JS");
         },
         Status::nestedOnly},
        {"an FX nothing can be read of", [&](ReaProject* p) { host.addFx(p->tracks[0], "", {}); },
         Status::unavailable},
        {"a track without a GUID", [&](ReaProject* p) { p->tracks[0]->guidReadable = false; },
         Status::unavailable},
    };
    for (const Case& c : cases) {
        // A fresh tab per case keeps stages from adding up across cases. The track must exist
        // before build runs, since the builders index tracks[0].
        ReaProject* tab = host.addProject();
        host.addTrack(tab, "Track");
        host.selectProject(tab);
        c.build(tab);
        EXPECT_EQ(adapter->discoverNormGainStage().status, c.status) << c.name;
    }

    // The stage's identity, and a plug-in recognised only by its name: a stage whose state
    // cannot be read.
    host.selectProject(project);
    // The name holds the stage's words in capitals and inside longer words, and still counts as a
    // match. The FX has no parameters, so it can be found and resolved but neither read nor
    // switched.
    const int named = host.addFx(vocal, "VST: MYTONVIK NORM GAINER (Acme)", {}, "gainer.vst3");
    NormGainStageIdentity identity = discovered();
    EXPECT_EQ(identity.trackKey, host.trackGuidText(vocal));
    EXPECT_EQ(identity.trackName, "Vocal");
    EXPECT_EQ(identity.fxGuid, host.fxGuidText(vocal, named));
    EXPECT_EQ(identity.placement, NormGainStagePlacement::track);
    EXPECT_EQ(identity.recognizedByName, 1);
    EXPECT_EQ(adapter->resolveNormGainStage(identity), named);
    EXPECT_FALSE(adapter->readNormGainStageState(identity));
    EXPECT_FALSE(adapter->setNormGainStageEnabled(identity, false));
    // The refused bypass must have left the FX as it was, not switched it and then reported
    // failure.
    EXPECT_TRUE(vocal->fx[0].enabled);

    // An FX without a GUID is found by its slot.
    vocal->fx[0].guidReadable = false;
    identity = discovered();
    EXPECT_EQ(identity.fxGuid, "");
    EXPECT_EQ(identity.bySlot, 1);
    EXPECT_EQ(identity.fxSlot, named);
    EXPECT_EQ(adapter->resolveNormGainStage(identity), named);

    // Any function the nested count needs, missing.
    for (const char* function : {"TrackFX_GetRecCount", "CountMediaItems", "TakeFX_GetFXName",
                                 "GetTrackGUID", "TrackFX_GetFXGUID"}) {
        // The pointer is kept and put back at the end of the round, so that one function at a time
        // is missing. The vocal's stage is still there, but without a full count a duplicate
        // cannot be ruled out, so discovery must not answer found.
        void* served = host.function(function);
        host.removeFunction(function);
        EXPECT_EQ(adapter->discoverNormGainStage().status, Status::unavailable) << function;
        host.restoreFunction(function, served);
    }
}

// The stage and the instances that cannot be it are found in one walk over the tracks, each
// track's chain counted once, whatever the discovery answers.
TEST_F(ReaperNormGainTest, DiscoveryWalksEachTrackOnce) {
    for (int k = 0; k < 20; ++k) {
        host.addTrack(project, "Other " + std::to_string(k));
    }
    const int tracks = static_cast<int>(project->tracks.size());
    // The order matters: the stage appended in the second round stays in the project, so none has
    // to be checked first.
    for (const NormGainStageDiscoveryStatus status :
         {NormGainStageDiscoveryStatus::none, NormGainStageDiscoveryStatus::found}) {
        if (status == NormGainStageDiscoveryStatus::found) {
            // On the last track, the stage is reached only at the end of the walk. A second pass
            // to look for duplicates would show up as extra GetTrack calls.
            host.appendFx(project->tracks.back(), host.newStaticNormGain());
        }
        // The counters run on for the host's whole life, so the checks below compare differences
        // from these readings.
        const int got = host.callCount("GetTrack");
        const int counted = host.callCount("TrackFX_GetCount");
        const int texts = host.callCount("guidToString");
        EXPECT_EQ(adapter->discoverNormGainStage().status, status);
        EXPECT_EQ(host.callCount("GetTrack") - got, tracks);
        EXPECT_EQ(host.callCount("TrackFX_GetCount") - counted, tracks + 1); // and the master
        // Only the stage's track and FX GUIDs are made texts.
        EXPECT_EQ(host.callCount("guidToString") - texts,
                  status == NormGainStageDiscoveryStatus::found ? 2 : 0);
    }
}

TEST_F(ReaperNormGainTest, GainWritesAreVerifiedAndRolledBack) {
    host.appendFx(project->master, host.newStaticNormGain());
    // This reference is used to the end of the test. The stage added later goes on the vocal
    // track, which leaves the master's chain as it is.
    standin::Fx& stage = project->master->fx[0];
    const NormGainStageIdentity identity = discovered();
    EXPECT_EQ(identity.trackKey, "MASTER");
    EXPECT_EQ(identity.trackName, "Master");

    const std::optional<NormGainStageState> zero = adapter->readNormGainStageState(identity);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->gainDb, 0.0);
    EXPECT_EQ(zero->minimumGainDb, -60.0);
    EXPECT_EQ(zero->maximumGainDb, 42.0);
    EXPECT_TRUE(zero->enabled);
    EXPECT_FALSE(zero->legacy);

    // Whole tenths are stored: 3.14 dB becomes 31 tenths, close enough to succeed.
    ASSERT_TRUE(adapter->setNormGainStageGainDb(identity, 3.14));
    EXPECT_EQ(stage.serializedState, "AACAPwAA+EE=");
    EXPECT_EQ(adapter->readNormGainStageState(identity)->gainDb, 3.1);
    const int writes = host.callCount("SetTrackStateChunk");
    // In tenths 42.04 would round to 42.0, the permitted maximum, so the refusal shows that the
    // range is tested on the requested value before rounding.
    EXPECT_FALSE(adapter->setNormGainStageGainDb(identity, 42.04));
    EXPECT_FALSE(adapter->setNormGainStageGainDb(identity, std::nan("")));
    // Both refusals come before any chunk is written, so there is nothing to roll back.
    EXPECT_EQ(host.callCount("SetTrackStateChunk"), writes);

    // REAPER takes a write and something else ends up in the stage: the gain read before is
    // written back, where the stage's state can still be read.
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        int writes; // the write, and a rollback when something changed
        std::string state;
    };
    const std::string unreadable = "AACAPwAASEE=";
    // The write asks for -6.0 dB while 3.1 dB is stored. A different gain or a bypass costs a
    // second write that puts 3.1 back. If the old gain is already there, a rollback has nothing to
    // do, and an unreadable state is left alone, so both stop at one write.
    const std::vector<Case> cases = {
        {"another gain", [&] { stage.serializedState = encodeNormGainState(5.0); }, 2,
         "AACAPwAA+EE="},
        {"bypassed", [&] { stage.enabled = false; }, 2, "AACAPwAA+EE="},
        {"the old gain", [&] { stage.serializedState = "AACAPwAA+EE="; }, 1, "AACAPwAA+EE="},
        {"an unreadable state", [&] { stage.serializedState = unreadable; }, 1, unreadable},
    };
    for (const Case& c : cases) {
        // The previous case may have left the stage bypassed or with another state, so both are
        // reset directly, without going through the counted write call.
        stage.enabled = true;
        stage.serializedState = "AACAPwAA+EE=";
        const int before = host.callCount("SetTrackStateChunk");
        // The change runs right after the next chunk write, between that write and the adapter's
        // check of it.
        host.afterCall("SetTrackStateChunk", 1, c.meanwhile);
        // Even a successful rollback answers false, because the requested gain did not stay.
        EXPECT_FALSE(adapter->setNormGainStageGainDb(identity, -6.0)) << c.name;
        EXPECT_EQ(host.callCount("SetTrackStateChunk") - before, c.writes) << c.name;
        EXPECT_EQ(stage.serializedState, c.state) << c.name;
    }
    stage.enabled = true;
    stage.serializedState = "AACAPwAA+EE=";

    // The restore after a preview needs no discovery.
    host.appendFx(vocal, host.newStaticNormGain());
    // The vocal's stage makes two, so the ordinary write is refused, while the restore below still
    // reaches the master's stage by its identity.
    EXPECT_FALSE(adapter->setNormGainStageGainDb(identity, -6.0));
    ASSERT_TRUE(adapter->restoreNormGainStageGainAfterTemporaryPreview(identity, -6.0));
    EXPECT_EQ(stage.serializedState, encodeNormGainState(-6.0));
    // Skipping discovery does not skip the range: 43.0 lies above the maximum of 42.0.
    EXPECT_FALSE(adapter->restoreNormGainStageGainAfterTemporaryPreview(identity, 43.0));
}

TEST_F(ReaperNormGainTest, TheLegacyStagesGainIsItsFirstParameterWithinItsRange) {
    host.appendFx(vocal, host.newLegacyNormGain());
    standin::Parameter& gain = vocal->fx[0].parameters[0];
    const NormGainStageIdentity identity = discovered();
    ASSERT_TRUE(adapter->setNormGainStageGainDb(identity, 3.1));
    const std::optional<NormGainStageState> state = adapter->readNormGainStageState(identity);
    ASSERT_TRUE(state);
    // Compared with a tolerance because the legacy gain passes through a parameter value, unlike
    // the static stage's stored tenths, which are compared exactly.
    EXPECT_NEAR(state->gainDb, 3.1, 1e-9);
    EXPECT_EQ(state->minimumGainDb, -24.0);
    EXPECT_EQ(state->maximumGainDb, 24.0);
    EXPECT_TRUE(state->legacy);
    // 30.0 would fit the static stage's limit of 42.0 but not this one's 24.0, so the limit has to
    // come from the stage at hand.
    EXPECT_FALSE(adapter->setNormGainStageGainDb(identity, 30.0));
    // A value outside the range the plug-in reports reads as unavailable, and is not written.
    gain.value = 1.2;
    EXPECT_FALSE(adapter->readNormGainStageState(identity));
    // The target 0.0 is itself in range. The write is refused because the present gain cannot be
    // read.
    EXPECT_FALSE(adapter->setNormGainStageGainDb(identity, 0.0));
    EXPECT_EQ(gain.value, 1.2);
}

TEST_F(ReaperNormGainTest, BypassWaitsForOneStageButTheRestoreDoesNot) {
    host.appendFx(vocal, host.newStaticNormGain());
    const NormGainStageIdentity first = discovered();
    ASSERT_TRUE(adapter->setNormGainStageEnabled(first, false));
    EXPECT_FALSE(vocal->fx[0].enabled);
    ASSERT_TRUE(adapter->setNormGainStageEnabled(first, true));

    // With a second stage in the project, the identity taken earlier no longer suffices for an
    // ordinary read or bypass, though its FX has not changed.
    host.appendFx(project->master, host.newLegacyNormGain());
    EXPECT_FALSE(adapter->setNormGainStageEnabled(first, false));
    EXPECT_FALSE(adapter->readNormGainStageState(first));
    EXPECT_TRUE(vocal->fx[0].enabled);
    EXPECT_TRUE(project->master->fx[0].enabled);
    ASSERT_TRUE(adapter->restoreNormGainStageEnabledAfterTemporaryBypass(first, false));
    EXPECT_FALSE(vocal->fx[0].enabled);
    EXPECT_TRUE(project->master->fx[0].enabled);
    // The stage is already bypassed, and a restore to the state it is in counts as success, so
    // repeating one does no harm.
    EXPECT_TRUE(adapter->restoreNormGainStageEnabledAfterTemporaryBypass(first, false));

    // A stage that moved keeps its identity; one the user deleted is gone.
    host.addFx(vocal, "ReaEQ", {});
    // The stage moves from slot 0 to slot 1, and the same identity must now resolve to 1, so the
    // slot recorded at discovery cannot be what finds it.
    std::swap(vocal->fx[0], vocal->fx[1]);
    EXPECT_EQ(adapter->resolveNormGainStage(first), 1);
    // Slot 1 holds the stage after the swap, which leaves only ReaEQ. The restore must then fail
    // rather than act on the FX that remains.
    vocal->fx.erase(vocal->fx.begin() + 1);
    EXPECT_FALSE(adapter->restoreNormGainStageEnabledAfterTemporaryBypass(first, true));
}

TEST_F(ReaperNormGainTest, TheStageAddedToTheMasterIsTheOneTakenAway) {
    // The effect is not installed yet, so the append fails and must leave the chain empty.
    EXPECT_FALSE(adapter->appendNormGainStageToMaster());
    EXPECT_TRUE(project->master->fx.empty());

    host.installEffect("Tonvik_Norm_Gain_Static.jsfx");
    // An FX already in the chain puts the stage in slot 1, so the removal below has to pick the
    // right one and leave ReaLimit standing.
    host.addFx(project->master, "ReaLimit", {});
    const std::optional<NormGainStageIdentity> added = adapter->appendNormGainStageToMaster();
    ASSERT_TRUE(added);
    ASSERT_EQ(project->master->fx.size(), 2u);
    EXPECT_EQ(added->fxGuid, host.fxGuidText(project->master, 1));
    EXPECT_EQ(added->trackKey, "MASTER");
    EXPECT_EQ(added->placement, NormGainStagePlacement::master);
    EXPECT_TRUE(sameNormGainStageIdentity(discovered(), *added));
    EXPECT_EQ(adapter->readNormGainStageState(*added)->gainDb, 0.0);
    EXPECT_FALSE(adapter->appendNormGainStageToMaster()); // there is a stage now

    // Not in another project, and not by an adapter that added nothing.
    ReaProject* other = host.addProject();
    host.selectProject(other);
    EXPECT_FALSE(adapter->removeInsertedNormGainStage(*added));
    host.selectProject(project);
    // A new adapter over the same host has no record of an insertion, so even a correct identity
    // does not let it remove the stage.
    EXPECT_FALSE(makeReaperHostAdapter(api())->removeInsertedNormGainStage(*added));
    EXPECT_EQ(project->master->fx.size(), 2u);

    ASSERT_TRUE(adapter->removeInsertedNormGainStage(*added));
    ASSERT_EQ(project->master->fx.size(), 1u);
    EXPECT_EQ(project->master->fx[0].name, "ReaLimit");
    EXPECT_TRUE(adapter->removeInsertedNormGainStage(*added)); // already gone

    // A stage found by slot is gone once no stage is found.
    NormGainStageIdentity bySlot = *added;
    // Without a GUID only the slot is left to go by. The chain now ends at slot 0 and the project
    // holds no stage, so the removal counts as done.
    bySlot.fxGuid.clear();
    bySlot.bySlot = 1;
    bySlot.fxSlot = 1;
    EXPECT_TRUE(adapter->removeInsertedNormGainStage(bySlot));
    // This new stage lands in slot 1, the very slot the identity names, but it is not the one that
    // was added, so it must not be removed.
    host.appendFx(project->master, host.newStaticNormGain());
    EXPECT_FALSE(adapter->removeInsertedNormGainStage(bySlot));
}

TEST_F(ReaperNormGainTest, AGainWriteChangesOnlyTheStateLineOfALargeTrackChunk) {
    host.addFx(vocal, "ReaEQ", {});
    host.appendFx(vocal, host.newStaticNormGain());
    host.addTrackEnvelope(vocal, "<VOLENV2")->points = {{1.0, 700.0}};
    // At 26 characters or more a line, 3000 lines give at least 78,000 bytes, which takes the
    // chunk past the 65,536 checked below.
    for (int i = 0; i < 3000; ++i) {
        vocal->uiLines.push_back("LAYOUT \"Line " + std::to_string(i) + "\" 0.333 0.25");
    }
    const NormGainStageIdentity identity = discovered();
    const std::string before = trackChunk(vocal);
    ASSERT_GT(before.size(), 64u * 1024u);
    ASSERT_TRUE(adapter->setNormGainStageGainDb(identity, -9.5));
    const std::string after = trackChunk(vocal);

    std::istringstream beforeLines(before);
    std::istringstream afterLines(after);
    std::vector<std::pair<std::string, std::string>> changed;
    // The loop stops at the end of the shorter chunk, so lines added or lost at the end would go
    // unseen here. The newline count below covers that.
    for (std::string a, b; std::getline(beforeLines, a) && std::getline(afterLines, b);) {
        if (a != b) {
            changed.emplace_back(a, b);
        }
    }
    EXPECT_EQ(std::count(before.begin(), before.end(), '\n'),
              std::count(after.begin(), after.end(), '\n'));
    EXPECT_EQ(changed, (std::vector<std::pair<std::string, std::string>>{
                           {"AACAPwAAAAA=", encodeNormGainState(-9.5)}}));

    // A chunk this side cannot read is neither read nor written.
    const int writes = host.callCount("SetTrackStateChunk");
    // The filter alters the chunk as it is read: first a second FX chain before the closing line,
    // then the closing line cut off, then one closing line too many.
    for (const std::function<std::string(std::string)>& damage :
         std::vector<std::function<std::string(std::string)>>{
             [](std::string chunk) { return chunk.insert(chunk.size() - 2, "<FXCHAIN\n>\n"); },
             [](std::string chunk) { return chunk.substr(0, chunk.size() - 2); },
             [](std::string chunk) { return chunk + ">\n"; }}) {
        host.trackChunkFilter = damage;
        EXPECT_FALSE(adapter->readNormGainStageState(identity));
        EXPECT_FALSE(adapter->setNormGainStageGainDb(identity, 1.0));
    }
    EXPECT_EQ(host.callCount("SetTrackStateChunk"), writes);
}

TEST_F(ReaperNormGainTest, AWinnerApplyIsOneUndoPointNamedByItsOutcome) {
    const std::uint64_t identity = adapter->currentProjectIdentity();
    // An identity that is not the current project's is refused, and no block is opened for it.
    EXPECT_FALSE(adapter->beginWinnerApplyUndo(identity + 1));
    for (const bool applied : {true, false}) {
        ASSERT_TRUE(adapter->beginWinnerApplyUndo(identity));
        EXPECT_FALSE(adapter->beginWinnerApplyUndo(identity)); // one at a time
        // Changes the project inside the block, so that the undo point has an edit to cover.
        vocal->info["D_VOL"] = 0.5;
        adapter->endWinnerApplyUndo(identity + 1, applied); // not this block
        // The end with a foreign identity must leave the block open, so that the matching end can
        // still close it.
        EXPECT_EQ(project->undoBlockDepth, 1);
        adapter->endWinnerApplyUndo(identity, applied);
        EXPECT_EQ(project->undoBlockDepth, 0);
        EXPECT_EQ(project->undoStates.back().description,
                  applied ? "Tonvik: Apply winner" : "Tonvik: Interrupted winner apply");
    }
    // The begin checks for the closing function first: a block opened without it could not be
    // closed again, so the depth has to stay 0.
    host.removeFunction("Undo_EndBlock2");
    EXPECT_FALSE(adapter->beginWinnerApplyUndo(identity));
    EXPECT_EQ(project->undoBlockDepth, 0);
}

} // namespace
} // namespace tonvik::test
