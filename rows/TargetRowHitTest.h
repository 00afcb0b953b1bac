#pragma once

#include "rows/TargetRowGeometry.h"
#include "rows/TargetRowRect.h"
#include "rows/TargetRowSnapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

// What a press on a row's geometry lands on. Every rectangle holds its edges. Pointers that
// the lookups return point into the geometry passed in.

enum class DiscreteTargetRowRegion : std::int32_t {
    Pill = 0,    // body, stem, margin or grip: click selects, drag moves the value
    Weight = 1,  // drag changes the weight share
    Remove = 2,  // click removes the pill
    Preview = 3, // click adds a pill at the preview value
};

struct DiscreteTargetRowHit {
    std::string stableId;
    std::string localId; // the pill id; empty for the preview
    DiscreteTargetRowRegion region = DiscreteTargetRowRegion::Pill;

    bool operator==(const DiscreteTargetRowHit&) const = default;
};

struct ContinuousTargetRowHit {
    std::string stableId;
    ContinuousTargetGesture role = ContinuousTargetGesture::Minimum;
    bool draggable = false;

    bool operator==(const ContinuousTargetRowHit&) const = default;
};

// Who owns a continuous drag.
struct ContinuousTargetGestureOwner {
    std::string stableId;
    ContinuousTargetGesture role = ContinuousTargetGesture::Minimum;

    bool operator==(const ContinuousTargetGestureOwner&) const = default;
};

struct PillSuggestionHit {
    std::string stableId;
    std::string ghostId; // empty for the suggestion button
    TargetRowSnapshot::Suggestion action = TargetRowSnapshot::Suggestion::None;

    bool operator==(const PillSuggestionHit&) const = default;
};

const ContinuousTargetHandleGeometry*
continuousTargetHandle(const ContinuousTargetRowGeometry& geometry, ContinuousTargetGesture role);

// Inside the drawn handle beats the hit margin around it, then the nearer centre, then a
// draggable handle, then Center over Minimum over Maximum.
std::optional<ContinuousTargetRowHit>
hitTestContinuousTargetRow(const ContinuousTargetRowGeometry& geometry,
                           const TargetRowPoint& point);

// The hit handle when it can be dragged.
std::optional<ContinuousTargetGestureOwner>
beginContinuousTargetGesture(const ContinuousTargetRowGeometry& geometry,
                             const TargetRowPoint& point);

// The owner's handle in the first geometry of the owner's row, or null.
const ContinuousTargetHandleGeometry*
findOwnedContinuousTargetHandle(const std::vector<ContinuousTargetRowGeometry>& geometries,
                                const ContinuousTargetGestureOwner& owner);

// The pointer's place along the track, clamped to [0, 1]; 0 for a track without width. The
// point's y does not matter.
double continuousTargetCoordinateAtPoint(const ContinuousTargetRowGeometry& geometry,
                                         const TargetRowPoint& point);
double discreteTargetCoordinateAtPoint(const DiscreteTargetRowGeometry& geometry,
                                       const TargetRowPoint& point);

const DiscreteTargetPillGeometry* discreteTargetPill(const DiscreteTargetRowGeometry& geometry,
                                                     const std::string& pillId);

// An action-bar control beats a pill's body or stem, which beats the margin around a pill;
// then the more emphasised pill, then the nearer one, then the earlier. The preview is hit
// only where no pill is; the bare track is not hit.
std::optional<DiscreteTargetRowHit>
hitTestDiscreteTargetRow(const DiscreteTargetRowGeometry& geometry, const TargetRowPoint& point);

// The suggestion button, else a ghost pill that nothing of the row covers at the point (the
// one drawn last first).
std::optional<PillSuggestionHit> hitTestPillSuggestion(const TargetRowGeometry& geometry,
                                                       const TargetRowSnapshot& snapshot,
                                                       const TargetRowPoint& point);

// The first point of a 2-point grid over the ghost at which a press reaches it; nothing when
// the row covers it everywhere.
std::optional<TargetRowPoint> exposedGhostPoint(const TargetRowGeometry& geometry,
                                                const TargetRowSnapshot& snapshot,
                                                const GhostPillGeometry& ghost);

} // namespace tonvik
