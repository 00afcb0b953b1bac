#include "ReaperScene.h"

#include "reaper/ReaperLookup.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/ReaperStateChunk.h"
#include "reaper/ReaperValueText.h"
#include "reaper/audition/ReaperAuditionTrack.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

namespace tonvik::test {
namespace {

class ReaperLookupTest : public ReaperScene {
  protected:
    MediaTrack* drums = host.addTrack(project, "Drums");
    MediaTrack* bass = host.addTrack(project, "Bass");
    MediaTrack* reverb = host.addTrack(project, "Reverb");

    TargetIdentity fxTarget(TargetKind kind, MediaTrack* track, std::string fxGuid, int slot,
                            int parameter) {
        TargetIdentity identity;
        identity.kind = kind;
        identity.fxParameter =
            FxParameterAddress{host.trackGuidText(track), std::move(fxGuid), slot, parameter, 0};
        return identity;
    }
};

TEST_F(ReaperLookupTest, FindsTracksByGuidAndTheMasterByItsKey) {
    EXPECT_EQ(findTrackByGuid(api(), host.trackGuidText(bass), adapter.get()), bass);
    EXPECT_EQ(findTrackByGuid(api(), host.trackGuidText(project->master), adapter.get()),
              project->master);
    EXPECT_EQ(findTrackByGuid(api(), "{00000000-0000-0000-0000-000000000000}", adapter.get()),
              nullptr);

    const int guidReads = host.callCount("GetTrackGUID");
    EXPECT_EQ(findTrackByGuid(api(), "MASTER", adapter.get()), project->master);
    EXPECT_EQ(host.callCount("GetTrackGUID"), guidReads);
}

TEST_F(ReaperLookupTest, AKnownTrackOrFxIsFoundAgainWithoutAWalk) {
    host.addFx(reverb, "EQ", {{"Gain", "gain", 0.5}});
    host.addFx(reverb, "Comp", {{"Ratio", "ratio", 0.5}});
    const std::string track = host.trackGuidText(reverb);
    const std::string fx = host.fxGuidText(reverb, 1);
    ASSERT_EQ(findTrackFxSlotByGuid(api(), track, fx, adapter.get()), 1);

    host.clearCallLog();
    EXPECT_EQ(findTrackByGuid(api(), host.trackGuidText(drums), adapter.get()), drums);
    EXPECT_EQ(findTrackFxSlotByGuid(api(), track, fx, adapter.get()), 1);
    for (const char* walk : {"GetTrack", "GetTrackGUID", "CountTracks", "TrackFX_GetFXGUID"}) {
        EXPECT_EQ(std::count(host.callLog().begin(), host.callLog().end(), walk), 0) << walk;
    }
}

// Each edit a lookup depends on: what the adapter answers after it is what a fresh walk
// (an adapter that learned nothing yet) answers, for every track and FX known before it.
TEST_F(ReaperLookupTest, ALookupAfterAnEditAnswersAsAFreshWalk) {
    host.addFx(bass, "EQ", {{"Gain", "gain", 0.5}});
    host.addFx(bass, "Comp", {{"Ratio", "ratio", 0.5}});
    host.addFx(reverb, "Verb", {{"Size", "size", 0.5}});
    host.addFx(project->master, "Limiter", {{"Ceiling", "ceiling", 0.5}});
    host.addFx(project->master, "Meter", {{"Window", "window", 0.5}});
    struct Key {
        std::string track;
        std::string fx;
    };
    // The master by its key first: its lookup needs no walk, and must still not answer from
    // what was learned before the edit.
    std::vector<Key> keys;
    for (int fx = 0; fx < 2; ++fx) {
        keys.push_back({"MASTER", host.fxGuidText(project->master, fx)});
    }
    for (MediaTrack* track : {drums, bass, reverb, project->master}) {
        keys.push_back({host.trackGuidText(track), ""});
        for (std::size_t fx = 0; fx < track->fx.size(); ++fx) {
            keys.push_back(
                {host.trackGuidText(track), host.fxGuidText(track, static_cast<int>(fx))});
        }
    }
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"a track moved", [&] { host.moveTrack(reverb, 0); }},
        {"a track deleted", [&] { host.deleteTrack(bass); }},
        {"a track added in front", [&] { host.moveTrack(host.addTrack(project, "New"), 0); }},
        {"an FX moved",
         [&] {
             std::swap(bass->fx[0], bass->fx[1]);
             host.touch(project);
         }},
        {"an FX removed",
         [&] {
             bass->fx.erase(bass->fx.begin());
             host.touch(project);
         }},
        {"an FX moved on the master",
         [&] {
             std::swap(project->master->fx[0], project->master->fx[1]);
             host.touch(project);
         }},
        {"the project reopened at its address",
         [&] {
             const standin::ProjectFile file = host.saveProject(project);
             const int changes = project->changeCount;
             host.closeProject(project);
             host.openProject(file, project);
             project->changeCount = changes; // a new project may well count the same
         }},
        {"another project selected", [&] { host.selectProject(host.addProject()); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        for (const Key& key : keys) {
            findTrackByGuid(api(), key.track, adapter.get());
            findTrackFxSlotByGuid(api(), key.track, key.fx, adapter.get());
        }
        edit();
        const std::unique_ptr<HostAdapter> fresh = makeReaperHostAdapter(api());
        for (const Key& key : keys) {
            EXPECT_EQ(findTrackByGuid(api(), key.track, adapter.get()),
                      findTrackByGuid(api(), key.track, fresh.get()));
            EXPECT_EQ(findTrackFxSlotByGuid(api(), key.track, key.fx, adapter.get()),
                      findTrackFxSlotByGuid(api(), key.track, key.fx, fresh.get()));
        }
        EXPECT_EQ(host.deletedTrackUses(), 0);
    }
}

// A value written moves REAPER's change count but no track or FX: the lookups after it find
// the controls without a walk, and an edit made after the write is still seen.
TEST_F(ReaperLookupTest, AValueWriteKeepsWhatTheLookupsLearned) {
    host.addFx(reverb, "EQ", {{"Gain", "gain", 0.5}, {"Freq", "freq", 0.5}});
    const std::string eq = host.fxGuidText(reverb, 0);
    const TargetIdentity gain = fxTarget(TargetKind::fxParameter, reverb, eq, 0, 0);
    const TargetIdentity freq = fxTarget(TargetKind::fxParameter, reverb, eq, 0, 1);
    ASSERT_TRUE(adapter->setTargetValue(gain, 0.25));
    host.clearCallLog();
    ASSERT_TRUE(adapter->setTargetValue(freq, 0.75));
    ASSERT_TRUE(adapter->setTargetValue(gain, 0.5));
    EXPECT_EQ(adapter->getTargetValue(freq), 0.75);
    for (const char* walk : {"GetTrack", "GetTrackGUID", "CountTracks"}) {
        EXPECT_EQ(std::count(host.callLog().begin(), host.callLog().end(), walk), 0) << walk;
    }
    EXPECT_EQ(std::count(host.callLog().begin(), host.callLog().end(), "TrackFX_GetFXGUID"), 2)
        << "only each write's own check of its slot";

    const std::string drumsGuid = host.trackGuidText(drums);
    const std::string bassGuid = host.trackGuidText(bass);
    host.moveTrack(reverb, 0);
    host.deleteTrack(bass);
    ASSERT_TRUE(adapter->setTargetValue(gain, 0.25));
    // A track deleted inside the write moves the count by one more.
    host.afterCall("TrackFX_SetParamNormalized", 1, [&] { host.deleteTrack(drums); });
    ASSERT_TRUE(adapter->setTargetValue(freq, 0.25));
    const std::unique_ptr<HostAdapter> fresh = makeReaperHostAdapter(api());
    for (const std::string& guid : {drumsGuid, bassGuid, host.trackGuidText(reverb)}) {
        EXPECT_EQ(findTrackByGuid(api(), guid, adapter.get()),
                  findTrackByGuid(api(), guid, fresh.get()));
    }
    EXPECT_EQ(host.deletedTrackUses(), 0);
}

// Within a batch of reads the project's key is read by the first lookup only; a tab switched
// during a read of the batch is followed by the lookups after it, and so is a switch back.
TEST_F(ReaperLookupTest, ABatchReadsTheKeyOnceAndFollowsATabSwitchedDuringIt) {
    host.addFx(bass, "EQ", {{"Gain", "gain", 0.5}});
    ReaProject* copy = host.openProject(host.saveProject(project)); // the same GUIDs
    host.selectProject(project);
    const std::string guid = host.trackGuidText(bass);
    const auto calls = [&](const char* name) {
        return std::count(host.callLog().begin(), host.callLog().end(), name);
    };
    const HostAdapter::ReadBatch batch(*adapter);
    host.clearCallLog();
    for (int lookup = 0; lookup < 3; ++lookup) {
        EXPECT_EQ(findTrackByGuid(api(), guid, adapter.get()), bass);
        EXPECT_EQ(findTrackFxSlotByGuid(api(), guid, host.fxGuidText(bass, 0), adapter.get()), 0);
    }
    EXPECT_EQ(calls("GetProjectStateChangeCount"), 1);
    EXPECT_EQ(calls("GetMasterTrack"), 1);
    EXPECT_LE(calls("EnumProjects"), static_cast<long>(host.callLog().size()) / 2 + 1);

    for (ReaProject* tab : {copy, project}) {
        host.switchProjectAfterCall("GetSetMediaTrackInfo_String", 1, tab);
        EXPECT_FALSE(adapter->trackExists(guid)); // the switch came during its read
        EXPECT_EQ(findTrackByGuid(api(), guid, adapter.get()), tab->tracks.at(1));
    }
    // A call the adapter made no check after, the caller's own between two reads.
    host.switchProjectAfterCall("CountTracks", 1, copy);
    (void)reaperapi::fetch<reaperapi::CountTracks>(api())(nullptr);
    EXPECT_EQ(findTrackByGuid(api(), guid, adapter.get()), copy->tracks.at(1));
}

// A track found in a batch is found again from what the batch kept only while that stands:
// after a lookup that could not be sure, a tab switched away and back during a read, or the
// batch's end, every lookup answers as a fresh walk would.
TEST_F(ReaperLookupTest, ATrackKeptByABatchAnswersAsAFreshWalkAfterEachFault) {
    ReaProject* otherProject = host.addProject();
    host.selectProject(project);
    TargetIdentity drumsVolume;
    drumsVolume.kind = TargetKind::trackVolume;
    drumsVolume.trackGuid = host.trackGuidText(drums);
    struct Case {
        const char* name;
        MediaTrack* first;               // found before the fault, in the same batch
        std::function<void()> fault;     // a read that meets the fault
        std::function<void()> afterward; // what the host does before the lookups are compared
        bool newBatch;                   // the lookups compared come in a batch of their own
        MediaTrack* sought;              // looked up first of all then
    };
    const std::vector<Case> cases = {
        {"a track's GUID could not be read during a walk", drums,
         [&] {
             host.failCall("GetTrackGUID");
             findTrackByGuid(api(), host.trackGuidText(bass), adapter.get());
         },
         [] {}, false, bass},
        {"the tab moved away during a read and back", drums,
         [&] {
             host.switchProjectAfterCall("GetTrackName", 1, otherProject);
             adapter->currentTrackName(drumsVolume);
         },
         [&] { host.selectProject(project); }, false, drums},
        {"the track was renamed and moved after the batch", bass, [] {},
         [&] {
             host.renameTrack(bass, "Bass 2");
             host.moveTrack(bass, 0);
         },
         true, bass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.touch(project); // every lookup walks afresh
        std::optional<HostAdapter::ReadBatch> batch(std::in_place, *adapter);
        findTrackByGuid(api(), host.trackGuidText(c.first), adapter.get());
        c.fault();
        host.clearCallFaults();
        c.afterward();
        if (c.newBatch) {
            batch.emplace(*adapter);
        }
        std::vector<std::string> guids = {host.trackGuidText(c.sought)};
        for (MediaTrack* track : project->tracks) {
            guids.push_back(host.trackGuidText(track));
        }
        for (const std::string& guid : guids) {
            const std::unique_ptr<HostAdapter> fresh = makeReaperHostAdapter(api());
            EXPECT_EQ(findTrackByGuid(api(), guid, adapter.get()),
                      findTrackByGuid(api(), guid, fresh.get()));
        }
    }
}

// A failed count answers none, as an empty project, chain or send list does: a lookup that
// meets one answers what REAPER holds, and so does every lookup after it.
// A project not yet edited counts 0 changes, and a failed count read answers 0 too: it must
// not bring back what was learned before an edit. An FX of which nothing could be read is no
// fact about it either.
TEST_F(ReaperLookupTest, AFailedChangeCountOrStageReadIsNeverKept) {
    const int stage = host.addFx(drums, "JS: Loudness stage", {{"Gain", "gain", 0.5}},
                                 "Effects/TONVIK_Norm_Gain_Static.jsfx", "JS");
    const std::string drumsGuid = host.trackGuidText(drums);
    const std::string stageGuid = host.fxGuidText(drums, stage);
    const std::string bassGuid = host.trackGuidText(bass);
    project->changeCount = 0;
    EXPECT_TRUE(adapter->trackExists(bassGuid));
    host.deleteTrack(bass);
    host.failCall("GetProjectStateChangeCount");
    EXPECT_FALSE(adapter->trackExists(bassGuid));
    host.clearCallFaults();

    host.failCall("TrackFX_GetNamedConfigParm");
    host.failCall("TrackFX_GetFXName");
    (void)adapter->findFxSlotByGuid(drumsGuid, stageGuid);
    host.clearCallFaults();
    EXPECT_EQ(adapter->findFxSlotByGuid(drumsGuid, stageGuid), std::nullopt);
}

TEST_F(ReaperLookupTest, AFailedCountIsNeverTakenForAnEmptyList) {
    host.addFx(bass, "EQ", {{"Gain", "gain", 0.5}});
    host.addFx(bass, "Comp", {{"Ratio", "ratio", 0.5}});
    host.addSend(bass, reverb);
    const std::string bassGuid = host.trackGuidText(bass);
    const std::string compGuid = host.fxGuidText(bass, 1);
    const TargetIdentity compRatio = fxTarget(TargetKind::fxParameter, bass, compGuid, 1, 0);
    const TargetIdentity slotRatio = fxTarget(TargetKind::fxParameter, bass, "", 1, 0);
    for (const char* count : {"CountTracks", "TrackFX_GetCount", "GetTrackNumSends"}) {
        SCOPED_TRACE(count);
        const auto lookups = [&](const char* failing) {
            if (failing != nullptr) {
                host.touch(project); // read afresh, then again under the same key
            }
            const auto fault = [&] {
                if (failing != nullptr) {
                    host.failCall(failing);
                }
            };
            fault();
            EXPECT_TRUE(adapter->trackExists(bassGuid));
            fault();
            EXPECT_EQ(adapter->findFxSlotByGuid(bassGuid, compGuid), 1);
            fault();
            EXPECT_TRUE(adapter->fxSlotExists(bassGuid, 1));
            fault();
            EXPECT_EQ(adapter->resolveSendSlot({bassGuid, host.trackGuidText(reverb), 0}), 0);
            fault();
            EXPECT_EQ(adapter->resolveSendSlot({bassGuid, "", 0}), 0);
            fault();
            const auto byGuid = resolveFxTargetParameter(api(), compRatio, adapter.get());
            EXPECT_TRUE(byGuid && byGuid->fx == 1);
            fault();
            const auto bySlot = resolveFxTargetParameter(api(), slotRatio, adapter.get());
            EXPECT_TRUE(bySlot && bySlot->fx == 1);
            host.clearCallFaults();
        };
        lookups(count);
        lookups(nullptr);
    }
}

TEST_F(ReaperLookupTest, SendsResolveByDestinationAndFallBackToTheSlot) {
    const int toReverb = host.addSend(drums, reverb);
    host.addSend(drums, project->master);
    const std::string source = host.trackGuidText(drums);
    const std::string reverbGuid = host.trackGuidText(reverb);

    EXPECT_EQ(adapter->resolveSendSlot({source, reverbGuid, 7}), toReverb);
    EXPECT_EQ(adapter->resolveSendSlot({source, "", 1}), 1);
    EXPECT_EQ(adapter->resolveSendSlot({source, "", 2}), std::nullopt); // slot == count
    EXPECT_EQ(adapter->resolveSendSlot({source, reverbGuid, -1}), std::nullopt);
    EXPECT_EQ(adapter->resolveSendSlot({source, host.trackGuidText(bass), 0}), std::nullopt);

    // A send to the master whose GUID cannot be read is addressed as "MASTER".
    project->master->guidReadable = false;
    EXPECT_EQ(sendDestinationTrackGuid(api(), drums, 1, adapter.get()), "MASTER");
    EXPECT_EQ(adapter->resolveSendSlot({source, "MASTER", 0}), 1);

    // Two sends to one destination: neither is addressable, whatever the slot says.
    host.addSend(drums, reverb);
    EXPECT_EQ(adapter->resolveSendSlot({source, reverbGuid, toReverb}), std::nullopt);
}

TEST_F(ReaperLookupTest, FxTargetsResolveByGuidWithTheSlotOnlyForParameters) {
    host.addFx(bass, "ReaEQ", {{"Gain", "gain", 0.5}});
    host.addFx(bass, "ReaComp", {{"Ratio", "ratio", 0.2}});
    const int third = host.addFx(bass, "ReaDelay", {{"Length", "len", 0.1}});
    const std::string delayGuid = host.fxGuidText(bass, third);

    const auto bySlot = resolveFxTargetParameter(
        api(), fxTarget(TargetKind::fxParameter, bass, "", 2, 0), adapter.get());
    ASSERT_TRUE(bySlot);
    EXPECT_EQ(bySlot->fx, 2);
    EXPECT_FALSE(resolveFxTargetParameter(api(), fxTarget(TargetKind::fxParameter, bass, "", 3, 0),
                                          adapter.get()));
    EXPECT_FALSE(resolveFxTargetParameter(api(), fxTarget(TargetKind::fxWet, bass, "", 2, -1),
                                          adapter.get()));

    const auto wet = resolveFxTargetParameter(
        api(), fxTarget(TargetKind::fxWet, bass, delayGuid, 0, -1), adapter.get());
    ASSERT_TRUE(wet);
    EXPECT_EQ(wet->fx, 2);
    EXPECT_EQ(wet->parameter, 1); // after the plug-in's one parameter

    // The FX GUID wins over a stale slot.
    host.moveTrack(bass, 0);
    std::swap(bass->fx[0], bass->fx[2]);
    EXPECT_EQ(adapter->findFxSlotByGuid(host.trackGuidText(bass), delayGuid), 0);
    TargetIdentity inputChain = fxTarget(TargetKind::fxParameter, bass, delayGuid, 0, 0);
    inputChain.fxParameter->chainLocation = kInputFxChain;
    EXPECT_FALSE(resolveFxTargetParameter(api(), inputChain, adapter.get()));
}

TEST_F(ReaperLookupTest, NormGainInstancesAndAuditionTracksAreNeverTargets) {
    const int stage = host.addFx(bass, "JS: Loudness stage", {{"Gain", "gain", 0.5}},
                                 "Effects/TONVIK_Norm_Gain_Static.jsfx", "JS");
    const int named = host.addFx(bass, "JS: My Tonvik Norm Gain copy", {}, "", "JS");
    const int plain = host.addFx(bass, "ReaEQ", {{"Gain", "gain", 0.5}});
    const std::string bassGuid = host.trackGuidText(bass);

    EXPECT_EQ(adapter->findFxSlotByGuid(bassGuid, host.fxGuidText(bass, stage)), std::nullopt);
    EXPECT_FALSE(adapter->fxSlotExists(bassGuid, named));
    EXPECT_TRUE(adapter->fxSlotExists(bassGuid, plain));
    EXPECT_FALSE(adapter->fxSlotExists(bassGuid, 3));
    EXPECT_FALSE(resolveFxTargetParameter(
        api(), fxTarget(TargetKind::fxParameter, bass, host.fxGuidText(bass, stage), 0, 0),
        adapter.get()));

    EXPECT_TRUE(adapter->trackExists(bassGuid));
    EXPECT_TRUE(adapter->trackExists("MASTER"));
    for (const char* role : {"A", "B"}) {
        bass->strings[kAuditionRoleKey] = role;
        EXPECT_FALSE(adapter->trackExists(bassGuid)) << role;
    }
    bass->strings[kAuditionRoleKey] = "AB";
    EXPECT_TRUE(adapter->trackExists(bassGuid));
}

TEST_F(ReaperLookupTest, ReadersGiveNamesAndFallBackWhenRenderersAreMissing) {
    host.addSend(drums, bass);
    host.addSend(drums, reverb);
    EXPECT_EQ(sendDisplayName(api(), drums, 1, adapter.get()), "Reverb");
    host.renameTrack(reverb, "");
    EXPECT_EQ(sendDisplayName(api(), drums, 1, adapter.get()), "Track 3");
    // When the destination cannot be read, REAPER's send name answers; REAPER numbers the
    // track's hardware outputs before its sends there.
    host.addHardwareOutput(drums, "Out 1/2");
    drums->sends[1].name = "Send to bus";
    host.failCall("GetSetTrackSendInfo");
    EXPECT_EQ(sendDisplayName(api(), drums, 1, adapter.get()), "Send to bus");

    EXPECT_TRUE(writeSendInfoValue(api(), drums, 0, "D_VOL", 0.5));
    EXPECT_DOUBLE_EQ(readSendInfoValue(api(), drums, 0, "D_VOL"), 0.5);
    EXPECT_FALSE(writeSendInfoValue(api(), drums, -1, "D_VOL", 0.5));
    EXPECT_TRUE(writeTrackInfoValue(api(), bass, "D_PAN", -0.25));
    EXPECT_DOUBLE_EQ(readTrackInfoValue(api(), bass, "D_PAN"), -0.25);

    EXPECT_EQ(reaperVolumeLabel(api(), 1.0), "+0.00dB");
    EXPECT_EQ(reaperPanLabel(api(), -0.5), "50%L");
    host.removeFunction("mkvolstr");
    host.removeFunction("mkpanstr");
    EXPECT_EQ(reaperVolumeLabel(api(), 0.0), "-inf dB");
    EXPECT_EQ(reaperVolumeLabel(api(), 0.5), "-6.02 dB");
    EXPECT_EQ(reaperPanLabel(api(), 4e-7), "center");
    EXPECT_EQ(reaperPanLabel(api(), -0.5), "50% L");
    EXPECT_EQ(reaperPanLabel(api(), 1.0), "100% R");

    EXPECT_EQ(compactValueLabel(0.123456789), "0.123457");
    EXPECT_TRUE(isBareNumericValueLabel(" -3.5 "));
    EXPECT_FALSE(isBareNumericValueLabel("-3.5 dB"));
    EXPECT_EQ(automationWriteUnsupportedReasonForKind(TargetKind::sendPan),
              "Send pan automation Write/Replace unsupported; use Exclude");
    EXPECT_STREQ(trackValueKey(TargetKind::trackPhaseInvert), "B_PHASE");
    EXPECT_EQ(trackValueKey(TargetKind::sendVolume), nullptr);
    EXPECT_STREQ(sendValueKey(TargetKind::sendVolume), "D_VOL");
    EXPECT_EQ(sendValueKey(TargetKind::fxWet), nullptr);
}

TEST(ReaperStateChunkTest, GrowsUntilTheChunkEndsInsideTheBuffer) {
    struct Chunk {
        std::string text;
        std::vector<int> sizes;
    } chunk{std::string(200 * 1024, 'x'), {}};
    const auto getter = [](Chunk* object, char* buffer, int size, bool) {
        object->sizes.push_back(size);
        std::strncpy(buffer, object->text.c_str(), static_cast<std::size_t>(size));
        return true;
    };
    const std::optional<std::string> text = readReaperStateChunk<Chunk>(+getter, &chunk);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, chunk.text);
    EXPECT_EQ(chunk.sizes, (std::vector<int>{65536, 131072, 262144}));

    chunk.text.assign(64 * 1024 * 1024, 'y');
    chunk.sizes.clear();
    EXPECT_EQ(readReaperStateChunk<Chunk>(+getter, &chunk), std::nullopt);
    EXPECT_EQ(chunk.sizes.size(), 11u);
    EXPECT_EQ(readReaperStateChunk<Chunk>(nullptr, &chunk), std::nullopt);
}

} // namespace
} // namespace tonvik::test
