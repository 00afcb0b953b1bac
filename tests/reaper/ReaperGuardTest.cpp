#include "ReaperScene.h"

#include "model/AdjustTargetText.h"
#include "model/TargetDiscovery.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperLookup.h"
#include "reaper/projectstate/ReaperProjectState.h"

#include <algorithm>
#include <functional>
#include <set>

namespace tonvik::test {
namespace {

class ReaperGuardTest : public ReaperScene {
  protected:
    ReaProject* other = host.addProject("/Users/mix/Songs/Other.rpp");
    MediaTrack* keys = host.addTrack(project, "Keys");
    MediaTrack* pad = host.addTrack(project, "Pad");

    // Runs the operation once undisturbed to learn its calls, then once per REAPER call with a
    // tab switch right after that call: every run must end with the neutral answer and make
    // no further call than the guard's own reads of the active tab. (A switch right after a
    // guard read is only seen by the next check, after the next call.) The last call is left
    // out only for an operation that has finished its work before it.
    void expectEverySwitchStops(const std::function<bool()>& operationSucceeded,
                                const std::function<void()>& reset, bool lastCallToo = true) {
        reset();
        const std::size_t start = host.callLog().size();
        ASSERT_TRUE(operationSucceeded());
        const std::vector<std::string> calls(
            host.callLog().begin() + static_cast<std::ptrdiff_t>(start), host.callLog().end());
        const std::size_t switches = lastCallToo ? calls.size() : calls.size() - 1;
        for (std::size_t nth = 1; nth <= switches; ++nth) {
            if (calls[nth - 1] == "EnumProjects") {
                continue;
            }
            reset();
            host.selectProject(project);
            const std::size_t position = host.callLog().size();
            host.switchProjectAfterCall("", static_cast<int>(nth), other);
            const bool succeeded = operationSucceeded();
            const std::vector<std::string> after = callsAfter(position + nth);
            EXPECT_FALSE(succeeded) << "switch after " << calls[nth - 1] << " (" << nth << ")";
            EXPECT_TRUE(after.empty())
                << "switch after " << calls[nth - 1] << " (" << nth << "): then " << after.front();
        }
        host.selectProject(project);
    }
};

// By the master's key a lookup ends with GetMasterTrack; by a GUID it scans the tracks.
TEST_F(ReaperGuardTest, ProjectSwitchInsideALookupStopsItAtOnce) {
    const std::vector<std::pair<std::string, MediaTrack*>> lookups = {
        {host.trackGuidText(pad), pad}, {"MASTER", project->master}};
    for (const auto& lookup : lookups) {
        SCOPED_TRACE(lookup.first);
        expectEverySwitchStops(
            [&] { return findTrackByGuid(api(), lookup.first, adapter.get()) == lookup.second; },
            [&] { reaper().lookupCache() = {}; });
    }
}

TEST_F(ReaperGuardTest, ProjectSwitchDuringALoadStopsItWithoutAWriteToEitherProject) {
    const int send = host.addSend(keys, pad);
    CapturedTarget sendTarget;
    sendTarget.identity.kind = TargetKind::sendPan;
    sendTarget.identity.send = SendAddress{{host.trackGuidText(keys), "", send}};
    CapturedTarget gone;
    gone.identity.kind = TargetKind::trackVolume;
    gone.identity.trackGuid = "{DELETED}";
    const int fx = host.addFx(pad, "ReaVerb", {{"Size", "size", 0.3}});
    CapturedTarget wet;
    wet.identity.kind = TargetKind::fxWet;
    wet.identity.fxParameter =
        FxParameterAddress{host.trackGuidText(pad), host.fxGuidText(pad, fx), -1, -1, 0};
    AdjustTargetList stored;
    stored.targets = {sendTarget, gone, wet};
    for (CapturedTarget& target : stored.targets) {
        target.stableId = stableTargetId(target.identity);
    }
    const std::string text = serializeAdjustTargets(stored);

    // Undisturbed, the load reads every value and writes the list back without the gone one.
    const auto reset = [&] {
        host.setProjectExtState(project, kExtensionSection, kAdjustTargetsKey, text);
        reaper().lookupCache() = {};
    };
    reset();
    ASSERT_EQ(adapter->loadAdjustTargets().targets.size(), 2u);
    ASSERT_NE(host.projectExtState(project, kExtensionSection, kAdjustTargetsKey), text);

    // The load's last call marks the project dirty after the list is written back.
    expectEverySwitchStops(
        [&] {
            return !adapter->loadAdjustTargets().targets.empty() &&
                   host.projectExtState(project, kExtensionSection, kAdjustTargetsKey) != text;
        },
        reset, false);
    EXPECT_TRUE(other->extState.empty());
}

// Reads, writes, search mapping, both captures and the FX instance list, each with a switch
// after every one of its REAPER calls.
TEST_F(ReaperGuardTest, ProjectSwitchInsideAValueOrCaptureOperationStopsItAtOnce) {
    const int send = host.addSend(keys, pad);
    const int fx = host.addFx(pad, "ReaEQ", {{"Gain", "gain", 0.5}}, "reaeq");
    TargetIdentity gain;
    gain.kind = TargetKind::fxParameter;
    gain.fxParameter =
        FxParameterAddress{host.trackGuidText(pad), host.fxGuidText(pad, fx), fx, 0, 0};
    TargetIdentity sendVolume;
    sendVolume.kind = TargetKind::sendVolume;
    sendVolume.send = SendAddress{{host.trackGuidText(keys), host.trackGuidText(pad), send}};
    TargetIdentity volume;
    volume.kind = TargetKind::trackVolume;
    volume.trackGuid = host.trackGuidText(keys);

    const FxInstanceReference instance{
        host.trackGuidText(pad), host.fxGuidText(pad, fx), fx, FxInstanceLocation::track, "Pad", 2};

    struct Operation {
        const char* name;
        std::function<void()> prepare;
        std::function<bool()> succeeded;
    };
    const std::vector<Operation> operations = {
        {"getTargetValue (FX)", [] {}, [&] { return adapter->getTargetValue(gain).has_value(); }},
        {"getTargetValue (send)", [] {},
         [&] { return adapter->getTargetValue(sendVolume).has_value(); }},
        {"setTargetValue", [] {}, [&] { return adapter->setTargetValue(gain, 0.3); }},
        {"resolveTargetSearchValue (FX)", [] {},
         [&] { return adapter->resolveTargetSearchValue(gain, 0.7).has_value(); }},
        {"resolveTargetSearchValue (volume)", [] {},
         [&] { return adapter->resolveTargetSearchValue(volume, 0.5).has_value(); }},
        {"captureLastTouchedTarget", [&] { host.touchParameter(pad, fx, 0); },
         [&] { return adapter->captureLastTouchedTarget().has_value(); }},
        {"captureChangedNativeMixerTarget",
         [&] {
             adapter->beginNativeMixerTargetWatch();
             keys->info["D_PAN"] = 0.5;
             host.touch(project); // the edit REAPER records
         },
         [&] { return adapter->captureChangedNativeMixerTarget().has_value(); }},
        {"enumerateEligibleFxInstances", [] {},
         [&] { return !adapter->enumerateEligibleFxInstances().empty(); }},
        // And the other operations of the same families.
        {"targetValueLabel", [] {}, [&] { return !adapter->targetValueLabel(gain, 0.2).empty(); }},
        {"reliableDiscreteTargetValues", [&] { pad->fx[0].parameters[0].step = 0.5; },
         [&] { return !adapter->reliableDiscreteTargetValues(gain).empty(); }},
        {"resolveTargetSearchCoordinate (volume)", [] {},
         [&] { return adapter->resolveTargetSearchCoordinate(volume, 0.5).has_value(); }},
        {"clearCurrentTouchedTarget", [&] { host.touchParameter(pad, fx, 0); },
         [&] { return adapter->clearCurrentTouchedTarget(); }},
        {"fxParameterFromIdent", [] {},
         [&] { return adapter->fxParameterFromIdent(instance, "gain").has_value(); }},
        {"captureFxProcessorState", [&] { pad->fx[0].states["vst_chunk"] = "QUJD"; },
         [&] { return adapter->captureFxProcessorState(instance).has_value(); }},
        {"applyFxProcessorState", [] {},
         [&] {
             return adapter->applyFxProcessorState(instance,
                                                   {FxProcessorStateKind::ClapChunk, "QUJD"});
         }},
    };
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.name);
        const auto reset = [&] {
            // A fresh adapter each time: nothing remembered shortens a run.
            host.selectProject(project);
            adapter = makeReaperHostAdapter(api());
            pad->fx[0].parameters[0].value = 0.5;
            pad->fx[0].parameters[0].step.reset();
            pad->fx[0].states.clear();
            keys->info["D_PAN"] = 0.0;
            operation.prepare();
        };
        expectEverySwitchStops(operation.succeeded, reset);

        // Each function it calls, missing in turn: never a call through a null pointer (the
        // sanitizers would stop the test), and a write only where REAPER's write was there.
        reset();
        const std::size_t start = host.callLog().size();
        operation.succeeded();
        const std::set<std::string> called(
            host.callLog().begin() + static_cast<std::ptrdiff_t>(start), host.callLog().end());
        for (const std::string& function : called) {
            reset();
            void* served = host.function(function);
            host.removeFunction(function);
            const bool succeeded = operation.succeeded();
            host.restoreFunction(function, served);
            EXPECT_FALSE(succeeded && function.starts_with("TrackFX_Set")) << function;
        }
    }
}

TEST_F(ReaperGuardTest, RaisedGenerationFailsTheGuardEvenInTheSameProject) {
    const NativeOperation operation(api(), adapter.get());
    EXPECT_TRUE(operation.current());
    ++adapter->generation;
    EXPECT_FALSE(operation.current());

    const NativeOperation withoutAdapter(api(), nullptr);
    EXPECT_TRUE(withoutAdapter.current());
    host.selectProject(other);
    EXPECT_FALSE(withoutAdapter.current());
}

TEST_F(ReaperGuardTest, AnInnerOperationKeepsTheOuterOnesProject) {
    {
        const NativeOperation outer(api(), adapter.get());
        host.selectProject(other);
        const NativeOperation inner(api(), adapter.get());
        EXPECT_EQ(inner.project(), project);
        EXPECT_FALSE(inner.current());
    }
    const NativeOperation next(api(), adapter.get());
    EXPECT_EQ(next.project(), other);
    EXPECT_TRUE(next.current());
}

TEST_F(ReaperGuardTest, InsideAGuardedCallerAnOperationBelongsToTheProjectTheCallerChecked) {
    {
        const HostAdapter::ControlOperation command(*adapter);
        ASSERT_TRUE(command.current());
        host.selectProject(other);
        const NativeOperation operation(api(), adapter.get());
        EXPECT_EQ(operation.project(), project);
        EXPECT_FALSE(operation.current());
    }
    // Without a guarded caller, the operation takes the tab that is active; a caller that
    // activates a tab itself goes on there.
    EXPECT_TRUE(NativeOperation(api(), adapter.get()).current());
    {
        const HostAdapter::ControlOperation command(*adapter);
        ASSERT_TRUE(adapter->activateProject(reinterpret_cast<std::uintptr_t>(project)));
        EXPECT_TRUE(NativeOperation(api(), adapter.get()).current());
    }

    // A checked project closed since is never handed to REAPER.
    host.selectProject(project);
    const HostAdapter::ControlOperation command(*adapter);
    host.closeProject(project);
    const NativeOperation operation(api(), adapter.get());
    EXPECT_EQ(operation.project(), nullptr);
    EXPECT_FALSE(operation.current());
    EXPECT_FALSE(adapter->saveAdjustTargets({}));
    EXPECT_TRUE(other->extState.empty());
}

// Two tabs of one project file hold twin controls: the same track and FX GUIDs, other values.
// A command checks its project and writes, reads back, restores and stores; whichever call a
// switch to the twin follows, the twin keeps its values and its state.
TEST_F(ReaperGuardTest, WritesNeverLandInATwinActivatedAfterTheCallersCheck) {
    host.addFx(keys, "ReaEQ", {{"Gain", "gain", 0.5}});
    const standin::ProjectFile file = host.saveProject(project);
    ReaProject* twin = host.openProject(file);
    twin->tracks[0]->info["D_VOL"] = 0.125;
    twin->tracks[0]->fx[0].parameters[0].value = 0.75;
    const standin::ProjectFile twinFile = host.saveProject(twin);
    host.selectProject(project);

    TargetIdentity volume;
    volume.kind = TargetKind::trackVolume;
    volume.trackGuid = host.trackGuidText(keys);
    TargetIdentity gain;
    gain.kind = TargetKind::fxParameter;
    gain.fxParameter =
        FxParameterAddress{host.trackGuidText(keys), host.fxGuidText(keys, 0), 0, 0, 0};
    ASSERT_EQ(host.trackGuidText(twin->tracks[0]), *volume.trackGuid);

    const auto command = [&] {
        const HostAdapter::ControlOperation operation(*adapter);
        if (!operation.current() || !resolveLiveTargetValue(*adapter, volume, 0.25) ||
            !operation.current() || !adapter->setTargetValue(gain, 0.9) || !operation.current() ||
            !adapter->setTargetValue(volume, 1.0) || !operation.current()) {
            return false;
        }
        AdjustTargetList list;
        list.rangeFollowsCenter = true;
        return adapter->saveAdjustTargets(list) && operation.current();
    };
    const auto reset = [&] {
        host.selectProject(project);
        keys->info["D_VOL"] = 1.0;
        keys->fx[0].parameters[0].value = 0.5;
        reaper().lookupCache() = {};
    };
    reset();
    const std::size_t start = host.callLog().size();
    ASSERT_TRUE(command());
    ASSERT_EQ(keys->fx[0].parameters[0].value, 0.9);
    const std::size_t calls = host.callLog().size() - start;
    for (std::size_t nth = 1; nth < calls; ++nth) {
        reset();
        host.switchProjectAfterCall("", static_cast<int>(nth), twin);
        command();
        EXPECT_EQ(twin->tracks[0]->info["D_VOL"], 0.125) << "switch after call " << nth;
        EXPECT_EQ(twin->tracks[0]->fx[0].parameters[0].value, 0.75) << "after call " << nth;
        EXPECT_EQ(twin->extState, twinFile.extState) << "switch after call " << nth;
    }
}

// Every REAPER function a lookup needs, taken away in turn: the neutral answer, and no call
// through a null pointer (the sanitizers would stop the test).
TEST_F(ReaperGuardTest, MissingFunctionGivesTheNeutralAnswer) {
    host.addSend(keys, pad);
    const int fx = host.addFx(pad, "ReaEQ", {{"Gain", "gain", 0.5}});
    TargetIdentity wet;
    wet.kind = TargetKind::fxWet;
    wet.fxParameter =
        FxParameterAddress{host.trackGuidText(pad), host.fxGuidText(pad, fx), -1, -1, 0};
    const MixerSendAddress send{host.trackGuidText(keys), host.trackGuidText(pad), 0};

    struct Missing {
        const char* function;
        bool fxNeedsIt;
        bool sendNeedsIt;
    };
    for (const Missing& missing :
         {Missing{"CountTracks", true, true}, Missing{"GetTrack", true, true},
          Missing{"GetMasterTrack", true, true}, Missing{"GetTrackGUID", true, true},
          Missing{"guidToString", true, true}, Missing{"GetTrackNumSends", false, true},
          Missing{"GetSetTrackSendInfo", false, true}, Missing{"TrackFX_GetCount", true, false},
          Missing{"TrackFX_GetFXGUID", true, false},
          Missing{"TrackFX_GetParamFromIdent", true, false}}) {
        ASSERT_TRUE(host.hasFunction(missing.function)) << missing.function;
        void* saved = host.function(missing.function);
        host.removeFunction(missing.function);
        reaper().lookupCache() = {};
        EXPECT_EQ(resolveFxTargetParameter(api(), wet, adapter.get()).has_value(),
                  !missing.fxNeedsIt)
            << missing.function;
        EXPECT_EQ(adapter->resolveSendSlot(send).has_value(), !missing.sendNeedsIt)
            << missing.function;
        host.restoreFunction(missing.function, saved);
    }
    EXPECT_TRUE(resolveFxTargetParameter(api(), wet, adapter.get()));
    EXPECT_TRUE(adapter->resolveSendSlot(send));
}

// The guard reads the active tab once a REAPER call was made since its last read, and only
// then: the tab changes only while REAPER runs.
TEST_F(ReaperGuardTest, AGuardReadsTheActiveTabOnlyAfterACall) {
    const auto countTracks = reaperapi::fetch<reaperapi::CountTracks>(api());
    const std::size_t start = host.callLog().size();
    {
        const NativeOperation operation(api(), adapter.get());
        EXPECT_TRUE(operation.current());
        EXPECT_TRUE(operation.current());
        EXPECT_EQ(host.callLog().size() - start, 1u); // the operation's first read
        const NativeOperation inner(api(), adapter.get());
        EXPECT_EQ(countTracks(inner.project()), 2);
        EXPECT_TRUE(inner.current());
        EXPECT_TRUE(operation.current());
        EXPECT_EQ(std::count(host.callLog().begin() + static_cast<std::ptrdiff_t>(start),
                             host.callLog().end(), "EnumProjects"),
                  2);

        host.switchProjectAfterCall("CountTracks", 1, other);
        countTracks(operation.project());
        EXPECT_FALSE(inner.current());
        EXPECT_FALSE(operation.current());
    }
    // A new operation reads the tab afresh.
    host.selectProject(project);
    const NativeOperation next(api(), adapter.get());
    EXPECT_TRUE(next.current());
}

} // namespace
} // namespace tonvik::test
