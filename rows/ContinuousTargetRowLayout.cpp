/*
 * Turns the minimum, center and maximum values of a continuous row into handle, label and field
 * rectangles. Each value is first mapped to a position on the track, then the three positions are
 * spread apart so that the handles do not cover each other. Everything drawn for a handle, its hit
 * area and the center label included, uses the spread position and not the one the value asked
 * for. Sorting works on pointers, so the records themselves stay in the order Minimum, Center,
 * Maximum, which later steps index by number.
 */
#include "rows/ContinuousTargetRowLayout.h"

#include "rows/RowGeometryMath.h"
#include "rows/SeparatedPositions.h"
#include "rows/TargetRowGeometryStorage.h"
#include "rows/TargetRowReadOnlyField.h"

#include <array>
#include <utility>

namespace tonvik {

namespace {

using rowgeometry::atLeast;
using rowgeometry::sanitisedCoordinate;

// position is where the value lies on the track; separatedPosition is where the handle is drawn,
// and is valid only after separateHandles.
struct PositionedRole {
    ContinuousTargetGesture role = ContinuousTargetGesture::Minimum;
    double position = 0.0;
    double separatedPosition = 0.0;
};

// Equal positions keep the handles in their drawn order: Minimum, Center, Maximum.
int drawnOrder(ContinuousTargetGesture role) {
    switch (role) {
    case ContinuousTargetGesture::Minimum:
        return 0;
    case ContinuousTargetGesture::Center:
        return 1;
    default:
        return 2;
    }
}

// A NaN position compares as different but not as less, so the answer is false and no swap takes
// place.
bool before(const PositionedRole* a, const PositionedRole* b) {
    if (a->position != b->position) {
        return a->position < b->position;
    }
    return drawnOrder(a->role) < drawnOrder(b->role);
}

void separateHandles(std::array<PositionedRole, 3>& roles, double gap, double low, double high) {
    // Three compare-and-swaps sort three records, whatever a NaN position does to the order.
    std::array<PositionedRole*, 3> sorted{&roles[0], &roles[1], &roles[2]};
    // Positions 9, 5, 1 become 5, 9, 1, then 5, 1, 9, then 1, 5, 9. The first pair has to be
    // compared again because the second step can bring the smallest into the middle.
    for (const auto& [i, j] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{0, 1}}) {
        if (before(sorted[j], sorted[i])) {
            std::swap(sorted[i], sorted[j]);
        }
    }
    std::array<double, 3> positions{};
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        positions[i] = sorted[i]->position;
    }
    std::array<PositionBlock, 3> blocks{};
    separatePositionsInPlace(positions, gap, low, high, blocks);
    // positions is indexed in sorted order, so each result goes back through the same sorted
    // pointer to the role it came from.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        sorted[i]->separatedPosition = positions[i];
    }
}

struct HandleMetrics {
    double width = 0.0;
    double padding = 0.0;
    double hitWidth = 0.0;
    double hitHeight = 0.0;
    double centerY = 0.0;
};

ContinuousTargetHandleGeometry handleGeometry(const PositionedRole& role, double height,
                                              const HandleMetrics& metrics, bool draggable,
                                              bool active) {
    ContinuousTargetHandleGeometry handle;
    handle.role = role.role;
    handle.x = role.separatedPosition;
    handle.centerY = metrics.centerY;
    const double h = atLeast(height, 0.0);
    handle.rect = {handle.x - metrics.width / 2.0, metrics.centerY - h / 2.0, metrics.width, h};
    // An explicit hit size above 0 is used, otherwise the drawn size plus padding on both sides,
    // and neither may be smaller than what is drawn. With width 8 and padding 4, a hit width of 0
    // gives 16 and one of 6 gives 8. The height follows the same rule.
    const double hitWidth =
        atLeast(metrics.hitWidth > 0.0 ? metrics.hitWidth : 2.0 * metrics.padding + metrics.width,
                metrics.width);
    const double hitHeight =
        atLeast(metrics.hitHeight > 0.0 ? metrics.hitHeight : 2.0 * metrics.padding + h, h);
    handle.hitRect = {handle.x - hitWidth / 2.0, metrics.centerY - hitHeight / 2.0, hitWidth,
                      hitHeight};
    handle.draggable = draggable;
    handle.active = active;
    return handle;
}

} // namespace

void layoutContinuousTargetRow(TargetRowPart<ContinuousTargetRowGeometry>& out,
                               const TargetRowSnapshot& snapshot,
                               const ContinuousTargetRowLayoutInputs& inputs) {
    // Both conditions are needed, since the part is dereferenced below. Resetting also removes the
    // geometry of an earlier layout when the row has left continuous mode.
    if (snapshot.searchSetup.activeMode != TargetSearchMode::continuous || !snapshot.continuous) {
        out.reset();
        return;
    }
    const ContinuousTargetRowSnapshot& part = *snapshot.continuous;
    ContinuousTargetRowGeometry& geometry = clearedPart(out);
    geometry.stableId = snapshot.stableId;

    const double handleWidth = atLeast(inputs.handleWidth, 0.0);
    // The distance between handle centers, not between their edges: width 10 and a free gap of 2
    // make 12.
    const double gap = handleWidth + atLeast(inputs.handleGap, 0.0);
    // At least one gap of overhang on each side makes room for three handles on any track. Even at
    // track width 0 and gap 12, the range is 24 wide, just the two gaps that three centers need.
    geometry.handleOverhang = atLeast(atLeast(inputs.minimumOverhang, 0.0), gap);
    geometry.track = {inputs.track.x, inputs.track.y, atLeast(inputs.track.width, 0.0),
                      atLeast(inputs.track.height, 0.0)};
    const TargetRowRect& track = geometry.track;

    // A coordinate of 0.25 on a track from 100 with width 200 lies at 150. The order of the
    // records matters: they are taken by index when the handles are built.
    std::array<PositionedRole, 3> roles{{
        {ContinuousTargetGesture::Minimum,
         track.x + sanitisedCoordinate(part.minimum.normalizedCoordinate) * track.width},
        {ContinuousTargetGesture::Center,
         track.x + sanitisedCoordinate(part.center.normalizedCoordinate) * track.width},
        {ContinuousTargetGesture::Maximum,
         track.x + sanitisedCoordinate(part.maximum.normalizedCoordinate) * track.width},
    }};
    separateHandles(roles, gap, track.x - geometry.handleOverhang,
                    track.x + track.width + geometry.handleOverhang);

    const HandleMetrics metrics{handleWidth, atLeast(inputs.hitPadding, 0.0), inputs.hitWidth,
                                inputs.hitHeight, track.y + track.height / 2.0};
    const auto active = [&](ContinuousTargetGesture role) {
        return snapshot.activeContinuousGesture == role;
    };
    // The order of the handles is fixed too, as the center label reads index 1. The two bounds
    // share one height and the center has its own.
    geometry.handles.reserve(3);
    geometry.handles.push_back(handleGeometry(roles[0], inputs.boundHandleHeight, metrics,
                                              snapshot.minimumDraggable,
                                              active(ContinuousTargetGesture::Minimum)));
    geometry.handles.push_back(handleGeometry(roles[1], inputs.centerHandleHeight, metrics,
                                              snapshot.centerDraggable,
                                              active(ContinuousTargetGesture::Center)));
    geometry.handles.push_back(handleGeometry(roles[2], inputs.boundHandleHeight, metrics,
                                              snapshot.maximumDraggable,
                                              active(ContinuousTargetGesture::Maximum)));

    // The reference points into the vector, so no handle may be added while it is in use.
    const ContinuousTargetHandleGeometry& center = geometry.handles[1];
    const double labelWidth = atLeast(inputs.centerLabelWidth, 0.0);
    const double labelHeight = atLeast(inputs.centerLabelHeight, 0.0);
    // Centered on the handle and stacked above it: with the handle's top at 20, a label height of
    // 12 and a gap of 2, the label starts at 6.
    geometry.centerLabelRect = {center.x - labelWidth / 2.0,
                                center.rect.y - labelHeight - atLeast(inputs.centerLabelGap, 0.0),
                                labelWidth, labelHeight};
    geometry.centerLabel = part.center.label;
    // Both fields are filled in even when they are not to be shown; the flags below decide that.
    geometry.minimumField =
        targetRowReadOnlyField(inputs.minimumFieldRect, "MIN", part.minimum.label);
    geometry.maximumField =
        targetRowReadOnlyField(inputs.maximumFieldRect, "MAX", part.maximum.label);
    geometry.showsCenterLabel = true;
    // A collapsed row shows a bound's field only while that bound's own handle is being moved; an
    // expanded row shows both.
    geometry.showsMinimumField = snapshot.expanded || active(ContinuousTargetGesture::Minimum);
    geometry.showsMaximumField = snapshot.expanded || active(ContinuousTargetGesture::Maximum);
}

} // namespace tonvik
