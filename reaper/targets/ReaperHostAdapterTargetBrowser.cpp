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

constexpr std::size_t kSectionBuffer = 1024;

constexpr TargetKind kTrackKinds[] = {TargetKind::trackVolume, TargetKind::trackPan,
                                      TargetKind::trackPhaseInvert};
constexpr TargetKind kSendKinds[] = {TargetKind::sendVolume, TargetKind::sendPan,
                                     TargetKind::sendPhaseInvert};

using Ancestors = std::vector<ProjectTargetBrowserAncestor>;

ProjectTargetBrowserAncestor trackAncestor(const std::string& trackGuid, std::string label) {
    return {"browser:track:" + trackGuid, std::move(label), browser_node::track};
}

ProjectTargetBrowserLeaf browserLeaf(Ancestors ancestors, TargetIdentity identity,
                                     const std::string& trackLabel, std::string controlName,
                                     std::string controlDetail) {
    ProjectTargetBrowserLeaf leaf;
    leaf.ancestors = std::move(ancestors);
    leaf.target.identity = std::move(identity);
    leaf.target.stableId = stableTargetId(leaf.target.identity);
    leaf.target.trackName = trackLabel;
    leaf.target.controlName = std::move(controlName);
    leaf.target.controlDetail = std::move(controlDetail);
    return leaf;
}

// A leaf for each of the controls whose value reads finite.
void appendControlLeaves(HostAdapter& adapter, const Ancestors& ancestors,
                         const TargetIdentity& address, const TargetKind (&kinds)[3],
                         const std::string& trackLabel,
                         std::vector<ProjectTargetBrowserLeaf>& leaves) {
    for (const TargetKind kind : kinds) {
        TargetIdentity identity = address;
        identity.kind = kind;
        if (adapter.getTargetValue(identity)) {
            const std::string name(targetKindName(kind));
            leaves.push_back(browserLeaf(ancestors, std::move(identity), trackLabel, name, name));
        }
    }
}

// Only a send whose destination no other send of the track shares can be addressed, and
// sends to the audition tracks are the extension's own.
void appendSendLeaves(ReaperHostAdapter& adapter, MediaTrack* track,
                      const ProjectTargetBrowserAncestor& trackNodeOfSends,
                      const std::string& trackGuid, std::vector<ProjectTargetBrowserLeaf>& leaves) {
    const reaper_plugin_info_t& api = adapter.api();
    const auto numSends = reaperapi::fetch<reaperapi::GetTrackNumSends>(api);
    if (numSends == nullptr) {
        return;
    }
    const int count = numSends(track, reaperapi::kTrackSends);
    std::vector<std::string> destinations;
    std::unordered_map<std::string, int> sendsTo;
    for (int send = 0; send < count; ++send) {
        destinations.push_back(sendDestinationTrackGuid(api, track, send, nullptr));
        ++sendsTo[destinations.back()];
    }
    const ProjectTargetBrowserAncestor sends{trackNodeOfSends.id + ":sends", "Sends",
                                             browser_node::sends};
    for (int send = 0; send < count; ++send) {
        const std::string& destination = destinations[static_cast<std::size_t>(send)];
        if (destination.empty() || sendsTo[destination] != 1 ||
            isAuditionTrack(api, readSendDestinationTrack(api, track, send))) {
            continue;
        }
        std::string label = sendDisplayName(api, track, send, nullptr);
        if (label.empty()) {
            label = "Send " + std::to_string(send + 1);
        }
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

void appendTrackLeaves(ReaperHostAdapter& adapter, MediaTrack* track, bool master,
                       std::vector<ProjectTargetBrowserLeaf>& leaves) {
    const reaper_plugin_info_t& api = adapter.api();
    if (track == nullptr || isAuditionTrack(api, track)) {
        return;
    }
    const std::string guid = trackGuidOrMasterFallback(api, track, master, nullptr);
    std::string label = readTrackName(api, track);
    if (label.empty() && master) {
        label = "Master";
    }
    if (guid.empty() || label.empty()) {
        return;
    }
    const ProjectTargetBrowserAncestor node = trackAncestor(guid, label);
    TargetIdentity address;
    address.trackGuid = guid;
    appendControlLeaves(
        adapter, {node, {node.id + ":controls", "Track controls", browser_node::trackControls}},
        address, kTrackKinds, label, leaves);
    appendSendLeaves(adapter, track, node, guid, leaves);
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
    section.back() = '\0';
    return section.data();
}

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
void appendParameterLeaves(const reaper_plugin_info_t& api, const BrowserFx& fx,
                           std::vector<ProjectTargetBrowserLeaf>& leaves) {
    const auto numParams = reaperapi::fetch<reaperapi::TrackFX_GetNumParams>(api);
    const auto fromIdent = reaperapi::fetch<reaperapi::TrackFX_GetParamFromIdent>(api);
    const auto getValue = reaperapi::fetch<reaperapi::TrackFX_GetParamNormalized>(api);
    const int count = numParams == nullptr ? 0 : numParams(fx.track, fx.fx);
    const int wet = fromIdent == nullptr ? -1 : fromIdent(fx.track, fx.fx, ":wet");
    const int delta = fromIdent == nullptr ? -1 : fromIdent(fx.track, fx.fx, ":delta");
    for (int parameter = 0; parameter < count; ++parameter) {
        if (parameter == wet || parameter == delta ||
            !std::isfinite(getValue(fx.track, fx.fx, parameter))) {
            continue;
        }
        const std::string name = readParamName(api, fx.track, fx.fx, parameter);
        if (name.empty()) {
            continue;
        }
        Ancestors ancestors = {fx.trackNode, fx.fxNode};
        const std::string section = parameterSection(api, fx.track, fx.fx, parameter);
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

void appendFxLeaves(ReaperHostAdapter& adapter, const FxInstanceReference& instance,
                    std::vector<ProjectTargetBrowserLeaf>& leaves) {
    const reaper_plugin_info_t& api = adapter.api();
    BrowserFx fx;
    fx.track = findTrackByGuid(api, instance.trackGuid, nullptr);
    const std::optional<int> slot =
        fx.track == nullptr
            ? std::nullopt
            : findTrackFxSlotByGuid(api, instance.trackGuid, instance.fxGuid, nullptr);
    const std::optional<FxPluginIdentity> plugin =
        slot ? adapter.revalidateFxInstance(instance) : std::nullopt;
    if (!plugin) {
        return;
    }
    fx.fx = *slot;
    fx.trackGuid = instance.trackGuid;
    fx.fxGuid = instance.fxGuid;
    fx.trackLabel = instance.location == FxInstanceLocation::master ? "Master" : instance.trackName;
    fx.fxName =
        plugin->displayName.empty() ? readFxName(api, fx.track, fx.fx) : plugin->displayName;
    fx.trackNode = trackAncestor(fx.trackGuid, fx.trackLabel);
    fx.fxNode = {fx.trackNode.id + ":fx:" + fx.fxGuid, fx.fxName.empty() ? "FX" : fx.fxName,
                 browser_node::fx};
    TargetIdentity wet;
    wet.kind = TargetKind::fxWet;
    wet.fxParameter = FxParameterAddress{fx.trackGuid, fx.fxGuid, -1, -1, 0};
    if (adapter.getTargetValue(wet)) {
        leaves.push_back(browserLeaf({fx.trackNode, fx.fxNode}, std::move(wet), fx.trackLabel,
                                     "Wet", fx.fxName + " / Wet"));
    }
    appendParameterLeaves(api, fx, leaves);
}

} // namespace

// The walk has no guard of its own: it only reads, and the panel takes it again when the
// project or its change count differs.
ProjectTargetBrowserTopology ReaperHostAdapter::enumerateProjectTargetBrowser() {
    const auto countTracks = reaperapi::fetch<reaperapi::CountTracks>(api_);
    const auto getTrack = reaperapi::fetch<reaperapi::GetTrack>(api_);
    const auto getMaster = reaperapi::fetch<reaperapi::GetMasterTrack>(api_);
    ProjectTargetBrowserTopology topology;
    if (countTracks == nullptr || getTrack == nullptr || getMaster == nullptr) {
        return topology;
    }
    appendTrackLeaves(*this, getMaster(nullptr), true, topology.leaves);
    const int count = countTracks(nullptr);
    for (int index = 0; index < count; ++index) {
        appendTrackLeaves(*this, getTrack(nullptr, index), false, topology.leaves);
    }
    if (reaperapi::fetch<reaperapi::TrackFX_GetParamNormalized>(api_) == nullptr) {
        return topology;
    }
    for (const FxInstanceReference& instance : enumerateEligibleFxInstances()) {
        appendFxLeaves(*this, instance, topology.leaves);
    }
    return topology;
}

std::optional<std::uint64_t> ReaperHostAdapter::projectTargetBrowserRevision() {
    const auto changeCount = reaperapi::fetch<reaperapi::GetProjectStateChangeCount>(api_);
    if (changeCount == nullptr) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(changeCount(heldActiveProject(api_)));
}

} // namespace tonvik
