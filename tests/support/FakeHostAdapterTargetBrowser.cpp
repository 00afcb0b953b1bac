// The project target browser of the fake host, laid out as REAPER's adapter lays it out: each
// track (the master first) with its mixer controls and its sends, then each FX with its Wet and
// its parameters, every leaf under the nodes it is filed under. Only controls whose value
// reads are offered.

#include "tests/support/FakeHostAdapter.h"

#include "model/TargetKind.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace tonvik::fake {

namespace {

// Takes the place of a track GUID for the master, and is also the key its names, sends and FX are
// looked up by.
constexpr std::string_view kMasterTrackGuid = "MASTER";

// The order here is the order of the leaves under a track's controls; the send kinds below work
// the same way.
constexpr TargetKind kTrackKinds[] = {TargetKind::trackVolume, TargetKind::trackPan,
                                      TargetKind::trackPhaseInvert};
constexpr TargetKind kSendKinds[] = {TargetKind::sendVolume, TargetKind::sendPan,
                                     TargetKind::sendPhaseInvert};

using Ancestors = std::vector<ProjectTargetBrowserAncestor>;

// Null means either that the project has no such control or that its control has no value; callers
// treat both as nothing to offer. The pointer leads into scene.controls and holds only as long as
// that entry does.
const FakeControl* readableControl(const FakeProject& scene, const TargetIdentity& identity) {
    const auto found = scene.controls.find(stableTargetId(identity));
    return found == scene.controls.end() || !found->second.value ? nullptr : &found->second;
}

void appendLeaf(std::vector<ProjectTargetBrowserLeaf>& leaves, const Ancestors& ancestors,
                const FakeControl* control) {
    // Skipping null here lets callers pass a lookup's result straight on.
    if (control != nullptr) {
        leaves.push_back({ancestors, control->capture});
    }
}

// A mixer control's leaf is named by its kind, under the track's label, as REAPER's is.
void appendMixerLeaf(std::vector<ProjectTargetBrowserLeaf>& leaves, const Ancestors& ancestors,
                     const FakeControl* control) {
    appendLeaf(leaves, ancestors, control);
    // Without this check a missing control would rename the leaf added before it, as leaves.back()
    // is this control's leaf only when one was appended. The leaf holds its own copy of the
    // capture, so the project's control keeps its names.
    if (control != nullptr) {
        CapturedTarget& target = leaves.back().target;
        // Relies on the track being the first ancestor, ahead of the controls or sends node.
        target.trackName = ancestors.front().label;
        target.controlName = std::string(targetKindName(target.identity.kind));
        target.controlDetail = target.controlName;
    }
}

// A send is shown by its destination track's name.
std::string sendLabel(const FakeProject& scene, const std::string& destination, std::size_t slot) {
    const auto name = scene.trackNames.find(destination);
    if (name != scene.trackNames.end() && !name->second.empty()) {
        return name->second;
    }
    // Slots count from zero and labels from one, so an unnamed destination in slot 0 shows as
    // "Send 1".
    std::string label = "Send ";
    label += std::to_string(slot + 1);
    return label;
}

// The FX's name as its controls carry it ("<FX> / <control>").
std::string fxName(const FakeProject& scene, const std::string& fxGuid) {
    for (const auto& [id, control] : scene.controls) {
        const TargetIdentity& identity = control.capture.identity;
        if (identity.fxParameter && identity.fxParameter->fxGuid == fxGuid) {
            const std::string& detail = control.capture.controlDetail;
            // Cutting at the last separator keeps an FX name that contains one: "A / B / Gain"
            // gives "A / B". A detail without a separator is returned whole, because rfind then
            // yields npos.
            return detail.substr(0, detail.rfind(" / "));
        }
    }
    // Reached only when no control belongs to the FX, in which case appendFx adds no leaves
    // either.
    return "FX";
}

// A stored name wins even for the master; another track without a name keeps an empty label. The
// id depends on the GUID alone, so appendTrack and appendFx build the same node for the same
// track.
ProjectTargetBrowserAncestor trackAncestor(const FakeProject& scene, const std::string& guid) {
    const auto name = scene.trackNames.find(guid);
    std::string label = name == scene.trackNames.end() ? std::string() : name->second;
    if (label.empty() && guid == kMasterTrackGuid) {
        label = "Master";
    }
    return {"browser:track:" + guid, std::move(label), browser_node::track};
}

void appendTrack(const FakeProject& scene, const std::string& guid,
                 std::vector<ProjectTargetBrowserLeaf>& leaves) {
    const ProjectTargetBrowserAncestor track = trackAncestor(scene, guid);
    // Child ids extend the track's id, which keeps the "controls" nodes of two tracks apart.
    const Ancestors controls = {
        track, {track.id + ":controls", "Track controls", browser_node::trackControls}};
    for (const TargetKind kind : kTrackKinds) {
        TargetIdentity identity;
        identity.kind = kind;
        identity.trackGuid = guid;
        appendMixerLeaf(leaves, controls, readableControl(scene, identity));
    }
    const auto sends = scene.sends.find(guid);
    if (sends == scene.sends.end()) {
        return;
    }
    const ProjectTargetBrowserAncestor sendsOfTrack{track.id + ":sends", "Sends",
                                                    browser_node::sends};
    for (std::size_t slot = 0; slot < sends->second.size(); ++slot) {
        const std::string& destination = sends->second[slot];
        for (const TargetKind kind : kSendKinds) {
            TargetIdentity identity;
            identity.kind = kind;
            // A send is addressed by source track, destination track and its zero-based place in
            // the source's send list; all three go into the identity that is looked up.
            identity.send = SendAddress{{guid, destination, static_cast<std::int32_t>(slot)}};
            const ProjectTargetBrowserAncestor send{track.id + ":send:" + destination,
                                                    sendLabel(scene, destination, slot),
                                                    browser_node::send};
            appendMixerLeaf(leaves, {track, sendsOfTrack, send}, readableControl(scene, identity));
        }
    }
}

void appendFx(const FakeProject& scene, const std::string& trackGuid, const std::string& fxGuid,
              std::vector<ProjectTargetBrowserLeaf>& leaves) {
    const ProjectTargetBrowserAncestor track = trackAncestor(scene, trackGuid);
    const Ancestors ancestors = {
        track, {track.id + ":fx:" + fxGuid, fxName(scene, fxGuid), browser_node::fx}};
    // Pointers into scene.controls, so sorting reorders them without moving or copying a control.
    // The project must not change before the leaves are appended.
    std::vector<const FakeControl*> parameters;
    for (const auto& [id, control] : scene.controls) {
        const TargetIdentity& identity = control.capture.identity;
        // The value check does here what readableControl does for mixer controls, as this loop
        // walks the map instead of looking up one identity.
        if (identity.fxParameter && identity.fxParameter->fxGuid == fxGuid && control.value) {
            parameters.push_back(&control);
        }
    }
    // Wet first (its parameter index is -1), then the parameters in index order.
    std::ranges::sort(parameters, [](const FakeControl* a, const FakeControl* b) {
        // The optional can be dereferenced unchecked because only controls with an fxParameter
        // were collected.
        return a->capture.identity.fxParameter->parameterIndex <
               b->capture.identity.fxParameter->parameterIndex;
    });
    for (const FakeControl* parameter : parameters) {
        appendLeaf(leaves, ancestors, parameter);
    }
}

} // namespace

// A failing call gives an empty topology. Two passes run over the same track list, so FX leaves
// follow the mixer and send leaves of all tracks: for tracks A and B with an FX on A, the order is
// master, A, B, then A's FX.
ProjectTargetBrowserTopology FakeHostAdapter::enumerateProjectTargetBrowser() {
    const Call call = enter("enumerateProjectTargetBrowser");
    ProjectTargetBrowserTopology topology;
    if (call.fails()) {
        return topology;
    }
    const FakeProject& scene = activeProject();
    // The master is no entry of the track list; it comes first when it has anything to offer.
    std::vector<std::string> tracks = {std::string(kMasterTrackGuid)};
    // Leaves out a master entry found in the list, which would otherwise be offered twice.
    std::ranges::copy_if(scene.tracks, std::back_inserter(tracks),
                         [](const std::string& guid) { return guid != kMasterTrackGuid; });
    for (const std::string& guid : tracks) {
        appendTrack(scene, guid, topology.leaves);
    }
    for (const std::string& guid : tracks) {
        if (const auto chain = scene.fx.find(guid); chain != scene.fx.end()) {
            for (const std::string& fxGuid : chain->second) {
                appendFx(scene, guid, fxGuid, topology.leaves);
            }
        }
    }
    return topology;
}

} // namespace tonvik::fake
