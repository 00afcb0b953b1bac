/*
 * Routes pointer and key events to whichever press is held in the shared view state: a ghost pill
 * press, a pending press on a discrete row, or an owned continuous gesture. mouseDown picks one of
 * them by hit testing, and the drag and release handlers then follow that choice instead of
 * testing for a new target. Changes of value go to the panel as a begin, updates, and a complete
 * or cancel, and the state records a gesture as begun only after the panel has accepted it.
 * Clicks, by contrast, act on release.
 */
#include "mac/logic/TargetRowsGestureController.h"

#include "mac/logic/TargetRowControlPlans.h"
#include "panel/ReaperProbePanel.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tonvik::mac {
namespace {

constexpr std::uint16_t kEscape = 53;
constexpr std::uint16_t kReturn = 36;
constexpr std::uint16_t kEnter = 76;
constexpr std::uint16_t kDelete = 51;
constexpr std::uint16_t kForwardDelete = 117;

double distance(TargetRowPoint a, TargetRowPoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

TargetRowsRefresh TargetRowsGestureController::mouseDown(TargetRowPoint point) {
    state_.pointer = point;
    // Ghost pills are tried before the rows' own pills and handles, so they win where they
    // overlap. Rows and snapshots share an index here, so the state must hold a snapshot for each
    // row.
    for (std::size_t i = 0; i < state_.rows.size(); ++i) {
        if (auto hit = hitTestPillSuggestion(state_.rows[i], state_.snapshots[i], point)) {
            // Nothing is sent to the panel yet: releaseGhost acts only if the release lands on the
            // same hit.
            state_.ghostPress = std::move(hit);
            state_.focusedPill.reset();
            return TargetRowsRefresh::none;
        }
    }
    panel_.dismissPillSuggestion();
    for (const TargetRowGeometry& row : state_.rows) {
        if (!row.discrete) {
            continue;
        }
        if (auto hit = hitTestDiscreteTargetRow(*row.discrete, point)) {
            return pressPill(*row.discrete, std::move(*hit), point);
        }
    }
    for (const TargetRowGeometry& row : state_.rows) {
        if (!row.continuous) {
            continue;
        }
        const auto owner = beginContinuousTargetGesture(*row.continuous, point);
        // The owner is stored only once the panel accepts the gesture. If it refuses, the search
        // goes on with the next row, and with no taker the event is passed on.
        if (owner && panel_.beginAdjustTargetRowGesture(owner->stableId, owner->role)) {
            state_.gestureOwner = owner;
            return TargetRowsRefresh::rows;
        }
    }
    return TargetRowsRefresh::passOn;
}

// The region decides when the panel gets involved: a weight opens its gesture at once, a pill body
// waits for dragPill to see enough travel, and Preview and Remove wait for the release.
TargetRowsRefresh TargetRowsGestureController::pressPill(const DiscreteTargetRowGeometry& row,
                                                         DiscreteTargetRowHit hit,
                                                         TargetRowPoint point) {
    // The share at the press is kept as the base for the whole drag, so each update is worked out
    // from the start point and rounding does not add up.
    TonvikPendingDiscretePress press{hit,   point,        normalizedWeightShareForHit(state_, hit),
                                     false, std::nullopt, std::nullopt};
    switch (hit.region) {
    case DiscreteTargetRowRegion::Preview:
        // The layout offers no preview while a press is pending, so the value and its rectangle
        // are copied now for releasePill to use.
        if (row.pillPreview) {
            press.previewValue = row.pillPreview->value;
            press.previewHitBounds = row.pillPreview->hitRect;
        }
        break;
    case DiscreteTargetRowRegion::Weight:
        press.transactionBegun =
            panel_.beginAdjustTargetRowPillWeightGesture(hit.stableId, hit.localId);
        // Leaves before the press is stored, so a refused weight gesture has no drag or release to
        // follow and the focus stays where it was.
        if (!press.transactionBegun) {
            return TargetRowsRefresh::panel;
        }
        state_.focusedPill = hit;
        break;
    case DiscreteTargetRowRegion::Pill:
    case DiscreteTargetRowRegion::Remove:
        state_.focusedPill = hit;
        break;
    }
    state_.pendingDiscretePress = std::move(press);
    return TargetRowsRefresh::readOnly;
}

TargetRowsRefresh TargetRowsGestureController::mouseDragged(TargetRowPoint point) {
    state_.pointer = point;
    if (state_.pendingDiscretePress) {
        return dragPill(point);
    }
    if (state_.gestureOwner) {
        return dragContinuous(point);
    }
    return TargetRowsRefresh::passOn;
}

TargetRowsRefresh TargetRowsGestureController::dragPill(TargetRowPoint point) {
    TonvikPendingDiscretePress& press = *state_.pendingDiscretePress;
    // Looked up by id on each drag, since a refresh may have replaced the rows since the press.
    const DiscreteTargetRowGeometry* row = discreteGeometryWithStableId(state_, press.hit.stableId);
    if (!row) {
        return TargetRowsRefresh::none;
    }
    if (press.hit.region == DiscreteTargetRowRegion::Weight) {
        if (press.transactionBegun) {
            // A hundred points of travel span the full share, and a smaller y raises it. From 0.40
            // pressed at y 200, y 170 gives 0.40 + 30 / 100 = 0.70, while y 120 gives 1.20 and is
            // clamped to 1.
            const double share =
                press.startingNormalizedWeightShare + (press.start.y - point.y) / 100.0;
            panel_.updateAdjustTargetRowPillWeightGesture(std::clamp(share, 0.0, 1.0));
        }
        return TargetRowsRefresh::panel;
    }
    if (press.hit.region != DiscreteTargetRowRegion::Pill) {
        return TargetRowsRefresh::none;
    }
    if (!press.transactionBegun) {
        // Travel is tested only until the gesture begins: 3 across and 2 down is about 3.6 and
        // still a click, 3 and 3 is about 4.2 and starts the drag. After that, moving back near
        // the start keeps updating the value. If the panel refuses, the next drag event tries
        // again.
        if (distance(point, press.start) < kTargetRowPillDragThreshold) {
            return TargetRowsRefresh::panel;
        }
        press.transactionBegun =
            panel_.beginAdjustTargetRowPillValueGesture(press.hit.stableId, press.hit.localId);
        if (!press.transactionBegun) {
            return TargetRowsRefresh::panel;
        }
    }
    panel_.updateAdjustTargetRowPillValueGesture(discreteTargetCoordinateAtPoint(*row, point));
    return TargetRowsRefresh::panel;
}

TargetRowsRefresh TargetRowsGestureController::dragContinuous(TargetRowPoint point) {
    const ContinuousTargetGestureOwner& owner = *state_.gestureOwner;
    std::vector<ContinuousTargetRowGeometry> geometries;
    for (const TargetRowGeometry& row : state_.rows) {
        if (row.continuous) {
            geometries.push_back(*row.continuous);
        }
    }
    // With the owned handle gone from the current rows the drag changes nothing, but the owner
    // stays set, so mouseUp still completes the gesture.
    if (!findOwnedContinuousTargetHandle(geometries, owner)) {
        return TargetRowsRefresh::none;
    }
    const auto row = std::find_if(geometries.begin(), geometries.end(),
                                  [&](const auto& g) { return g.stableId == owner.stableId; });
    const double coordinate = continuousTargetCoordinateAtPoint(*row, point);
    return panel_.updateAdjustTargetRowGesture(coordinate) ? TargetRowsRefresh::panel
                                                           : TargetRowsRefresh::none;
}

TargetRowsRefresh TargetRowsGestureController::mouseUp(TargetRowPoint point) {
    state_.pointer = point;
    if (state_.ghostPress) {
        return releaseGhost(point);
    }
    if (state_.gestureOwner) {
        panel_.completeAdjustTargetRowGesture();
        state_.gestureOwner.reset();
        return TargetRowsRefresh::panel;
    }
    if (!state_.pendingDiscretePress) {
        return TargetRowsRefresh::passOn;
    }
    return releasePill(point);
}

TargetRowsRefresh TargetRowsGestureController::releaseGhost(TargetRowPoint point) {
    // The press is taken out of the state before the hit tests, so it ends wherever the release
    // lands.
    const PillSuggestionHit pressed = std::move(*state_.ghostPress);
    state_.ghostPress.reset();
    for (std::size_t i = 0; i < state_.rows.size(); ++i) {
        const auto hit = hitTestPillSuggestion(state_.rows[i], state_.snapshots[i], point);
        // The whole hit must match, so letting go over a different ghost pill does nothing. A hit
        // without a ghost id stands for one of the suggestion's actions, not for a pill to accept.
        if (hit && *hit == pressed) {
            if (pressed.ghostId.empty()) {
                panel_.activatePillSuggestion(pressed.stableId, pressed.action);
            } else {
                panel_.acceptPillSuggestion(pressed.stableId, pressed.ghostId);
            }
            break;
        }
    }
    return TargetRowsRefresh::panel;
}

TargetRowsRefresh TargetRowsGestureController::releasePill(TargetRowPoint point) {
    const TonvikPendingDiscretePress press = std::move(*state_.pendingDiscretePress);
    state_.pendingDiscretePress.reset();
    // The row may have gone since the press. Then release is empty and no click counts, but a
    // gesture already begun is still completed below.
    const DiscreteTargetRowGeometry* row = discreteGeometryWithStableId(state_, press.hit.stableId);
    const auto release = row ? hitTestDiscreteTargetRow(*row, point) : std::nullopt;
    const DiscreteTargetRowRegion region = press.hit.region;
    // A begun gesture is completed wherever the pointer is, and the click branches are skipped, so
    // a dragged pill is not also selected.
    if (press.transactionBegun) {
        if (region == DiscreteTargetRowRegion::Weight) {
            panel_.completeAdjustTargetRowPillWeightGesture();
        } else if (region == DiscreteTargetRowRegion::Pill) {
            panel_.completeAdjustTargetRowPillValueGesture();
        }
    } else if (region == DiscreteTargetRowRegion::Preview) {
        // Checked against the rectangle copied at the press, not the current geometry, which may
        // no longer hold a preview.
        if (press.previewValue && press.previewHitBounds &&
            press.previewHitBounds->contains(point)) {
            panel_.addAdjustTargetRowPill(press.hit.stableId, press.previewValue->value,
                                          std::nullopt);
        }
    } else if (release && release->stableId == press.hit.stableId &&
               release->localId == press.hit.localId && release->region == region) {
        // Press and release must agree on row, pill and region: pressed on Remove and let go on
        // the pill body, nothing happens. Focus is dropped only when the panel did remove the
        // pill.
        if (region == DiscreteTargetRowRegion::Remove) {
            if (panel_.removeAdjustTargetRowPill(press.hit.stableId, press.hit.localId,
                                                 std::nullopt)) {
                state_.focusedPill.reset();
            }
        } else if (region == DiscreteTargetRowRegion::Pill) {
            panel_.selectAdjustTargetRowPill(press.hit.stableId, press.hit.localId);
        }
    }
    return TargetRowsRefresh::panel;
}

TargetRowsRefresh TargetRowsGestureController::mouseMoved(TargetRowPoint point) {
    state_.pointer = point;
    std::optional<std::string> tip;
    for (std::size_t i = 0; i < state_.rows.size(); ++i) {
        const TargetRowGeometry& row = state_.rows[i];
        if (row.ghostPills.empty()) {
            continue;
        }
        // A row with ghost pills that the pointer is outside of dismisses the suggestion, and the
        // search still goes on through the later rows.
        if (!row.bounds.contains(point)) {
            panel_.dismissPillSuggestion();
            continue;
        }
        const auto hit = hitTestPillSuggestion(row, state_.snapshots[i], point);
        if (!hit || hit->ghostId.empty()) {
            continue;
        }
        for (const GhostPillGeometry& ghost : row.ghostPills) {
            if (ghost.ghostId == hit->ghostId) {
                tip = ghost.description;
            }
        }
    }
    state_.toolTip = std::move(tip);
    // Both hovers are cleared before the search, so a pointer over empty space leaves none behind.
    state_.hoveredPill.reset();
    state_.hoveredContinuous.reset();
    for (const TargetRowGeometry& row : state_.rows) {
        if (!row.discrete) {
            continue;
        }
        auto hit = hitTestDiscreteTargetRow(*row.discrete, point);
        // A preview has no pill behind it yet, so it never becomes the hovered pill.
        if (hit && hit->region != DiscreteTargetRowRegion::Preview) {
            state_.hoveredPill = std::move(hit);
            break;
        }
    }
    for (const TargetRowGeometry& row : state_.rows) {
        if (!row.continuous) {
            continue;
        }
        if (auto hit = hitTestContinuousTargetRow(*row.continuous, point)) {
            state_.hoveredContinuous = std::move(hit);
            break;
        }
    }
    return TargetRowsRefresh::readOnly;
}

// Held presses are left alone, so a drag that leaves the view can go on and be released outside
// it.
TargetRowsRefresh TargetRowsGestureController::mouseExited() {
    state_.pointer.reset();
    panel_.dismissPillSuggestion();
    state_.hoveredPill.reset();
    state_.hoveredContinuous.reset();
    return TargetRowsRefresh::readOnly;
}

// The panel is asked as well, since it may hold a gesture this state has no record of. A ghost
// press does not count.
bool TargetRowsGestureController::gestureActive() const {
    return state_.gestureOwner || state_.pendingDiscretePress ||
           panel_.adjustTargetRowGestureActive();
}

TargetRowsRefresh TargetRowsGestureController::cancelActiveGesture() {
    state_.ghostPress.reset();
    // Read before the resets below, which would otherwise make the answer false. A press that
    // never reached the panel is cancelled by dropping its state alone.
    const bool wasActive = gestureActive();
    if (panel_.adjustTargetRowGestureActive()) {
        panel_.cancelAdjustTargetRowGesture();
    }
    state_.gestureOwner.reset();
    state_.pendingDiscretePress.reset();
    return wasActive ? TargetRowsRefresh::panel : TargetRowsRefresh::none;
}

TargetRowsRefresh TargetRowsGestureController::keyDown(const TargetRowKey& key) {
    // Only the masked modifiers block the space key, and other flag bits are ignored. This comes
    // first, so space works during a gesture too.
    if ((key.modifierFlags & kTargetRowKeyModifierMask) == 0 && key.characters == " ") {
        panel_.handleSpaceKeyForNativePanel();
        return TargetRowsRefresh::redraw;
    }
    // Escape closes one thing at a time: an open suggestion first, and only when there was none to
    // dismiss does it reach the active gesture.
    if (key.keyCode == kEscape && panel_.dismissPillSuggestion()) {
        state_.ghostPress.reset();
        return TargetRowsRefresh::rows;
    }
    if (key.keyCode == kEscape && gestureActive()) {
        return cancelActiveGesture();
    }
    const std::optional<DiscreteTargetRowHit> focused = state_.focusedPill;
    if ((key.keyCode == kReturn || key.keyCode == kEnter) && focused) {
        panel_.selectAdjustTargetRowPill(focused->stableId, focused->localId);
        return TargetRowsRefresh::panel;
    }
    if ((key.keyCode == kDelete || key.keyCode == kForwardDelete) && focused) {
        // A refused removal keeps the focus on the pill, so the key can be pressed again.
        if (panel_.removeAdjustTargetRowPill(focused->stableId, focused->localId, std::nullopt)) {
            state_.focusedPill.reset();
        }
        return TargetRowsRefresh::panel;
    }
    return TargetRowsRefresh::passOn;
}

} // namespace tonvik::mac
