#include "ReaperScene.h"

#include "model/AdjustTargetText.h"
#include "model/VoteHistogramText.h"
#include "reaper/projectstate/ReaperProjectState.h"

#include <cmath>
#include <set>

namespace tonvik::test {
namespace {

class ReaperProjectStateTest : public ReaperScene {
  protected:
    MediaTrack* vocal = host.addTrack(project, "Vocal");
    MediaTrack* bus = host.addTrack(project, "Vocal Bus");

    std::optional<std::string> stored(const char* key) {
        return host.projectExtState(project, kExtensionSection, key);
    }

    static TargetSearchSetup rangeSetup(double minimum, double maximum, double center) {
        const auto at = [](double value) {
            return ResolvedTargetValue{value, value, std::nullopt, "v" + std::to_string(value), {}};
        };
        TargetSearchSetup setup;
        setup.continuous = ContinuousSearchSetup{at(minimum), at(maximum), at(center)};
        return setup;
    }

    CapturedTarget captured(TargetIdentity identity, std::string trackName) {
        CapturedTarget target;
        target.identity = std::move(identity);
        target.stableId = stableTargetId(target.identity);
        target.trackName = std::move(trackName);
        return target;
    }
};

// A cut text is told by where it ends, whether REAPER answers the whole length or the length
// it copied.
TEST_F(ReaperProjectStateTest, ReaderGrowsPastOneMebibyteAndRefusesNothingItCanHold) {
    for (const bool copiedLength : {false, true}) {
        host.readings.projExtStateAnswersCopiedLength = copiedLength;
        for (const std::size_t size :
             {std::size_t{1048574}, std::size_t{1048575}, std::size_t{3} << 20}) {
            const std::string text(size, 'v');
            host.setProjectExtState(project, kExtensionSection, "big", text);
            const int reads = host.callCount("GetProjExtState");
            EXPECT_EQ(loadProjectExtState(api(), "big"), text) << size << " " << copiedLength;
            // A first read in a small buffer, then 1 MiB, doubled while the text is cut.
            EXPECT_EQ(host.callCount("GetProjExtState") - reads,
                      size < 1048575 ? 2 : (size < (std::size_t{2} << 20) ? 3 : 4))
                << size << " " << copiedLength;
        }
    }
    EXPECT_EQ(loadProjectExtState(api(), "missing"), std::nullopt);
    host.removeFunction("GetProjExtState");
    EXPECT_EQ(loadProjectExtState(api(), "big"), std::nullopt);
}

TEST_F(ReaperProjectStateTest, HistogramsAndLevelTargetPersistInTheActiveProjectAndMarkItDirty) {
    VoteHistogramMap histograms;
    histograms["fx:{A}:{B}:3"] = {TargetRowOutcomeSite{0.25, 2, 1, 0, 0.3}};
    ASSERT_TRUE(adapter->saveVoteHistograms(histograms));
    EXPECT_EQ(stored(kVoteHistogramsKey), serializeVoteHistograms(histograms));
    EXPECT_TRUE(project->dirty);
    EXPECT_EQ(adapter->loadVoteHistograms(), histograms);

    CandidateAppliedGainRequest level;
    level.mode = CandidateAppliedGainMode::lufsIRange;
    level.lufsIRangeMinimum = -18.0;
    level.lufsIRangeMaximum = -12.0;
    ASSERT_TRUE(adapter->saveOptimizerLevelTarget(level));
    EXPECT_EQ(adapter->loadOptimizerLevelTarget(), level);

    // Invalid values write nothing; damaged texts read as empty.
    level.lufsIRangeMinimum = -10.0;
    EXPECT_FALSE(adapter->saveOptimizerLevelTarget(level));
    EXPECT_EQ(stored(kLevelTargetKey), "optimizer_level_target_v1\nlufs_i_range\t-18\t-12");
    host.setProjectExtState(project, kExtensionSection, kLevelTargetKey, "level: loud");
    EXPECT_EQ(adapter->loadOptimizerLevelTarget(), CandidateAppliedGainRequest{});
    host.setProjectExtState(project, kExtensionSection, kVoteHistogramsKey, "target \"x");
    EXPECT_TRUE(adapter->loadVoteHistograms().empty());

    // What the readers would refuse is never stored, and the stored text stays.
    ASSERT_TRUE(adapter->saveVoteHistograms(histograms));
    VoteHistogramMap unreadable = histograms;
    unreadable["fx:{A}:{B}:3"].front().position = std::nan("");
    EXPECT_FALSE(adapter->saveVoteHistograms(unreadable));
    EXPECT_EQ(stored(kVoteHistogramsKey), serializeVoteHistograms(histograms));
    AdjustTargetList targets;
    TargetIdentity volume;
    volume.kind = TargetKind::trackVolume;
    volume.trackGuid = host.trackGuidText(vocal);
    targets.targets.push_back(captured(volume, "Vocal"));
    targets.targets.back().searchSetup = rangeSetup(0.2, 0.8, 0.5);
    ASSERT_TRUE(adapter->saveAdjustTargets(targets));
    const std::optional<std::string> storedTargets = stored(kAdjustTargetsKey);
    targets.targets.back().searchSetup->continuous->center.normalizedCoordinate = INFINITY;
    EXPECT_FALSE(adapter->saveAdjustTargets(targets));
    EXPECT_EQ(stored(kAdjustTargetsKey), storedTargets);

    // Without MarkProjectDirty a save still succeeds; without SetProjExtState it fails.
    host.removeFunction("MarkProjectDirty");
    EXPECT_TRUE(adapter->saveVoteHistograms({}));
    host.removeFunction("SetProjExtState");
    EXPECT_FALSE(adapter->saveVoteHistograms(histograms));
}

TEST_F(ReaperProjectStateTest, LoadPrunesGoneTargetsRefreshesNamesAndWritesTheListBack) {
    const int fx = host.addFx(vocal, "ReaComp", {{"Threshold", "thresh", 0.4}});
    host.addSend(vocal, bus);
    const std::string vocalGuid = host.trackGuidText(vocal);
    MediaTrack* deleted = host.addTrack(project, "Old");
    const std::string deletedGuid = host.trackGuidText(deleted);

    TargetIdentity volume;
    volume.kind = TargetKind::trackVolume;
    volume.trackGuid = vocalGuid;
    TargetIdentity gone = volume;
    gone.trackGuid = deletedGuid;
    TargetIdentity threshold;
    threshold.kind = TargetKind::fxParameter;
    threshold.fxParameter = FxParameterAddress{vocalGuid, host.fxGuidText(vocal, fx), 0, 0, 0};
    TargetIdentity masterPan;
    masterPan.kind = TargetKind::trackPan;
    masterPan.trackGuid = "MASTER";
    TargetIdentity sendBySlot;
    sendBySlot.kind = TargetKind::sendVolume;
    sendBySlot.send = SendAddress{{vocalGuid, "", 0}};

    AdjustTargetList list;
    list.rangeFollowsCenter = true;
    list.targets = {captured(volume, "Lead"), captured(gone, "Old"), captured(threshold, "Lead"),
                    captured(masterPan, ""), captured(sendBySlot, "Lead")};
    host.setProjectExtState(project, kExtensionSection, kAdjustTargetsKey,
                            serializeAdjustTargets(list));
    host.deleteTrack(deleted);
    project->dirty = false;

    const AdjustTargetList loaded = adapter->loadAdjustTargets();
    ASSERT_EQ(loaded.targets.size(), 4u);
    EXPECT_TRUE(loaded.rangeFollowsCenter);
    EXPECT_EQ(loaded.targets[0].trackName, "Vocal");
    EXPECT_EQ(loaded.targets[0].controlName, "Track volume");
    EXPECT_EQ(loaded.targets[0].controlDetail, "Track volume");
    ASSERT_TRUE(loaded.targets[0].searchSetup);
    EXPECT_EQ(loaded.targets[1].controlName, "Threshold");
    EXPECT_EQ(loaded.targets[1].controlDetail, "ReaComp / Threshold");
    EXPECT_EQ(loaded.targets[2].trackName, "MASTER");
    const CapturedTarget& send = loaded.targets[3];
    EXPECT_EQ(send.identity.send->destinationTrackGuid, host.trackGuidText(bus));
    EXPECT_EQ(send.stableId, stableTargetId(send.identity));
    EXPECT_NE(send.stableId, list.targets[4].stableId);
    EXPECT_EQ(send.controlDetail, "Send 1 / Vocal Bus");

    EXPECT_EQ(stored(kAdjustTargetsKey), serializeAdjustTargets(loaded));
    EXPECT_TRUE(project->dirty);

    // Loading again changes nothing, so nothing is written.
    const int writes = host.callCount("SetProjExtState");
    EXPECT_EQ(serializeAdjustTargets(adapter->loadAdjustTargets()), serializeAdjustTargets(loaded));
    EXPECT_EQ(host.callCount("SetProjExtState"), writes);
}

TEST_F(ReaperProjectStateTest, SlotFallbackDetailsAndTheFiveHundredElevenLimit) {
    MediaTrack* far = host.addTrack(project, "Far");
    host.addSend(far, vocal);
    // The destination's GUID cannot be read, so the send stays addressed by slot.
    vocal->guidReadable = false;
    // Names are read through 256-byte buffers; both long names together pass the limit.
    const int fx = host.addFx(far, std::string(300, 'N'), {{std::string(300, 'P'), "p", 0.4}});
    host.renameTrack(vocal, "");

    TargetIdentity send;
    send.kind = TargetKind::sendPan;
    send.send = SendAddress{{host.trackGuidText(far), "", 0}};
    TargetIdentity parameter;
    parameter.kind = TargetKind::fxParameter;
    parameter.fxParameter =
        FxParameterAddress{host.trackGuidText(far), host.fxGuidText(far, fx), 0, 0, 0};
    AdjustTargetList list;
    list.targets = {captured(send, "Far"), captured(parameter, "Far")};
    host.setProjectExtState(project, kExtensionSection, kAdjustTargetsKey,
                            serializeAdjustTargets(list));

    const AdjustTargetList loaded = adapter->loadAdjustTargets();
    ASSERT_EQ(loaded.targets.size(), 2u);
    EXPECT_EQ(loaded.targets[0].controlDetail, "Send 1 / Track 1 (slot fallback)");
    EXPECT_EQ(loaded.targets[0].stableId, list.targets[0].stableId);
    EXPECT_EQ(loaded.targets[1].controlName, std::string(255, 'P'));
    EXPECT_EQ(loaded.targets[1].controlDetail,
              std::string(255, 'N') + " / " + std::string(253, 'P'));
}

// Every kind of target, stored under names the project no longer uses, so that an
// undisturbed load writes the list back.
TEST_F(ReaperProjectStateTest, ALoadThatCannotReadEverythingLosesNoRowAndWritesNothing) {
    const int comp = host.addFx(vocal, "ReaComp", {{"Threshold", "thresh", 0.4}});
    host.addHardwareOutput(vocal, "Out 1/2");
    host.addSend(vocal, bus);
    const std::string vocalGuid = host.trackGuidText(vocal);
    const std::string compGuid = host.fxGuidText(vocal, comp);
    const auto target = [&](TargetKind kind, auto address) {
        TargetIdentity identity;
        identity.kind = kind;
        address(identity);
        return captured(identity, "Old name");
    };
    AdjustTargetList list;
    list.targets = {
        target(TargetKind::trackVolume, [&](TargetIdentity& i) { i.trackGuid = vocalGuid; }),
        target(TargetKind::trackPan, [&](TargetIdentity& i) { i.trackGuid = "MASTER"; }),
        target(TargetKind::fxParameter,
               [&](TargetIdentity& i) { i.fxParameter = {vocalGuid, compGuid, 0, 0, 0}; }),
        target(TargetKind::fxParameter,
               [&](TargetIdentity& i) { i.fxParameter = {vocalGuid, "", 0, 0, 0}; }),
        target(TargetKind::fxWet,
               [&](TargetIdentity& i) { i.fxParameter = {vocalGuid, compGuid, -1, -1, 0}; }),
        target(TargetKind::sendVolume,
               [&](TargetIdentity& i) { i.send = SendAddress{{vocalGuid, "", 0}}; }),
        target(TargetKind::sendPan,
               [&](TargetIdentity& i) {
                   i.send = SendAddress{{vocalGuid, host.trackGuidText(bus), 0}};
               }),
    };
    const std::string text = serializeAdjustTargets(list);
    const auto load = [&] {
        host.setProjectExtState(project, kExtensionSection, kAdjustTargetsKey, text);
        reaper().lookupCache() = {};
        return adapter->loadAdjustTargets();
    };

    const std::size_t start = host.callLog().size();
    const std::string refreshed = serializeAdjustTargets(load());
    ASSERT_NE(refreshed, text);
    EXPECT_EQ(stored(kAdjustTargetsKey), refreshed);
    const std::set<std::string> called(host.callLog().begin() + static_cast<std::ptrdiff_t>(start),
                                       host.callLog().end());
    // Without these nothing can be read: the list is empty and stays stored.
    const std::set<std::string> readsTheText = {"EnumProjects", "GetProjExtState"};
    // These only mark the project dirty, tell the extension's own tracks apart, or keep what
    // the lookups learned (without it each lookup walks afresh).
    const std::set<std::string> tellNothingGone = {
        "MarkProjectDirty", "GetSetMediaTrackInfo_String", "GetProjectStateChangeCount"};
    // Without these a value is labelled, stepped or snapped the plain way, and read all the same.
    const std::set<std::string> shapeOnlyTheValues = {"TrackFX_FormatParamValue",
                                                      "TrackFX_FormatParamValueNormalized",
                                                      "TrackFX_GetNamedConfigParm",
                                                      "TrackFX_GetParamEx",
                                                      "TrackFX_GetParameterStepSizes",
                                                      "mkpanstr",
                                                      "mkvolstr"};
    // Without one of these REAPER's envelopes are looked for another way.
    const std::set<std::string> findEnvelopesAnotherWay = {
        "CountTrackEnvelopes",         "GetSetMediaTrackInfo",    "GetTrackEnvelope",
        "GetTrackEnvelopeByChunkName", "Envelope_GetParentTrack", "ValidatePtr2"};
    for (const std::string& function : called) {
        void* served = host.function(function);
        host.removeFunction(function);
        const AdjustTargetList loaded = load();
        host.restoreFunction(function, served);
        if (readsTheText.contains(function)) {
            EXPECT_TRUE(loaded.targets.empty()) << function;
            EXPECT_EQ(stored(kAdjustTargetsKey), text) << function;
            continue;
        }
        EXPECT_EQ(loaded.targets.size(), list.targets.size()) << function;
        if (shapeOnlyTheValues.contains(function) || findEnvelopesAnotherWay.contains(function)) {
            EXPECT_EQ(stored(kAdjustTargetsKey), serializeAdjustTargets(loaded)) << function;
            continue;
        }
        EXPECT_EQ(stored(kAdjustTargetsKey), tellNothingGone.contains(function) ? refreshed : text)
            << function;
    }

    // An FX whose GUID cannot be read, and a control that answers no value.
    vocal->fx[0].guidReadable = false;
    EXPECT_EQ(load().targets.size(), list.targets.size());
    EXPECT_EQ(stored(kAdjustTargetsKey), text);
    vocal->fx[0].guidReadable = true;
    vocal->sends[0].info["D_PAN"] = std::nan("");
    EXPECT_EQ(load().targets.size(), list.targets.size());
    EXPECT_EQ(stored(kAdjustTargetsKey), text);
}

TEST_F(ReaperProjectStateTest, TargetsWhoseValuesCannotBeReadKeepTheirRowsAndTheStoredText) {
    const int fx = host.addFx(vocal, "ReaVerb", {});
    TargetIdentity wet;
    wet.kind = TargetKind::fxWet;
    wet.fxParameter =
        FxParameterAddress{host.trackGuidText(vocal), host.fxGuidText(vocal, fx), -1, -1, 0};
    TargetIdentity volume;
    volume.kind = TargetKind::trackVolume;
    volume.trackGuid = host.trackGuidText(vocal);
    AdjustTargetList list;
    list.targets = {captured(wet, "Old name"), captured(volume, "Old name")};
    list.targets[1].searchSetup = rangeSetup(0.25, 0.75, 0.5);
    const std::string text = serializeAdjustTargets(list);
    host.setProjectExtState(project, kExtensionSection, kAdjustTargetsKey, text);

    // A plug-in that failed to load and a fader that answer no number: both rows stay as
    // stored, and the stored text is not touched.
    vocal->fx[0].parameters[0].value = std::nan("");
    vocal->info["D_VOL"] = std::nan("");
    const int writes = host.callCount("SetProjExtState");
    const AdjustTargetList loaded = adapter->loadAdjustTargets();
    ASSERT_EQ(loaded.targets.size(), 2u);
    EXPECT_EQ(loaded.targets[1].searchSetup, list.targets[1].searchSetup);
    EXPECT_EQ(host.callCount("SetProjExtState"), writes);
    EXPECT_EQ(stored(kAdjustTargetsKey), text);

    const std::string damaged = "adjust_targets_v9\nX\tnot a line\n";
    host.setProjectExtState(project, kExtensionSection, kAdjustTargetsKey, damaged);
    EXPECT_TRUE(adapter->loadAdjustTargets().targets.empty());
    EXPECT_EQ(stored(kAdjustTargetsKey), damaged);
}

// The stored text as it is: neither a list a load would repair nor one no reader takes is
// parsed, changed or written back, and reading it leaves the project clean.
// A stored list the reader refuses, damaged or of a newer version, loads as no rows but is
// never lost: it is kept under a key of its own before anything is written over it, and a
// later one of its kind takes the next key.
TEST_F(ReaperProjectStateTest, AnUnreadableStoredListIsKeptBeforeAnythingIsWrittenOverIt) {
    TargetIdentity volume;
    volume.kind = TargetKind::trackVolume;
    volume.trackGuid = host.trackGuidText(vocal);
    AdjustTargetList list;
    list.targets = {captured(volume, "Vocal")};
    const std::string valid = serializeAdjustTargets(list);
    std::string newer = valid;
    newer.replace(0, newer.find('\n'), "adjust_targets_v99");
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"cut", valid.substr(0, valid.size() / 2)},
        {"header", "adjust_targetz_v9" + valid.substr(valid.find('\n'))},
        {"line", valid + "X\tnot a line\n"},
        {"bytes", std::string("\x01\xff\xfe\tgarbage")},
        {"fields", valid.substr(0, valid.rfind('\t', valid.size() - 2)) + "\n"},
        {"newer", newer},
    };
    const std::string kept = std::string(kAdjustTargetsKey) + "_unreadable_1";
    for (const bool loadFirst : {true, false}) {
        for (const auto& [label, text] : texts) {
            ASSERT_FALSE(deserializeAdjustTargetsChecked(text)) << label;
            project->extState.clear();
            host.setProjectExtState(project, kExtensionSection, kAdjustTargetsKey, text);
            if (loadFirst) {
                EXPECT_TRUE(adapter->loadAdjustTargets().targets.empty()) << label;
                EXPECT_EQ(adapter->unreadableAdjustTargetsKey(), kept) << label;
                EXPECT_EQ(stored(kAdjustTargetsKey), text) << label;
            }
            EXPECT_TRUE(adapter->saveAdjustTargets(list)) << label;
            EXPECT_EQ(stored(kAdjustTargetsKey), valid) << label;
            EXPECT_EQ(stored(kept.c_str()), text) << label;
        }
    }
    // Another unreadable text later: the next key, the first one untouched; the same bytes
    // again are kept once.
    const std::string second = std::string(kAdjustTargetsKey) + "_unreadable_2";
    const std::string later = "adjust_targets_v100\n";
    host.setProjectExtState(project, kExtensionSection, kAdjustTargetsKey, later);
    EXPECT_TRUE(adapter->loadAdjustTargets().targets.empty());
    EXPECT_EQ(adapter->unreadableAdjustTargetsKey(), second);
    EXPECT_TRUE(adapter->loadAdjustTargets().targets.empty());
    EXPECT_EQ(adapter->unreadableAdjustTargetsKey(), second);
    EXPECT_EQ(stored(kept.c_str()), newer);
    EXPECT_EQ(stored(second.c_str()), later);
    EXPECT_FALSE(stored((std::string(kAdjustTargetsKey) + "_unreadable_3").c_str()));
    // A list that reads names nothing.
    EXPECT_TRUE(adapter->saveAdjustTargets(list));
    EXPECT_EQ(adapter->loadAdjustTargets().targets.size(), 1u);
    EXPECT_EQ(adapter->unreadableAdjustTargetsKey(), std::nullopt);
    // Where it cannot be kept, nothing is written over it.
    host.setProjectExtState(project, kExtensionSection, kAdjustTargetsKey, "damaged");
    host.failCall("SetProjExtState");
    EXPECT_FALSE(adapter->saveAdjustTargets(list));
    EXPECT_EQ(stored(kAdjustTargetsKey), "damaged");
}

// A stored Level Target that does not read, damaged, cut or of a newer version, loads as off
// and is kept under a key of its own before a change of the Level Target is written over it.
TEST_F(ReaperProjectStateTest, AnUnreadableLevelTargetIsKeptBeforeAChangeIsWrittenOverIt) {
    CandidateAppliedGainRequest level;
    level.mode = CandidateAppliedGainMode::lufsIExact;
    level.lufsIExactTarget = -14.0;
    const std::string valid = "optimizer_level_target_v1\nlufs_i_exact\t-14";
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"newer", "optimizer_level_target_v2\nlufs_i_exact\t-14"},
        {"cut", "optimizer_level_target_v1\nlufs_i_ra"},
        {"header only", "optimizer_level_target_v1\n"},
        {"out of range", "optimizer_level_target_v1\nlufs_i_exact\t-99"},
        {"bytes", "level: loud"},
    };
    const std::string kept = std::string(kLevelTargetKey) + "_unreadable_1";
    for (const bool loadFirst : {true, false}) {
        for (const auto& [label, text] : texts) {
            SCOPED_TRACE(label);
            project->extState.clear();
            host.setProjectExtState(project, kExtensionSection, kLevelTargetKey, text);
            if (loadFirst) {
                EXPECT_EQ(adapter->loadOptimizerLevelTarget(), CandidateAppliedGainRequest{});
                EXPECT_EQ(adapter->unreadableLevelTargetKey(), kept);
                EXPECT_EQ(stored(kLevelTargetKey), text);
                EXPECT_EQ(stored(kept.c_str()), text);
            }
            EXPECT_TRUE(adapter->saveOptimizerLevelTarget(level));
            EXPECT_EQ(stored(kLevelTargetKey), valid);
            EXPECT_EQ(stored(kept.c_str()), text);
        }
    }
    // One that reads names nothing.
    EXPECT_EQ(adapter->loadOptimizerLevelTarget(), level);
    EXPECT_EQ(adapter->unreadableLevelTargetKey(), std::nullopt);
    // Where it cannot be kept, it loads as off, is named as staying, and nothing is written
    // over it.
    host.setProjectExtState(project, kExtensionSection, kLevelTargetKey, "damaged");
    host.failCall("SetProjExtState");
    EXPECT_EQ(adapter->loadOptimizerLevelTarget(), CandidateAppliedGainRequest{});
    EXPECT_EQ(adapter->unreadableLevelTargetKey(), "");
    host.failCall("SetProjExtState");
    EXPECT_FALSE(adapter->saveOptimizerLevelTarget(level));
    EXPECT_EQ(stored(kLevelTargetKey), "damaged");
}

TEST_F(ReaperProjectStateTest, StoredTextReadsBackUnchangedAndWritesNothing) {
    EXPECT_EQ(adapter->storedAdjustTargetsText(), std::nullopt);
    TargetIdentity gone;
    gone.kind = TargetKind::trackVolume;
    gone.trackGuid = "{00000000-0000-0000-0000-000000000000}";
    AdjustTargetList list;
    list.targets = {captured(gone, "Gone")};
    for (const std::string& text :
         {serializeAdjustTargets(list), std::string("adjust_targets_v9\nX\tnot a line\n"),
          std::string(std::size_t{3} << 20, 'v')}) {
        host.setProjectExtState(project, kExtensionSection, kAdjustTargetsKey, text);
        project->dirty = false;
        const int writes = host.callCount("SetProjExtState");
        EXPECT_EQ(adapter->storedAdjustTargetsText(), text);
        EXPECT_EQ(host.callCount("SetProjExtState"), writes);
        EXPECT_FALSE(project->dirty);
        EXPECT_EQ(stored(kAdjustTargetsKey), text);
    }
    host.removeFunction("GetProjExtState");
    EXPECT_EQ(adapter->storedAdjustTargetsText(), std::nullopt);
}

} // namespace
} // namespace tonvik::test
