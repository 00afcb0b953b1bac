#pragma once

#include "model/ResolvedTargetValue.h"
#include "rows/TargetRowPart.h"
#include "rows/TargetRowRect.h"
#include "rows/TargetRowSnapshot.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

struct TargetOutcomeWave;

// The laid-out geometry of the target rows, in points with y growing downwards from the top
// of the rows view. The rows view draws from it, places its native controls at its rectangles
// and hit-tests pointer events against it.

enum class TargetRowStructuralLayout : std::int32_t {
    Wide = 0,
    Narrow = 1, // below a width of 720
};

// A labelled read-out: a caption followed by a value text.
struct TargetRowReadOnlyFieldGeometry {
    TargetRowRect rect;
    std::string label; // empty, "MIN", "MAX" or "CURRENT"
    std::string value;
    TargetRowRect labelRect; // all zero without a caption
    TargetRowRect valueRect;

    bool operator==(const TargetRowReadOnlyFieldGeometry&) const = default;
};

// The metrics the row layout hands to the continuous part, with the values it always passes.
struct ContinuousTargetRowLayoutInputs {
    TargetRowRect track;
    TargetRowRect minimumFieldRect;
    TargetRowRect maximumFieldRect;
    double handleWidth = 14.0;
    double boundHandleHeight = 22.0; // Minimum and Maximum
    double centerHandleHeight = 28.0;
    double handleGap = 2.0;
    double minimumOverhang = 16.0;
    double hitPadding = 5.0;
    double hitWidth = 24.0;
    double hitHeight = 32.0;
    double centerLabelWidth = 64.0;
    double centerLabelHeight = 0.0;
    double centerLabelGap = 2.0;
};

struct ContinuousTargetHandleGeometry {
    ContinuousTargetGesture role = ContinuousTargetGesture::Minimum;
    double x = 0.0; // centre after separation
    double centerY = 0.0;
    TargetRowRect rect;    // drawn
    TargetRowRect hitRect; // pressable
    bool draggable = false;
    bool active = false; // the snapshot's active continuous handle

    bool operator==(const ContinuousTargetHandleGeometry&) const = default;
};

// The row geometries and their parts are cleared for reuse member by member
// (TargetRowGeometryStorage.h): a member added to one is cleared there too.
struct ContinuousTargetRowGeometry {
    std::string stableId;
    TargetRowRect track;
    double handleOverhang = 0.0; // how far handles may leave the track at either end
    std::vector<ContinuousTargetHandleGeometry> handles; // Minimum, Center, Maximum
    TargetRowRect centerLabelRect;
    std::string centerLabel;
    TargetRowReadOnlyFieldGeometry minimumField;
    TargetRowReadOnlyFieldGeometry maximumField;
    std::optional<TargetRowReadOnlyFieldGeometry> readOnlyField;
    bool showsCenterLabel = false;
    bool showsMinimumField = false;
    bool showsMaximumField = false;

    bool operator==(const ContinuousTargetRowGeometry&) const = default;
};

// The action bar of the hovered pill and its controls, each absent at width 0.
struct DiscretePillActionBarGeometry {
    TargetRowRect rect;
    std::optional<TargetRowRect> weightRect;
    std::optional<TargetRowRect> gripRect; // pressing it acts on the pill itself
    std::optional<TargetRowRect> removeRect;
    std::string weightText; // "25%"; empty without a weight control

    bool operator==(const DiscretePillActionBarGeometry&) const = default;
};

// A long list lays out, hit-tests and redraws every pill at each refresh, and only the hovered
// pill of a row has an action bar: the bar lives out of line, which keeps a pill at a third of
// the size it would have with the bar inline.
struct DiscreteTargetPillGeometry {
    std::string pillId;
    TargetRowRect rect;     // the 15 x 15 body
    TargetRowRect stemRect; // down to the track, at the pill's true position
    TargetRowRect hitRect;  // body and stem with a 2-point margin
    TargetRowPart<DiscretePillActionBarGeometry> actionBar; // the hovered pill's only
    std::int32_t lane = 0;                                  // 0 nearest the track
    std::int32_t emphasis = 0; // 0 plain, 1 current, 2 focused, 3 hovered

    bool operator==(const DiscreteTargetPillGeometry&) const = default;
};

// A new pill at the pointer.
struct DiscretePillPreviewGeometry {
    ResolvedTargetValue value;
    TargetRowRect rect;    // 15 x 15
    TargetRowRect hitRect; // 19 x 19

    bool operator==(const DiscretePillPreviewGeometry&) const = default;
};

struct DiscreteTargetRowGeometry {
    std::string stableId;
    TargetRowRect track;
    std::vector<DiscreteTargetPillGeometry> pills; // by position, equal positions by id
    std::optional<DiscretePillPreviewGeometry> pillPreview;
    std::optional<TargetRowRect> overriddenValueRect; // ring at the automation-held value
    std::optional<TargetRowReadOnlyFieldGeometry> readOnlyField;
    std::optional<std::string> frontPillId;
    std::int32_t laneCount = 1;
    bool expanded = false;

    bool operator==(const DiscreteTargetRowGeometry&) const = default;
};

// One suggested pill of a previewed pill suggestion.
struct GhostPillGeometry {
    std::string ghostId;
    TargetRowRect rect;          // 16 x 16
    double anchorY = 0.0;        // the track's centre line
    std::optional<double> fromX; // where a moved pill comes from
    std::string description;

    bool operator==(const GhostPillGeometry&) const = default;
};

struct TargetRowGeometry {
    std::string stableId;
    TargetRowStructuralLayout structuralLayout = TargetRowStructuralLayout::Wide;
    TargetRowRect bounds;
    TargetRowRect titleRect;
    TargetRowRect subtitleRect; // the secondary label, or the suggestion label when set
    TargetRowRect detailRect;
    TargetRowRect disclosureRect;
    TargetRowRect disclosureGlyphRect;
    double disclosureGlyphLineWidth = 2.0;
    std::string disclosureToolTip;
    std::string disclosureAccessibilityLabel;
    std::optional<TargetRowRect> varyRect;
    TargetRowRect setupMenuRect; // zero when collapsed
    TargetRowRect noticeRect;    // zero without a notice
    TargetRowRect hideRect;      // zero when collapsed
    TargetRowRect bodyRect;      // holds the value track
    bool expanded = false;
    bool setupVisible = false;
    std::optional<TargetRowRect> suggestionButtonRect;
    std::vector<GhostPillGeometry> ghostPills;
    TargetRowPart<ContinuousTargetRowGeometry> continuous; // only in continuous mode
    TargetRowPart<DiscreteTargetRowGeometry> discrete;     // only in discrete mode
    // The drawn vote wave. A cache that the wave renderer replaces even through a read-only
    // geometry; copies of a geometry share it.
    mutable std::shared_ptr<const TargetOutcomeWave> outcomeWave;

    bool operator==(const TargetRowGeometry&) const = default;
};

// The main panel's expand-all / collapse-all button.
struct TargetRowsExpansionControlPresentation {
    std::string glyph;
    std::string title;
    std::string toolTip;

    bool operator==(const TargetRowsExpansionControlPresentation&) const = default;
};

} // namespace tonvik
