// The project's stored adjust targets, vote histograms and Level Target.

#include "model/AdjustTargetText.h"
#include "model/NumberText.h"
#include "model/TargetDiscovery.h"
#include "model/TargetResolution.h"
#include "model/VoteHistogramText.h"
#include "reaper/LevelTargetText.h"
#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperLookup.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/ReaperProjectState.h"

namespace tonvik {

namespace {

// Keeps optimizer data as text inside the REAPER project, one key per kind of data, and reads it
// back. Saves serialize first and then share one writer, which also marks the project as changed.
// Loading the adjust targets does more than parse: each stored target is resolved against the live
// project, gets fresh names, and is dropped if its control is gone, after which a changed list is
// written back. A NativeOperation pins the project during saves and that load, and its current()
// is asked again after calls into REAPER, so work stops once the project is no longer the one it
// began with.
constexpr std::size_t kDetailLimit = 511;

// Cut to the limit without splitting a UTF-8 sequence.
std::string limitedDetail(std::string text) {
    if (text.size() <= kDetailLimit) {
        return text;
    }
    // text[end] is the first byte to be dropped. While it is a continuation byte the cut would
    // fall inside a character, so end moves back to that character's lead byte and the whole
    // character goes. With a three-byte character at bytes 510 to 512, end goes from 511 to 510
    // and the result is 510 bytes long.
    std::size_t end = kDetailLimit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) {
        --end;
    }
    text.resize(end);
    return text;
}

bool isFxKind(TargetKind kind) {
    return kind == TargetKind::fxParameter || kind == TargetKind::fxWet;
}

// A kind matched neither here nor by isFxKind is handled as a send in refreshTargetNames, so a new
// track kind has to be added to this list.
bool isTrackKind(TargetKind kind) {
    return kind == TargetKind::trackVolume || kind == TargetKind::trackPan ||
           kind == TargetKind::trackPhaseInvert;
}

} // namespace

// The operation must be current both before and after the write. A false result therefore does not
// prove that nothing was stored: the project may have stopped being current during the call
// itself.
bool ReaperHostAdapter::saveProjectText(const NativeOperation& operation, const char* key,
                                        const std::string& text) {
    const auto set = reaperapi::fetch<reaperapi::SetProjExtState>(api_);
    if (reaperapi::fetch<reaperapi::EnumProjects>(api_) == nullptr || set == nullptr ||
        !operation.current()) {
        return false;
    }
    if (set(operation.project(), kExtensionSection, key, text.c_str()) < 0 ||
        !operation.current()) {
        return false;
    }
    // Marking the project dirty makes REAPER treat it as having unsaved changes. It is optional
    // here: without that function the text is still stored and the save still counts as done.
    const auto markDirty = reaperapi::fetch<reaperapi::MarkProjectDirty>(api_);
    if (markDirty != nullptr) {
        markDirty(operation.project());
    }
    return true;
}

bool ReaperHostAdapter::saveAdjustTargets(const AdjustTargetList& list) {
    const NativeOperation operation(api_, this);
    return saveProjectText(operation, kAdjustTargetsKey, serializeAdjustTargets(list));
}

bool ReaperHostAdapter::saveVoteHistograms(const VoteHistogramMap& histograms) {
    const NativeOperation operation(api_, this);
    return saveProjectText(operation, kVoteHistogramsKey, serializeVoteHistograms(histograms));
}

bool ReaperHostAdapter::saveOptimizerLevelTarget(const CandidateAppliedGainRequest& levelTarget) {
    // Serializing can refuse the value. That is settled before an operation is opened, so a
    // refused target leaves the stored one as it was.
    const std::optional<std::string> text = serializeCandidateAppliedGainRequest(levelTarget);
    if (!text) {
        return false;
    }
    const NativeOperation operation(api_, this);
    return saveProjectText(operation, kLevelTargetKey, *text);
}

VoteHistogramMap ReaperHostAdapter::loadVoteHistograms() {
    // A project without this entry gives an empty map, so a caller cannot tell "never saved" from
    // "saved empty".
    const std::optional<std::string> text = loadProjectExtState(api_, kVoteHistogramsKey);
    return text ? deserializeVoteHistograms(*text) : VoteHistogramMap{};
}

CandidateAppliedGainRequest ReaperHostAdapter::loadOptimizerLevelTarget() {
    const std::optional<std::string> text = loadProjectExtState(api_, kLevelTargetKey);
    return text ? deserializeCandidateAppliedGainRequest(*text) : CandidateAppliedGainRequest{};
}

// The display names as the project holds them now; false when the control is gone.
bool ReaperHostAdapter::refreshTargetNames(const NativeOperation& operation,
                                           CapturedTarget& target) {
    // A reference into target, so what the send branch fills in below also changes the caller's
    // target. A false return can leave target partly updated; loadAdjustTargets passes a copy and
    // discards it then.
    TargetIdentity& identity = target.identity;
    const std::string_view kindName = targetKindName(identity.kind);
    if (isFxKind(identity.kind)) {
        if (!identity.fxParameter) {
            return false;
        }
        const FxParameterAddress& address = *identity.fxParameter;
        MediaTrack* track = findTrackByGuid(api_, address.trackGuid, this);
        if (track == nullptr || !operation.current()) {
            return false;
        }
        std::optional<int> fx;
        // A stored GUID finds the effect even after it moved in the chain, and the stored slot is
        // then ignored. Only an address without a GUID relies on the slot, which must lie within
        // the track's present effect count.
        if (!address.fxGuid.empty()) {
            fx = findTrackFxSlotByGuid(api_, address.trackGuid, address.fxGuid, this);
        } else {
            const auto fxCount = reaperapi::fetch<reaperapi::TrackFX_GetCount>(api_);
            if (fxCount != nullptr && address.fxSlot >= 0 && address.fxSlot < fxCount(track)) {
                fx = address.fxSlot;
            }
        }
        if (!fx || !operation.current()) {
            return false;
        }
        target.trackName = readTrackName(api_, track);
        if (!operation.current()) {
            return false;
        }
        target.controlName = identity.kind == TargetKind::fxWet
                                 ? std::string("Wet")
                                 : readParamName(api_, track, *fx, address.parameterIndex);
        if (!operation.current()) {
            return false;
        }
        // An unnamed parameter still needs a label. This runs before the detail is built, because
        // the detail reuses the name: effect "Comp" with parameter "Ratio" gives "Comp / Ratio",
        // and an unnamed effect gives just "Ratio".
        if (target.controlName.empty()) {
            target.controlName = "FX parameter";
        }
        const std::string fxName = readFxName(api_, track, *fx);
        target.controlDetail = limitedDetail(fxName.empty() ? target.controlName
                                                            : fxName + " / " + target.controlName);
        return operation.current();
    }
    if (isTrackKind(identity.kind)) {
        if (!identity.trackGuid) {
            return false;
        }
        MediaTrack* track = findTrackByGuid(api_, *identity.trackGuid, this);
        if (track == nullptr || !operation.current()) {
            return false;
        }
        target.trackName = readTrackName(api_, track);
        // Only the master track gets a substitute name; any other unnamed track keeps its empty
        // one.
        if (target.trackName.empty() && *identity.trackGuid == kMasterTrackKey) {
            target.trackName = "Master";
        }
        target.controlName = kindName;
        target.controlDetail = kindName;
        return operation.current();
    }
    if (!identity.send) {
        return false;
    }
    MediaTrack* track = findTrackByGuid(api_, identity.send->trackGuid, this);
    if (track == nullptr || !operation.current()) {
        return false;
    }
    const std::optional<std::int32_t> send = tonvik::resolveSendSlot(api_, *identity.send, this);
    if (!send || !operation.current()) {
        return false;
    }
    // A target stored by slot alone learns its destination and so its stable id.
    if (identity.send->destinationTrackGuid.empty()) {
        identity.send->destinationTrackGuid = sendDestinationTrackGuid(api_, track, *send, this);
        if (!operation.current()) {
            return false;
        }
        // The id is computed from the identity, so it has to follow the destination lookup above;
        // computed earlier it would still describe the slot-only form.
        target.stableId = stableTargetId(identity);
    }
    target.trackName = readTrackName(api_, track);
    if (!operation.current()) {
        return false;
    }
    target.controlName = kindName;
    // Slots count from zero but are shown from one: slot 0 leading to "Reverb" reads "Send 1 /
    // Reverb".
    std::string detail = "Send " + formatInteger(*send + 1);
    const std::string sendName = sendDisplayName(api_, track, *send, this);
    if (!operation.current()) {
        return false;
    }
    if (!sendName.empty()) {
        detail += " / " + sendName;
    }
    // Still empty after the lookup above means that the send is known only by its position, and
    // the label tells the user so.
    if (identity.send->destinationTrackGuid.empty()) {
        detail += " (slot fallback)";
    }
    target.controlDetail = limitedDetail(std::move(detail));
    return operation.current();
}

AdjustTargetList ReaperHostAdapter::loadAdjustTargets() {
    // One guard over the whole load: a switch half-way must never write one project's list,
    // pruned against another project, into either of them.
    const NativeOperation operation(api_, this);
    if (reaperapi::fetch<reaperapi::EnumProjects>(api_) == nullptr) {
        return {};
    }
    const ProjectExtStateRead read =
        readProjectExtState(api_, operation.project(), kAdjustTargetsKey);
    if (!operation.current() || read.status != ProjectExtStateRead::Status::present) {
        return {};
    }
    // Text that does not parse gives an empty list and returns before the write-back below, so the
    // stored text stays untouched.
    const std::optional<AdjustTargetList> parsed = deserializeAdjustTargetsChecked(read.text);
    if (!parsed) {
        return {};
    }
    AdjustTargetList result;
    result.rangeFollowsCenter = parsed->rangeFollowsCenter;
    for (const CapturedTarget& stored : parsed->targets) {
        // Work on a copy: parsed has to keep the stored values for the comparison after the loop.
        CapturedTarget target = stored;
        const TargetResolution resolution = resolveTarget(target.identity, *this);
        if (!operation.current()) {
            return {};
        }
        // A target that fails one of these steps is skipped alone and the rest go on, while a lost
        // project abandons the whole load. Checking current() first keeps a failure caused by a
        // project switch from being taken for a missing control.
        if (resolution.status != TargetResolutionStatus::resolved) {
            continue;
        }
        const bool found = refreshTargetNames(operation, target);
        if (!operation.current()) {
            return {};
        }
        if (!found) {
            continue;
        }
        const bool setupResolved = resolveTargetSearchSetup(target, *this);
        if (!operation.current()) {
            return {};
        }
        // A wet control is kept even when its search setup cannot be resolved; every other kind is
        // dropped.
        if (setupResolved || target.identity.kind == TargetKind::fxWet) {
            result.targets.push_back(std::move(target));
        }
    }
    const std::string text = serializeAdjustTargets(result);
    // Compared with the parsed list serialized again, not with the raw text, so a mere difference
    // in formatting causes no write and does not dirty the project. A failed write is tolerated
    // while the project is still current, since the list in memory is right either way; only a
    // project switch empties the result.
    if (text != serializeAdjustTargets(*parsed) &&
        !saveProjectText(operation, kAdjustTargetsKey, text) && !operation.current()) {
        return {};
    }
    return result;
}

} // namespace tonvik
