/*
 * Computes on routing states held in memory and calls nothing in REAPER. From the saved state come
 * the hand-off routing and the routing to write back, while two checks compare a live state with
 * either. Tracks are matched by key through the first entry found, so their order in the two
 * states does not matter. The snapshot itself stays unchanged: each computation works on a copy.
 */
#include "reaper/routing/ReaperRouting.h"

#include <algorithm>

namespace tonvik {

namespace {

const RouteTrackState* firstMaster(const RoutingProjectState& routing) {
    const auto found = std::find_if(routing.begin(), routing.end(),
                                    [](const RouteTrackState& entry) { return entry.master; });
    return found == routing.end() ? nullptr : &*found;
}

const RouteTrackState* firstWithKey(const RoutingProjectState& routing, const std::string& key) {
    const auto found =
        std::find_if(routing.begin(), routing.end(),
                     [&key](const RouteTrackState& entry) { return entry.trackKey == key; });
    return found == routing.end() ? nullptr : &*found;
}

} // namespace

bool RoutingSnapshot::isAuditionKey(const std::string& key) const {
    return key == auditionTrackA_ || key == auditionTrackB_;
}

RoutingApplyResult RoutingSnapshot::applyAuditionHandoff() const {
    const RouteTrackState* master = firstMaster(saved_);
    if (master == nullptr || master->hardwareOutputs.empty()) {
        return {saved_, false};
    }
    // Taken from saved_, so clearing the master's entry in the copy below does not empty the list
    // being handed over.
    const std::vector<HardwareOutputSend> masterOutputs = master->hardwareOutputs;
    RoutingProjectState handoff = saved_;
    for (RouteTrackState& entry : handoff) {
        // The master test comes first: a master entry loses its outputs even if its key equals an
        // audition key.
        if (!entry.master && isAuditionKey(entry.trackKey)) {
            entry.auditionTrack = true;
            entry.soloed = true;
            entry.hardwareOutputs = masterOutputs;
        } else {
            entry.hardwareOutputs.clear();
        }
    }
    return {std::move(handoff), true};
}

RoutingProjectState RoutingSnapshot::restore(const RoutingProjectState& live) const {
    RoutingProjectState result = saved_;
    // With MASTER and T1 saved and MASTER, A, B and T1 live, the result is MASTER, T1, A, B: added
    // tracks go to the end, not to their project position.
    for (const RouteTrackState& entry : live) {
        if (isAuditionKey(entry.trackKey) && firstWithKey(result, entry.trackKey) == nullptr) {
            result.push_back(entry);
            result.back().soloed = false;
        }
    }
    // Audition tracks already in the snapshot pass here too, so outputs saved on them are not
    // brought back.
    for (RouteTrackState& entry : result) {
        if (isAuditionKey(entry.trackKey)) {
            entry.hardwareOutputs.clear();
            entry.auditionTrack = true;
            entry.soloed = false;
        }
    }
    return result;
}

bool RoutingSnapshot::invariantHolds(const RoutingProjectState& live) const {
    const RouteTrackState* liveMaster = firstMaster(live);
    const RouteTrackState* a = firstWithKey(live, auditionTrackA_);
    const RouteTrackState* b = firstWithKey(live, auditionTrackB_);
    const RouteTrackState* savedMaster = firstMaster(saved_);
    if (liveMaster == nullptr || !liveMaster->hardwareOutputs.empty() || a == nullptr ||
        b == nullptr || savedMaster == nullptr) {
        return false;
    }
    for (const RouteTrackState* audition : {a, b}) {
        // Outputs must agree in number, order and every value.
        if (!audition->soloed || audition->hardwareOutputs != savedMaster->hardwareOutputs) {
            return false;
        }
    }
    // Only outputs count for the other tracks: soloing one of them leaves the hand-off intact,
    // giving it an output breaks it.
    return std::all_of(live.begin(), live.end(), [this](const RouteTrackState& entry) {
        return entry.master || isAuditionKey(entry.trackKey) || entry.hardwareOutputs.empty();
    });
}

bool RoutingSnapshot::restoredInvariantHolds(const RoutingProjectState& live) const {
    for (const RouteTrackState& entry : saved_) {
        const RouteTrackState* current = firstWithKey(live, entry.trackKey);
        // A saved track that has since been deleted is skipped. One that still exists must have
        // its saved outputs, but its solo is not compared.
        if (!isAuditionKey(entry.trackKey) && current != nullptr &&
            !routeTrackMatchesOriginal(*current)) {
            return false;
        }
    }
    return std::all_of(live.begin(), live.end(), [this](const RouteTrackState& entry) {
        if (isAuditionKey(entry.trackKey)) {
            return entry.hardwareOutputs.empty() && !entry.soloed;
        }
        // A track made after the snapshot passes only without outputs, as there is nothing saved
        // to compare it with.
        return firstWithKey(saved_, entry.trackKey) != nullptr || entry.hardwareOutputs.empty();
    });
}

bool RoutingSnapshot::routeTrackMatchesOriginal(const RouteTrackState& live) const {
    const RouteTrackState* original = firstWithKey(saved_, live.trackKey);
    return original != nullptr && original->hardwareOutputs == live.hardwareOutputs;
}

} // namespace tonvik
