#pragma once

// The hardware-output routing of a project (REAPER's send category 1), master first, and the
// routing saved before an audition hand-off with the computations of the hand-off routing, of
// the routing to write back and of the two states the live project must be found in.

#include <cstdint>
#include <string>
#include <vector>

namespace tonvik {

// One hardware output of a track. Equal only when all twelve values are, doubles exactly.
struct HardwareOutputSend {
    bool mute = false;
    bool mono = false;
    std::int32_t destinationChannel = 0;
    double volume = 1.0;
    double pan = 0.0;
    double panLaw = 0.0;
    std::int32_t sendMode = 0;
    std::int32_t automationMode = 0;
    std::int32_t sourceChannel = 0;
    std::int32_t slotHint = 0;
    std::int32_t midiFlags = 0;
    bool phase = false;

    bool operator==(const HardwareOutputSend&) const = default;
};

struct RouteTrackState {
    std::string trackKey; // the track's GUID text; "MASTER" for the master
    bool master = false;
    bool auditionTrack = false;
    bool soloed = false;
    std::vector<HardwareOutputSend> hardwareOutputs; // in REAPER's index order

    bool operator==(const RouteTrackState&) const = default;
};

// As read from a project: the master, then every track in project order. Nothing enforces one
// master or unique keys; the computations use the first master and the first entry of a key.
using RoutingProjectState = std::vector<RouteTrackState>;

struct RoutingApplyResult {
    RoutingProjectState routing;
    bool success = false;
};

class RoutingSnapshot {
  public:
    RoutingSnapshot(RoutingProjectState saved, std::string auditionTrackA,
                    std::string auditionTrackB)
        : saved_(std::move(saved)), auditionTrackA_(std::move(auditionTrackA)),
          auditionTrackB_(std::move(auditionTrackB)) {}

    const RoutingProjectState& saved() const { return saved_; }
    const std::string& auditionTrackA() const { return auditionTrackA_; }
    const std::string& auditionTrackB() const { return auditionTrackB_; }

    // Both audition tracks carry the master's outputs and are soloed; nothing else has an
    // output. Fails, with the saved routing, when the master has no output to hand over.
    RoutingApplyResult applyAuditionHandoff() const;
    // The saved routing, with audition tracks made after the snapshot added, and every
    // audition track disconnected and unsoloed.
    RoutingProjectState restore(const RoutingProjectState& live) const;
    // The live routing is the hand-off routing.
    bool invariantHolds(const RoutingProjectState& live) const;
    // The live routing is back in the saved state, as far as its tracks still exist.
    bool restoredInvariantHolds(const RoutingProjectState& live) const;
    // The live track's outputs are those saved under its key.
    bool routeTrackMatchesOriginal(const RouteTrackState& live) const;

  private:
    bool isAuditionKey(const std::string& key) const;

    RoutingProjectState saved_;
    std::string auditionTrackA_;
    std::string auditionTrackB_;
};

} // namespace tonvik
