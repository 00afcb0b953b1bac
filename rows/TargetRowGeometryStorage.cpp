/*
 * Resets geometries in place. Each overload copies plain members from one default-constructed
 * instance, so the defaults stay defined in the geometry structs alone, and empties strings and
 * vectors with clear(), which leaves a vector its capacity.
 */
#include "rows/TargetRowGeometryStorage.h"

namespace tonvik {

// Member by member, since moving the buffers out and assigning a whole default geometry costs
// a refresh more than its layout: a member added to a geometry is reset here too.

void clearKeepingStorage(TargetRowGeometry& row) {
    static const TargetRowGeometry blank;
    row.stableId.clear();
    row.structuralLayout = blank.structuralLayout;
    row.bounds = blank.bounds;
    row.titleRect = blank.titleRect;
    row.subtitleRect = blank.subtitleRect;
    row.detailRect = blank.detailRect;
    row.disclosureRect = blank.disclosureRect;
    row.disclosureGlyphRect = blank.disclosureGlyphRect;
    row.disclosureGlyphLineWidth = blank.disclosureGlyphLineWidth;
    row.disclosureToolTip.clear();
    row.disclosureAccessibilityLabel.clear();
    row.varyRect.reset();
    row.setupMenuRect = blank.setupMenuRect;
    row.noticeRect = blank.noticeRect;
    row.hideRect = blank.hideRect;
    row.bodyRect = blank.bodyRect;
    row.expanded = blank.expanded;
    row.setupVisible = blank.setupVisible;
    row.suggestionButtonRect.reset();
    row.ghostPills.clear();
    // Drops only this row's share; a wave that the frame memory also holds lives on there.
    row.outcomeWave.reset();
}

void clearKeepingStorage(ContinuousTargetRowGeometry& part) {
    static const ContinuousTargetRowGeometry blank;
    part.stableId.clear();
    part.track = blank.track;
    part.handleOverhang = blank.handleOverhang;
    // Handles own no strings, so emptying the vector gives up no buffer.
    part.handles.clear();
    part.centerLabelRect = blank.centerLabelRect;
    part.centerLabel.clear();
    // Assigned whole, so the field's rectangles are reset along with its texts.
    part.minimumField = blank.minimumField;
    part.maximumField = blank.maximumField;
    part.readOnlyField.reset();
    part.showsCenterLabel = blank.showsCenterLabel;
    part.showsMinimumField = blank.showsMinimumField;
    part.showsMaximumField = blank.showsMaximumField;
}

// `pills` is left as it stands, because clear() would destroy the elements along with the id
// strings and action bars they hold. Until a layout has overwritten and resized it, the vector
// still describes the earlier frame.
void clearKeepingStorage(DiscreteTargetRowGeometry& part) {
    static const DiscreteTargetRowGeometry blank;
    part.stableId.clear();
    part.track = blank.track;
    part.pillPreview.reset();
    part.overriddenValueRect.reset();
    part.readOnlyField.reset();
    part.frontPillId.reset();
    part.laneCount = blank.laneCount;
    part.expanded = blank.expanded;
}

} // namespace tonvik
