// What the project target browser offers: every track's mixer controls and sends, then every
// eligible FX's Wet and parameters, each leaf with the path of nodes it is filed under.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/ReaperLookup.h"
#include "reaper/ReaperObjectReaders.h"
#include "reaper/audition/ReaperAuditionTrack.h"

#include <array>
#include <cmath>
#include <unordered_map>

namespace tonvik {

namespace {

// Walks one project and turns its controls into a flat list of leaves: the master track first,
// then the tracks in index order, then the eligible FX. Each leaf carries its own path of
// ancestors, outermost first, and node ids grow from the parent track's GUID, so leaves with equal
// ids belong under the same node. One NativeOperation is handed down the whole walk, and raw track
// pointers count only while it is current. The helpers return early without reporting why, so the
// list may be partial until the public method makes its last check and drops it. A separate
// revision number lets a caller notice that the project has changed.
constexpr std::size_t kSectionBuffer = 1024;

// The order here is the order of the leaves under a track. appendControlLeaves takes an array of
// exactly three kinds, so adding a fourth needs its signature changed too.
constexpr TargetKind kTrackKinds[] = {TargetKind::trackVolume, TargetKind::trackPan,
                                      TargetKind::trackPhaseInvert};
constexpr TargetKind kSendKinds[] = {TargetKind::sendVolume, TargetKind::sendPan,
                                     TargetKind::sendPhaseInvert};

using Ancestors = std::vector<ProjectTargetBrowserAncestor>;

// The track walk and the FX walk both build their track node here, so one GUID yields one id and a
// track's FX are filed beside its controls.
ProjectTargetBrowserAncestor trackAncestor(const std::string& trackGuid, std::string label) {
    return {"browser:track:" + trackGuid, std::move(label), browser_node::track};
}

ProjectTargetBrowserLeaf browserLeaf(Ancestors ancestors, TargetIdentity identity,
                                     const std::string& trackLabel, std::string controlName,
                                     std::string controlDetail) {
    ProjectTargetBrowserLeaf leaf;
    leaf.ancestors = std::move(ancestors);
    leaf.target.identity = std::move(identity);
    // Taken from the leaf's copy, because the identity parameter has just been moved from.
    leaf.target.stableId = stableTargetId(leaf.target.identity);
    leaf.target.trackName = trackLabel;
    leaf.target.controlName = std::move(controlName);
    leaf.target.controlDetail = std::move(controlDetail);
    return leaf;
}

// A leaf for each of the controls whose value reads finite.
void appendControlLeaves(ReaperHostAdapter& adapter, const Ancestors& ancestors,
                         const TargetIdentity& address, const TargetKind (&kinds)[3],
                         const std::string& trackLabel,
                         std::vector<ProjectTargetBrowserLeaf>& leaves) {
    for (const TargetKind kind : kinds) {
        // A fresh copy for each kind: the caller's address leaves the kind open, and the copy is
        // moved into the leaf below.
        TargetIdentity identity = address;
        identity.kind = kind;
        // The value itself is discarded; the read only decides whether the control is offered.
        if (adapter.getTargetValue(identity)) {
            const std::string name(targetKindName(kind));
            leaves.push_back(browserLeaf(ancestors, std::move(identity), trackLabel, name, name));
        }
    }
}

// Only a send whose destination no other send of the track shares can be addressed, and
// sends to the audition tracks are the extension's own. Each REAPER call is checked before
// the track is handed to the next, so a tab closed meanwhile is never read.
void appendSendLeaves(const NativeOperation& operation, ReaperHostAdapter& adapter,
                      MediaTrack* track, const ProjectTargetBrowserAncestor& trackNodeOfSends,
                      const std::string& trackGuid, std::vector<ProjectTargetBrowserLeaf>& leaves) {
    const reaper_plugin_info_t& api = adapter.api();
    const auto numSends = reaperapi::fetch<reaperapi::GetTrackNumSends>(api);
    if (numSends == nullptr) {
        return;
    }
    const int count = numSends(track, reaperapi::kTrackSends);
    std::vector<std::string> destinations;
    std::unordered_map<std::string, int> sendsTo;
    // A first pass over all the sends, since whether a destination is shared is known only after
    // the last one. Sends to A, B and A count A twice and B once, so the second pass offers only
    // the middle send.
    for (int send = 0; send < count && operation.current(); ++send) {
        destinations.push_back(sendDestinationTrackGuid(api, track, send, &adapter));
        ++sendsTo[destinations.back()];
    }
    // Nodes exist only as ancestors of leaves, so a track without an addressable send gets no
    // empty "Sends" node.
    const ProjectTargetBrowserAncestor sends{trackNodeOfSends.id + ":sends", "Sends",
                                             browser_node::sends};
    for (int send = 0; send < count && operation.current(); ++send) {
        const std::string& destination = destinations[static_cast<std::size_t>(send)];
        // The empty GUID is tested on its own: a single send with an unreadable destination would
        // have a count of 1 and pass as unique.
        if (destination.empty() || sendsTo[destination] != 1) {
            continue;
        }
        MediaTrack* destinationTrack = readSendDestinationTrack(api, track, send);
        // The short circuit keeps the destination pointer from being used once the project has
        // moved. It also leaves audition false in that case, which is why current() is tested
        // again below.
        const bool audition = operation.current() && isAuditionTrack(api, destinationTrack);
        if (audition || !operation.current()) {
            continue;
        }
        std::string label = sendDisplayName(api, track, send, &adapter);
        if (label.empty()) {
            // Numbered from one by the send's place among all the track's sends, skipped ones
            // included: index 2 becomes "Send 3" even when it is the only one offered.
            label = "Send " + std::to_string(send + 1);
        }
        // The send's node id uses the destination GUID and not the index, so reordering the sends
        // keeps it. It is unique within the track because shared destinations were skipped above.
        const Ancestors ancestors = {
            trackNodeOfSends,
            sends,
            {trackNodeOfSends.id + ":send:" + destination, std::move(label), browser_node::send}};
        TargetIdentity address;
        address.send = SendAddress{{trackGuid, destination, send}};
        appendControlLeaves(adapter, ancestors, address, kSendKinds, trackNodeOfSends.label,
                            leaves);
    }
}

void appendTrackLeaves(const NativeOperation& operation, ReaperHostAdapter& adapter,
                       MediaTrack* track, bool master,
                       std::vector<ProjectTargetBrowserLeaf>& leaves) {
    const reaper_plugin_info_t& api = adapter.api();
    // The null test must come first, and an audition track is left out together with its sends.
    if (track == nullptr || isAuditionTrack(api, track) || !operation.current()) {
        return;
    }
    const std::string guid = trackGuidOrMasterFallback(api, track, master, &adapter);
    std::string label = operation.current() ? readTrackName(api, track) : std::string();
    // The label is also empty when the project moved before the name was read; the master then
    // gets its fallback name, but the current() test below still ends the call. Any other track
    // with an empty label is left out.
    if (label.empty() && master) {
        label = "Master";
    }
    if (guid.empty() || label.empty() || !operation.current()) {
        return;
    }
    const ProjectTargetBrowserAncestor node = trackAncestor(guid, label);
    TargetIdentity address;
    address.trackGuid = guid;
    appendControlLeaves(
        adapter, {node, {node.id + ":controls", "Track controls", browser_node::trackControls}},
        address, kTrackKinds, label, leaves);
    // Reading the control values may have outlasted the project, so the pointer is checked again
    // before the sends are read through it.
    if (operation.current()) {
        appendSendLeaves(operation, adapter, track, node, guid, leaves);
    }
}

// The plug-in's parameter group of the parameter; empty when it has none or REAPER cannot say.
std::string parameterSection(const reaper_plugin_info_t& api, MediaTrack* track, int fx,
                             int parameter) {
    const auto sectionName = reaperapi::fetch<reaperapi::TrackFX_GetParamSectionName>(api);
    std::array<char, kSectionBuffer> section{};
    if (sectionName == nullptr) {
        return {};
    }
    // The zeroed buffer tells: REAPER returns no answer.
    sectionName(track, fx, parameter, section.data(), static_cast<int>(section.size()));
    // Guarantees an end to the string if the name fills the buffer, leaving at most 1023
    // characters.
    section.back() = '\0';
    return section.data();
}

// What the parameter walk needs to know of one FX, gathered once. The track pointer and slot serve
// the REAPER calls and hold only while the operation is current; the GUIDs go into the identities
// and node ids.
struct BrowserFx {
    MediaTrack* track = nullptr;
    int fx = -1;
    std::string trackGuid;
    std::string fxGuid;
    std::string trackLabel;
    std::string fxName;
    ProjectTargetBrowserAncestor trackNode;
    ProjectTargetBrowserAncestor fxNode;
};

// The Wet control and the delta solo are offered otherwise, or not at all.
void appendParameterLeaves(const NativeOperation& operation, const BrowserFx& fx,
                           std::vector<ProjectTargetBrowserLeaf>& leaves) {
    const reaper_plugin_info_t& api = operation.api();
    const auto numParams = reaperapi::fetch<reaperapi::TrackFX_GetNumParams>(api);
    const auto fromIdent = reaperapi::fetch<reaperapi::TrackFX_GetParamFromIdent>(api);
    // Needs no null test here: enumerateProjectTargetBrowser enters the FX walk only when this
    // function is available.
    const auto getValue = reaperapi::fetch<reaperapi::TrackFX_GetParamNormalized>(api);
    const int count = numParams == nullptr ? 0 : numParams(fx.track, fx.fx);
    // The fallback of -1 matches no parameter, as the loop starts at 0, so nothing is skipped when
    // the lookup cannot be made.
    const int wet =
        fromIdent == nullptr || !operation.current() ? -1 : fromIdent(fx.track, fx.fx, ":wet");
    const int delta =
        fromIdent == nullptr || !operation.current() ? -1 : fromIdent(fx.track, fx.fx, ":delta");
    for (int parameter = 0; parameter < count && operation.current(); ++parameter) {
        if (parameter == wet || parameter == delta) {
            continue;
        }
        // A parameter with a value that is not finite is dropped before its name is read, and one
        // without a name is dropped after.
        const bool finite = std::isfinite(getValue(fx.track, fx.fx, parameter));
        const std::string name = finite && operation.current()
                                     ? readParamName(api, fx.track, fx.fx, parameter)
                                     : std::string();
        if (name.empty() || !operation.current()) {
            continue;
        }
        Ancestors ancestors = {fx.trackNode, fx.fxNode};
        const std::string section = parameterSection(api, fx.track, fx.fx, parameter);
        // Parameters naming the same section share one group node even when they are not adjacent,
        // since the id is built from the name. Those without a section sit directly under the FX.
        if (!section.empty()) {
            ancestors.push_back(
                {fx.fxNode.id + ":group:" + section, section, browser_node::parameterGroup});
        }
        TargetIdentity identity;
        identity.kind = TargetKind::fxParameter;
        identity.fxParameter = FxParameterAddress{fx.trackGuid, fx.fxGuid, fx.fx, parameter, 0};
        leaves.push_back(browserLeaf(std::move(ancestors), std::move(identity), fx.trackLabel, name,
                                     fx.fxName + " / " + name));
    }
}

void appendFxLeaves(const NativeOperation& operation, ReaperHostAdapter& adapter,
                    const FxInstanceReference& instance,
                    std::vector<ProjectTargetBrowserLeaf>& leaves) {
    const reaper_plugin_info_t& api = adapter.api();
    BrowserFx fx;
    fx.track = findTrackByGuid(api, instance.trackGuid, &adapter);
    // Each lookup runs only if the one before succeeded and the project is still current. A
    // plug-in identity therefore implies a found slot, and the dereference of slot below relies on
    // that.
    const std::optional<int> slot =
        fx.track == nullptr || !operation.current()
            ? std::nullopt
            : findTrackFxSlotByGuid(api, instance.trackGuid, instance.fxGuid, &adapter);
    const std::optional<FxPluginIdentity> plugin =
        slot && operation.current() ? adapter.revalidateFxInstance(instance) : std::nullopt;
    if (!plugin || !operation.current()) {
        return;
    }
    fx.fx = *slot;
    fx.trackGuid = instance.trackGuid;
    fx.fxGuid = instance.fxGuid;
    fx.trackLabel = instance.location == FxInstanceLocation::master ? "Master" : instance.trackName;
    fx.fxName =
        plugin->displayName.empty() ? readFxName(api, fx.track, fx.fx) : plugin->displayName;
    // The display name may have been empty and the name read from REAPER instead, so the project
    // is checked once more before any leaf is built.
    if (!operation.current()) {
        return;
    }
    fx.trackNode = trackAncestor(fx.trackGuid, fx.trackLabel);
    fx.fxNode = {fx.trackNode.id + ":fx:" + fx.fxGuid, fx.fxName.empty() ? "FX" : fx.fxName,
                 browser_node::fx};
    TargetIdentity wet;
    wet.kind = TargetKind::fxWet;
    // Wet is addressed by the two GUIDs alone; slot and parameter index stay at -1.
    wet.fxParameter = FxParameterAddress{fx.trackGuid, fx.fxGuid, -1, -1, 0};
    if (adapter.getTargetValue(wet)) {
        leaves.push_back(browserLeaf({fx.trackNode, fx.fxNode}, std::move(wet), fx.trackLabel,
                                     "Wet", fx.fxName + " / Wet"));
    }
    if (operation.current()) {
        appendParameterLeaves(operation, fx, leaves);
    }
}

} // namespace

// One guard over the whole walk: the FX and every read inside take its project, and a walk
// the ground moved under answers nothing rather than a list of two projects.
ProjectTargetBrowserTopology ReaperHostAdapter::enumerateProjectTargetBrowser() {
    const NativeOperation operation(api_, this);
    const auto countTracks = reaperapi::fetch<reaperapi::CountTracks>(api_);
    const auto getTrack = reaperapi::fetch<reaperapi::GetTrack>(api_);
    const auto getMaster = reaperapi::fetch<reaperapi::GetMasterTrack>(api_);
    ProjectTargetBrowserTopology topology;
    if (countTracks == nullptr || getTrack == nullptr || getMaster == nullptr ||
        !operation.current()) {
        return topology;
    }
    // CountTracks does not include the master track, so it is fetched and added separately.
    MediaTrack* master = getMaster(operation.project());
    if (operation.current()) {
        appendTrackLeaves(operation, *this, master, true, topology.leaves);
    }
    const int count = operation.current() ? countTracks(operation.project()) : 0;
    for (int index = 0; index < count && operation.current(); ++index) {
        MediaTrack* track = getTrack(operation.project(), index);
        if (operation.current()) {
            appendTrackLeaves(operation, *this, track, false, topology.leaves);
        }
    }
    // Without this function the FX are left out, Wet included, while the track and send leaves
    // already gathered are kept.
    if (operation.current() &&
        reaperapi::fetch<reaperapi::TrackFX_GetParamNormalized>(api_) != nullptr) {
        for (const FxInstanceReference& instance : enumerateEligibleFxInstances()) {
            if (operation.current()) {
                appendFxLeaves(operation, *this, instance, topology.leaves);
            }
        }
    }
    return operation.current() ? topology : ProjectTargetBrowserTopology{};
}

std::optional<std::uint64_t> ReaperHostAdapter::projectTargetBrowserRevision() {
    const auto changeCount = reaperapi::fetch<reaperapi::GetProjectStateChangeCount>(api_);
    if (changeCount == nullptr) {
        return std::nullopt;
    }
    // The count is a signed int. Passing through 32 unsigned bits keeps a negative one from being
    // sign-extended: -1 becomes 4294967295, not the largest 64-bit value.
    return static_cast<std::uint32_t>(changeCount(heldActiveProject(api_)));
}

} // namespace tonvik
