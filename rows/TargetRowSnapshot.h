#pragma once

#include "model/AdjustTargetList.h"
#include "model/CapturedTarget.h"
#include "model/ResolvedTargetValue.h"
#include "model/TargetIdentity.h"
#include "model/TargetKind.h"
#include "model/TargetSearchSetup.h"
#include "model/VoteHistogramMap.h"
#include "rows/TargetSetupDestination.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

class HostAdapter;
struct TargetRowHostReads;

// A handle of a continuous row. The row shows Minimum, Center and Maximum; a drag of the live
// value itself is a Target gesture.
enum class ContinuousTargetGesture : std::int32_t {
    Minimum = 0,
    Maximum = 1,
    Center = 2,
    Target = 3,
};

// One pill of a previewed pill suggestion, as the row draws it.
struct GhostPill {
    std::string pillId;                   // the pill's id in the proposed setup
    double coordinate = 0.0;              // where the proposed value lies
    std::optional<double> fromCoordinate; // where a moved pill comes from; empty when added
    std::string description;

    bool operator==(const GhostPill&) const = default;
};

enum class TargetRowTone : std::int32_t {
    Normal = 0,
    Inactive = 1,
    Automated = 2,
    OutsideRange = 3,
    Excluded = 4,
    Fixed = 5,
};

enum class TargetRowVariation : std::int32_t {
    Varying = 0,
    Fixed = 1,
    BaselineOnly = 2, // takes no part in a run: every candidate keeps the Before value
};

struct ContinuousTargetRowSnapshot {
    ResolvedTargetValue minimum;
    // The live value: the Center handle shows where the control is, not the stored centre.
    ResolvedTargetValue center;
    ResolvedTargetValue maximum;
    CurrentValuePresentation centerPresentation = CurrentValuePresentation::currentValue;
    bool outsideRange = false; // the live value lies beyond an end of the range

    bool operator==(const ContinuousTargetRowSnapshot&) const = default;
};

struct DiscreteTargetPillSnapshot {
    std::string pillId;
    ResolvedTargetValue value; // its label told apart from equal labels of other values
    double weight = 0.0;
    bool eligible = false;        // drawn in candidates: weight above 0
    bool current = false;         // holds the setup's current value
    bool detachedCurrent = false; // the current pill at weight 0, without automation
    bool valueEditable = false;
    bool weightEditable = false;
    bool removable = false;
    std::string toolTip;
    std::string accessibilityLabel;

    bool operator==(const DiscreteTargetPillSnapshot&) const = default;
};

struct DiscreteTargetRowSnapshot {
    std::vector<DiscreteTargetPillSnapshot> pills; // in setup order
    ResolvedTargetValue currentValue;
    CurrentValuePresentation currentPresentation = CurrentValuePresentation::currentValue;
    bool pillActionsEnabled = false;
    bool weightsEditable = false;
    // The current value that automation holds off every pill; shown read-only.
    std::optional<ResolvedTargetValue> automationOverriddenValue;
    // Written by the rows view: the value a new pill would get under the pointer.
    std::optional<ResolvedTargetValue> pillPreviewValue;

    bool operator==(const DiscreteTargetRowSnapshot&) const = default;
};

// What one Adjust target row shows, built afresh at every refresh from the target and the host
// and never written back. The suggestion fields and outcome sites are filled by the panel, the
// expansion and frontmost pill by the row presentation, the last three by the views.
struct TargetRowSnapshot {
    enum class Suggestion : std::int32_t {
        None = 0,
        Available = 1,  // "Preview ghost pills"
        Previewing = 2, // "Hide ghost preview"
        Committed = 3,  // "Undo suggested setup"
    };

    Suggestion suggestion = Suggestion::None;
    std::vector<GhostPill> ghostPills;
    std::string suggestionLabel; // shown instead of secondaryLabel when not empty
    TargetIdentity identity;
    std::string stableId; // the row id: rows, presentation, suggestions and votes key on it
    std::string primaryLabel;
    std::string secondaryLabel;
    bool participates = false;
    bool effectivelyParticipates = false;
    bool hidden = false;
    bool automated = false;
    bool automatedExcluded = false;
    bool unavailable = false; // a Wet control the host no longer exposes; read-only
    bool fixed = false;       // takes part but can produce only one value
    TargetSearchSetup searchSetup;
    AutomationTargetPolicy automationPolicy = AutomationTargetPolicy::excludeAutomated;
    ResolvedTargetValue currentValue; // live, or the stored value of an unavailable Wet target
    std::string currentValueLabel;
    std::optional<ContinuousTargetRowSnapshot> continuous;
    std::optional<DiscreteTargetRowSnapshot> discrete;
    std::vector<TargetRowOutcomeSite> outcomeSites;
    std::vector<TargetSetupDestination> setupDestinations; // the setup menu, in menu order
    std::string automationNotice;
    std::vector<std::string> detailParts; // joined with " · " by the views
    TargetRowTone tone = TargetRowTone::Normal;
    TargetRowVariation variation = TargetRowVariation::Varying;
    bool varyControlShown = false;
    bool varyEnabled = false;
    bool hideEnabled = false;
    bool setupEnabled = false;
    bool minimumDraggable = false;
    bool maximumDraggable = false;
    bool centerDraggable = false;
    std::string accessibilityLabel;
    bool expanded = false;
    std::optional<std::string> frontmostPillId;
    std::optional<ContinuousTargetGesture> activeContinuousGesture; // dragged, else hovered
    std::optional<std::string> focusedPillId;
    std::optional<std::string> hoveredPillId;

    bool operator==(const TargetRowSnapshot&) const = default;
};

// The row id: the stored stable id, or the identity's when none is stored.
std::string rowStableId(const CapturedTarget& target);

// Nothing for a target that cannot be shown: no search setup, a value the host cannot read or
// resolve (unless it is a Wet control whose FX is still found and a stored value can stand in),
// or a failed discrete read-back. Only reads the host.
std::optional<TargetRowSnapshot> makeTargetRowSnapshot(const CapturedTarget& target,
                                                       HostAdapter& host);

// The same row from what the host answered (readTargetRowHost) of this very target; reads
// nothing. Equal targets and equal answers make equal rows.
std::optional<TargetRowSnapshot> buildTargetRowSnapshot(const CapturedTarget& target,
                                                        const TargetRowHostReads& reads);

// The snapshots of the targets that yield one, in list order.
std::vector<TargetRowSnapshot> makeTargetRowSnapshots(const AdjustTargetList& list,
                                                      HostAdapter& host);

// A fresh snapshot of the same row; nothing when the target's row id is no longer the
// snapshot's.
std::optional<TargetRowSnapshot> refreshTargetRowSnapshot(const TargetRowSnapshot& snapshot,
                                                          const CapturedTarget& target,
                                                          HostAdapter& host);

} // namespace tonvik
