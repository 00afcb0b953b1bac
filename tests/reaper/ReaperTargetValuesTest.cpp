/*
 * Checks how the adapter reads, writes and labels the value behind a target identity, whether it
 * is an FX parameter, a wet control, a track control or a send control. The fixture builds one
 * vocal track with a send and an FX, and its helpers turn these into identities of the kind a test
 * asks for. One table takes each kind through the same steps. The other tests move the FX chain
 * between lookup and write, and count REAPER calls to see which labels are remembered and which
 * formatter is asked.
 */
#include "ReaperScene.h"

#include <cmath>
#include <functional>
#include <set>

namespace tonvik::test {
namespace {

class ReaperTargetValuesTest : public ReaperScene {
  protected:
    // These members are initialised in the order they are declared, and the send and the FX need
    // the tracks above them, so the order has to stay.
    MediaTrack* vocal = host.addTrack(project, "Vocal");
    MediaTrack* bus = host.addTrack(project, "Bus");
    int send = host.addSend(vocal, bus);
    int eq = host.addFx(vocal, "ReaEQ", {{"Gain", "gain", 0.5}});

    TargetIdentity trackTarget(TargetKind kind) {
        TargetIdentity identity;
        identity.kind = kind;
        identity.trackGuid = host.trackGuidText(vocal);
        return identity;
    }
    TargetIdentity sendTarget(TargetKind kind) {
        TargetIdentity identity;
        identity.kind = kind;
        identity.send = SendAddress{{host.trackGuidText(vocal), host.trackGuidText(bus), send}};
        return identity;
    }
    // The identity records the FX's GUID next to the slot it has now. That lets the adapter find
    // the FX again after the chain has moved. The wet control is asked for with parameter -1.
    TargetIdentity fxTarget(TargetKind kind, int fx, int parameter) {
        TargetIdentity identity;
        identity.kind = kind;
        identity.fxParameter = FxParameterAddress{host.trackGuidText(vocal),
                                                  host.fxGuidText(vocal, fx), fx, parameter, 0};
        return identity;
    }

    // REAPER calls a label made, other than the guard's and the lookups' reads.
    std::size_t labelCalls(std::size_t since) const {
        static const std::set<std::string> lookups = {"CountTracks",
                                                      "GetTrack",
                                                      "GetMasterTrack",
                                                      "GetProjectStateChangeCount",
                                                      "GetTrackGUID",
                                                      "guidToString",
                                                      "TrackFX_GetCount",
                                                      "TrackFX_GetFXGUID",
                                                      "TrackFX_GetFXName",
                                                      "TrackFX_GetNamedConfigParm",
                                                      "TrackFX_GetParamFromIdent"};
        std::size_t calls = 0;
        for (const std::string& call : callsAfter(since)) {
            // Only calls outside the lookup set count, so the limits below measure the work of
            // making a label and not that of finding the control.
            calls += lookups.contains(call) ? 0 : 1;
        }
        return calls;
    }
};

TEST_F(ReaperTargetValuesTest, EveryKindReadsWritesAndLabelsItsControl) {
    struct Case {
        TargetIdentity target;
        double initial;
        double written;
        const char* writer;
        // The labelled value is separate from the written one, because a label can be asked for
        // any value without setting it.
        double labelled;
        const char* label;
    };
    // Volumes are labelled in decibels: 20 * log10(0.5) is -6.02 and 20 * log10(2) is +6.02. A
    // phase value of exactly 0.5 still reads as normal, while 0.75 reads as inverted.
    const std::vector<Case> cases = {
        {fxTarget(TargetKind::fxParameter, eq, 0), 0.5, 0.25, "TrackFX_SetParamNormalized", 0.25,
         "250.0 Hz"},
        {fxTarget(TargetKind::fxWet, eq, -1), 1.0, 0.4, "TrackFX_SetParamNormalized", 0.375,
         "37.5%"},
        {trackTarget(TargetKind::trackVolume), 1.0, 0.5, "SetMediaTrackInfo_Value", 0.5, "-6.02dB"},
        {trackTarget(TargetKind::trackPan), 0.0, -0.5, "SetMediaTrackInfo_Value", -0.5, "50%L"},
        {trackTarget(TargetKind::trackPhaseInvert), 0.0, 1.0, "SetMediaTrackInfo_Value", 0.5,
         "normal"},
        {sendTarget(TargetKind::sendVolume), 1.0, 2.0, "SetTrackSendInfo_Value", 2.0, "+6.02dB"},
        {sendTarget(TargetKind::sendPan), 0.0, 0.25, "SetTrackSendInfo_Value", 0.0, "C"},
        {sendTarget(TargetKind::sendPhaseInvert), 0.0, 1.0, "SetTrackSendInfo_Value", 0.75,
         "inverted"},
    };
    for (const Case& c : cases) {
        const std::string kind(targetKindName(c.target.kind));
        EXPECT_EQ(adapter->getTargetValue(c.target), c.initial) << kind;
        EXPECT_EQ(adapter->targetValueLabel(c.target, c.labelled), c.label) << kind;

        // A write REAPER refuses answers false and changes nothing.
        host.failCall(c.writer);
        // The fault is used up by this one write, which is why the same write succeeds further
        // down without the fault being cleared.
        EXPECT_FALSE(adapter->setTargetValue(c.target, c.written)) << kind;
        EXPECT_EQ(adapter->getTargetValue(c.target), c.initial) << kind;
        // A value that is not a number never reaches REAPER.
        const int writes = host.callCount(c.writer);
        EXPECT_FALSE(adapter->setTargetValue(c.target, std::nan(""))) << kind;
        EXPECT_EQ(host.callCount(c.writer), writes) << kind;

        ASSERT_TRUE(adapter->setTargetValue(c.target, c.written)) << kind;
        EXPECT_EQ(adapter->getTargetValue(c.target), c.written) << kind;
        // For a send target this is the name of the track the send leaves from, not of the bus it
        // goes to.
        EXPECT_EQ(adapter->currentTrackName(c.target), "Vocal") << kind;
    }

    // A control that is gone, or answers no number, reads none and is not written.
    vocal->info["D_VOL"] = std::nan("");
    EXPECT_EQ(adapter->getTargetValue(trackTarget(TargetKind::trackVolume)), std::nullopt);
    TargetIdentity gone = trackTarget(TargetKind::trackPan);
    // No track has this GUID, so reading gives no value, writing answers false and the name is
    // empty.
    gone.trackGuid = "{GONE}";
    EXPECT_EQ(adapter->getTargetValue(gone), std::nullopt);
    EXPECT_FALSE(adapter->setTargetValue(gone, 0.0));
    EXPECT_EQ(adapter->currentTrackName(gone), "");
    TargetIdentity master = trackTarget(TargetKind::trackPan);
    // The master is addressed by this fixed word instead of a GUID, and the same word comes back
    // as its name.
    master.trackGuid = "MASTER";
    EXPECT_EQ(adapter->currentTrackName(master), "MASTER");
}

// The chain moves after a lookup learned the slot (within a read batch, or right after a
// command read the change count): the write reaches the target's FX where it went, or none.
TEST_F(ReaperTargetValuesTest, AWriteReachesOnlyTheTargetsFxAfterTheChainMoved) {
    // The comp goes in at slot 1 behind the EQ. Both parameters start at 0.5, so a write that
    // landed on the wrong FX would show in the values.
    const int comp = host.addFx(vocal, "Comp", {{"Ratio", "ratio", 0.5}});
    const TargetIdentity ratio = fxTarget(TargetKind::fxParameter, comp, 0);
    const std::vector<standin::Fx> chain = vocal->fx;
    const auto swapChain = [&] {
        std::swap(vocal->fx[0], vocal->fx[1]);
        host.touch(project);
    };
    const auto removeComp = [&] {
        // The slot number is right only while the chain is in its first order, which each round
        // restores at its end.
        vocal->fx.erase(vocal->fx.begin() + comp);
        host.touch(project);
    };
    struct Case {
        const char* name;
        bool batch;
        bool removed;
    };
    for (const Case c : {Case{"swapped within a batch", true, false},
                         Case{"swapped after the change count", false, false},
                         Case{"removed within a batch", true, true},
                         Case{"removed after the change count", false, true}}) {
        SCOPED_TRACE(c.name);
        const int writes = host.callCount("TrackFX_SetParamNormalized");
        // The two lambdas have different types, so one is wrapped explicitly to give both branches
        // a common type.
        const std::function<void()> move =
            c.removed ? std::function<void()>(removeComp) : swapChain;
        {
            // The batch exists only in the cases that ask for one. It ends with the enclosing
            // block, before the chain is checked and put back.
            std::optional<HostAdapter::ReadBatch> batch;
            if (c.batch) {
                batch.emplace(*adapter);
            }
            ASSERT_EQ(adapter->getTargetValue(ratio), 0.5); // the lookup learns slot 1
            if (c.batch) {
                move();
            } else {
                // The read above has already learned the slot, so the move comes right after the
                // next change count read, which is made by the write below.
                host.afterCall("GetProjectStateChangeCount", 1, move);
            }
            EXPECT_EQ(adapter->setTargetValue(ratio, 0.75), !c.removed);
        }
        host.clearCallFaults();
        for (const standin::Fx& fx : vocal->fx) {
            // After a swap the comp holds 0.75 in its new slot and the EQ keeps 0.5. After a
            // removal only the EQ is left, still at 0.5 although it was never the target.
            EXPECT_EQ(fx.parameters[0].value, fx.name == "Comp" ? 0.75 : 0.5) << fx.name;
        }
        // Exactly one write reaches REAPER when the FX is still there and none when it is gone, so
        // a wrong write followed by a corrected one would fail too.
        EXPECT_EQ(host.callCount("TrackFX_SetParamNormalized") - writes, c.removed ? 0 : 1);
        // As it stood before.
        vocal->fx = chain;
        host.touch(project);
    }
}

TEST_F(ReaperTargetValuesTest, LabelsPreferTextsOverNumbersAndRememberWhatOnlyTheCurrentValueSays) {
    const int vintage = host.addFx(vocal, "Vintage", {{"Drive", "drive", 0.1}});
    vocal->fx[static_cast<std::size_t>(vintage)].formatting = standin::Formatting::currentValueOnly;
    const int meter = host.addFx(vocal, "Meter", {{"Level", "level", 0.6}});
    vocal->fx[static_cast<std::size_t>(meter)].formatting = standin::Formatting::bareNumbers;
    const TargetIdentity drive = fxTarget(TargetKind::fxParameter, vintage, 0);
    const TargetIdentity level = fxTarget(TargetKind::fxParameter, meter, 0);

    // Such a plug-in labels only its current value; other values get the bare number.
    EXPECT_EQ(adapter->targetValueLabel(drive, 0.1), "100.0 Hz");
    // The plug-in cannot word 0.3 while its value is 0.1, so the label falls back to the number.
    EXPECT_EQ(adapter->targetValueLabel(drive, 0.3), "0.3");
    ASSERT_TRUE(adapter->setTargetValue(drive, 0.3));
    // The value is moved behind the adapter's back. The plug-in could no longer word 0.3, so the
    // text expected below must have been learned when 0.3 was written.
    vocal->fx[static_cast<std::size_t>(vintage)].parameters[0].value = 0.8;
    std::size_t start = host.callLog().size();
    EXPECT_EQ(adapter->targetValueLabel(drive, 0.3), "300.0 Hz");
    EXPECT_EQ(host.callLog().size(), start); // remembered: no REAPER call at all

    // A bare number is only the fallback, and is never remembered.
    start = host.callLog().size();
    // These three decimals are the plug-in's own formatting; the adapter's fallback writes the
    // number without trailing zeros, as in 0.3 above.
    EXPECT_EQ(adapter->targetValueLabel(level, 0.25), "0.250");
    EXPECT_LE(labelCalls(start), 4u);
    ASSERT_TRUE(adapter->setTargetValue(level, 0.25));
    start = host.callLog().size();
    EXPECT_EQ(adapter->targetValueLabel(level, 0.25), "0.250");
    // The value was written just before, as with the drive, yet REAPER is asked again because a
    // bare number was not kept.
    EXPECT_GT(labelCalls(start), 0u);

    for (const TargetIdentity& target :
         {drive, fxTarget(TargetKind::fxWet, eq, -1), trackTarget(TargetKind::trackVolume),
          sendTarget(TargetKind::sendPan)}) {
        start = host.callLog().size();
        adapter->targetValueLabel(target, 0.7);
        EXPECT_LE(labelCalls(start), 4u) << targetKindName(target.kind);
    }

    // The raw formatter is asked only when the normalised one said no more than a number; a
    // project switch after either formatter labels nothing.
    struct FormatterCase {
        const char* name;
        TargetIdentity target;
        std::function<void()> fault;
        std::string label;
        int rawCalls;
    };
    const TargetIdentity gain = fxTarget(TargetKind::fxParameter, eq, 0);
    ReaProject* other = host.addProject();
    // The gain gets a text from the first formatter, so the raw one is asked only if that call
    // fails. The level gets a bare number and so always goes on to the raw one, where the second
    // switch can strike.
    const std::vector<FormatterCase> formatterCases = {
        {"a text", gain, [] {}, "700.0 Hz", 0},
        {"the first fails", gain, [&] { host.failCall("TrackFX_FormatParamValueNormalized"); },
         "700.0 Hz", 1},
        {"bare numbers", level, [] {}, "0.700", 1},
        {"a switch after the first", gain,
         [&] { host.switchProjectAfterCall("TrackFX_FormatParamValueNormalized", 1, other); }, "",
         0},
        {"a switch after the second", level,
         [&] { host.switchProjectAfterCall("TrackFX_FormatParamValue", 1, other); }, "", 1},
    };
    for (const FormatterCase& c : formatterCases) {
        // The switching cases leave the other project active, so the right one is selected again
        // before each case.
        host.selectProject(project);
        c.fault();
        const int raw = host.callCount("TrackFX_FormatParamValue");
        EXPECT_EQ(adapter->targetValueLabel(c.target, 0.7), c.label) << c.name;
        EXPECT_EQ(host.callCount("TrackFX_FormatParamValue") - raw, c.rawCalls) << c.name;
        host.clearCallFaults();
    }
    host.selectProject(project);

    // Without a control to ask, and without REAPER's formatters, the value speaks for itself.
    TargetIdentity gone = drive;
    // Only the FX is missing here; the track is still found. The value is then written with six
    // digits: 0.123456789 becomes 0.123457.
    gone.fxParameter->fxGuid = "{GONE}";
    EXPECT_EQ(adapter->targetValueLabel(gone, 0.123456789), "0.123457");
    host.removeFunction("TrackFX_FormatParamValueNormalized");
    host.removeFunction("TrackFX_FormatParamValue");
    EXPECT_EQ(adapter->targetValueLabel(fxTarget(TargetKind::fxParameter, eq, 0), 0.2), "0.2");
}

} // namespace
} // namespace tonvik::test
