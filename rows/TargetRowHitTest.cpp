/*
 * Finds what a point in the rows view touches by testing it against the laid-out rectangles.
 * Handles and pills that overlap are settled by ranked candidates: each element under the point
 * becomes a candidate, and the best one seen so far is kept. Ghost pills of a suggestion come last
 * and take a point only where nothing else in the row does. A drag is held as row id and handle
 * role, not as a pointer, so its handle can be looked up again in newly laid-out geometry.
 */
#include "rows/TargetRowHitTest.h"

#include "rows/RowGeometryMath.h"

#include <algorithm>
#include <cmath>

namespace tonvik {

namespace {

// Left squared: the order of two distances is the same without the root, and a radius can be
// squared to match.
double squaredDistance(const TargetRowPoint& point, double x, double y) {
    const double dx = point.x - x;
    const double dy = point.y - y;
    return dx * dx + dy * dy;
}

// Breaks the last tie between handles on one spot: Center before Minimum, Minimum before the rest.
int roleRank(ContinuousTargetGesture role) {
    switch (role) {
    case ContinuousTargetGesture::Center:
        return 0;
    case ContinuousTargetGesture::Minimum:
        return 1;
    default:
        return 2;
    }
}

struct HandleCandidate {
    const ContinuousTargetHandleGeometry* handle = nullptr;
    int outside = 0;
    double distance = 0.0;

    // Compares key by key, and a later key counts only when all earlier ones are equal. Being
    // strict, it lets the handle met first stay on a full tie.
    bool beats(const HandleCandidate& best) const {
        if (outside != best.outside) {
            return outside < best.outside;
        }
        if (distance != best.distance) {
            return distance < best.distance;
        }
        // At equal distance a handle that can be dragged wins, so a fixed one on the same spot
        // does not swallow the press.
        if (handle->draggable != best.handle->draggable) {
            return handle->draggable;
        }
        return roleRank(handle->role) < roleRank(best.handle->role);
    }
};

struct PillCandidate {
    const DiscreteTargetPillGeometry* pill = nullptr;
    int rank = 0; // 0 a control of the action bar, 1 body or stem, 2 the margin only
    DiscreteTargetRowRegion region = DiscreteTargetRowRegion::Pill;
    double distance = 0.0;

    // Rank outweighs emphasis: the body of a plain pill (rank 1, emphasis 0) beats the mere margin
    // of a hovered one (rank 2, emphasis 3). Emphasis decides within a rank, and distance only
    // after that.
    bool beats(const PillCandidate& best) const {
        if (rank != best.rank) {
            return rank < best.rank;
        }
        if (pill->emphasis != best.pill->emphasis) {
            return pill->emphasis > best.pill->emphasis;
        }
        return distance < best.distance;
    }
};

bool holds(const std::optional<TargetRowRect>& rect, const TargetRowPoint& point) {
    return rect && rect->contains(point);
}

std::optional<PillCandidate> classifyPill(const DiscreteTargetPillGeometry& pill,
                                          const TargetRowPoint& point) {
    // `rank` starts at 0 and stays there for the three bar controls; only the last branch changes
    // it.
    PillCandidate candidate{&pill};
    const DiscretePillActionBarGeometry* bar = pill.actionBar ? &*pill.actionBar : nullptr;
    // The controls are tested before the pill's own hit rectangle, so a control is found even
    // where it lies outside that rectangle. Where controls overlap, the order is remove, grip,
    // weight.
    if (bar && holds(bar->removeRect, point)) {
        candidate.region = DiscreteTargetRowRegion::Remove;
    } else if (bar && holds(bar->gripRect, point)) {
        candidate.region = DiscreteTargetRowRegion::Pill;
    } else if (bar && holds(bar->weightRect, point)) {
        candidate.region = DiscreteTargetRowRegion::Weight;
    } else if (!pill.hitRect.contains(point)) {
        return std::nullopt;
    } else {
        candidate.rank = pill.rect.contains(point) || pill.stemRect.contains(point) ? 1 : 2;
    }
    // Measured from the centre of the body even for a press on the stem or a control. With a 15 x
    // 15 body at (100, 20) the centre is (107.5, 27.5), so the point (110, 30) gives 6.25 + 6.25 =
    // 12.5.
    candidate.distance = squaredDistance(point, pill.rect.x + pill.rect.width / 2.0,
                                         pill.rect.y + pill.rect.height / 2.0);
    return candidate;
}

// Whether something of the row other than a ghost takes a press at the point.
bool rowCoversPoint(const TargetRowGeometry& geometry, const TargetRowPoint& point) {
    if (geometry.discrete) {
        const DiscreteTargetRowGeometry& discrete = *geometry.discrete;
        if (hitTestDiscreteTargetRow(discrete, point) ||
            holds(discrete.overriddenValueRect, point)) {
            return true;
        }
    }
    // A handle that cannot be dragged covers the point too.
    if (geometry.continuous && hitTestContinuousTargetRow(*geometry.continuous, point)) {
        return true;
    }
    // The pill hit test knows only the bar's controls; this also covers the gaps between them, so
    // a ghost behind the bar cannot be pressed through it.
    return geometry.discrete &&
           std::any_of(geometry.discrete->pills.begin(), geometry.discrete->pills.end(),
                       [&](const DiscreteTargetPillGeometry& pill) {
                           return pill.actionBar && pill.actionBar->rect.contains(point);
                       });
}

} // namespace

const ContinuousTargetHandleGeometry*
continuousTargetHandle(const ContinuousTargetRowGeometry& geometry, ContinuousTargetGesture role) {
    // The result points into `handles` and is valid only as long as that vector is left unchanged.
    for (const ContinuousTargetHandleGeometry& handle : geometry.handles) {
        if (handle.role == role) {
            return &handle;
        }
    }
    return nullptr;
}

std::optional<ContinuousTargetRowHit>
hitTestContinuousTargetRow(const ContinuousTargetRowGeometry& geometry,
                           const TargetRowPoint& point) {
    std::optional<HandleCandidate> best;
    for (const ContinuousTargetHandleGeometry& handle : geometry.handles) {
        if (!handle.hitRect.contains(point)) {
            continue;
        }
        // 0 for the drawn handle, 1 for the padding around it, so a press on a visible handle
        // beats one that merely falls in a neighbour's padding.
        const HandleCandidate candidate{&handle, handle.rect.contains(point) ? 0 : 1,
                                        squaredDistance(point, handle.x, handle.centerY)};
        if (!best || candidate.beats(*best)) {
            best = candidate;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return ContinuousTargetRowHit{geometry.stableId, best->handle->role, best->handle->draggable};
}

std::optional<ContinuousTargetGestureOwner>
beginContinuousTargetGesture(const ContinuousTargetRowGeometry& geometry,
                             const TargetRowPoint& point) {
    const std::optional<ContinuousTargetRowHit> hit = hitTestContinuousTargetRow(geometry, point);
    // Only the winning handle counts: when it is fixed no drag starts, even if a draggable handle
    // lies further down the ranking.
    if (!hit || !hit->draggable) {
        return std::nullopt;
    }
    return ContinuousTargetGestureOwner{hit->stableId, hit->role};
}

const ContinuousTargetHandleGeometry*
findOwnedContinuousTargetHandle(const std::vector<ContinuousTargetRowGeometry>& geometries,
                                const ContinuousTargetGestureOwner& owner) {
    // Stops at the first row with the owner's id; if that row has no handle of the role, the
    // result is null and later rows are not tried.
    for (const ContinuousTargetRowGeometry& geometry : geometries) {
        if (geometry.stableId == owner.stableId) {
            return continuousTargetHandle(geometry, owner.role);
        }
    }
    return nullptr;
}

double continuousTargetCoordinateAtPoint(const ContinuousTargetRowGeometry& geometry,
                                         const TargetRowPoint& point) {
    // Only the horizontal position matters, so a drag may stray above or below the track.
    return rowgeometry::coordinateOnTrack(point.x, geometry.track.x, geometry.track.width);
}

double discreteTargetCoordinateAtPoint(const DiscreteTargetRowGeometry& geometry,
                                       const TargetRowPoint& point) {
    return rowgeometry::coordinateOnTrack(point.x, geometry.track.x, geometry.track.width);
}

const DiscreteTargetPillGeometry* discreteTargetPill(const DiscreteTargetRowGeometry& geometry,
                                                     const std::string& pillId) {
    for (const DiscreteTargetPillGeometry& pill : geometry.pills) {
        if (pill.pillId == pillId) {
            return &pill;
        }
    }
    return nullptr;
}

std::optional<DiscreteTargetRowHit>
hitTestDiscreteTargetRow(const DiscreteTargetRowGeometry& geometry, const TargetRowPoint& point) {
    std::optional<PillCandidate> best;
    for (const DiscreteTargetPillGeometry& pill : geometry.pills) {
        const std::optional<PillCandidate> candidate = classifyPill(pill, point);
        // Pills are compared in track order, and an equal candidate does not replace the one
        // already held.
        if (candidate && (!best || candidate->beats(*best))) {
            best = candidate;
        }
    }
    if (best) {
        return DiscreteTargetRowHit{geometry.stableId, best->pill->pillId, best->region};
    }
    // Reached only when no pill claims the point, so an existing pill wins over the preview of a
    // new one. The preview has no pill yet, hence the empty id.
    if (geometry.pillPreview && geometry.pillPreview->hitRect.contains(point)) {
        return DiscreteTargetRowHit{geometry.stableId, {}, DiscreteTargetRowRegion::Preview};
    }
    return std::nullopt;
}

std::optional<PillSuggestionHit> hitTestPillSuggestion(const TargetRowGeometry& geometry,
                                                       const TargetRowSnapshot& snapshot,
                                                       const TargetRowPoint& point) {
    // The button comes before the checks on bounds and cover, and its hit carries an empty ghost
    // id to set it apart from a ghost.
    if (holds(geometry.suggestionButtonRect, point)) {
        return PillSuggestionHit{geometry.stableId, {}, snapshot.suggestion};
    }
    if (geometry.ghostPills.empty() || !geometry.bounds.contains(point) ||
        rowCoversPoint(geometry, point)) {
        return std::nullopt;
    }
    // Walks backwards, so where ghosts overlap the later one in the list wins.
    for (auto ghost = geometry.ghostPills.rbegin(); ghost != geometry.ghostPills.rend(); ++ghost) {
        const TargetRowRect& rect = ghost->rect;
        const double radius = rect.width / 2.0;
        // Tests the disc, not the square. A 16 x 16 ghost has radius 8 and limit 64: an offset of
        // (5, 6) from the centre gives 61 and hits, while (7, 7) gives 98 and misses.
        if (squaredDistance(point, rect.x + radius, rect.y + rect.height / 2.0) <=
            radius * radius) {
            return PillSuggestionHit{geometry.stableId, ghost->ghostId, snapshot.suggestion};
        }
    }
    return std::nullopt;
}

std::optional<TargetRowPoint> exposedGhostPoint(const TargetRowGeometry& geometry,
                                                const TargetRowSnapshot& snapshot,
                                                const GhostPillGeometry& ghost) {
    const TargetRowRect& rect = ghost.rect;
    // Makes sure the grid below has at least one sample; written as a negation, it also turns away
    // a NaN size.
    if (!(rect.width > 0.5) || !(rect.height > 0.5)) {
        return std::nullopt;
    }
    // Samples a 2-point grid row by row from the top left, up to 8 x 8 points for a 16 x 16 ghost.
    // If nothing covers it, the first hit is at (6.5, 0.5): 1.5² + 7.5² = 58.5, within 64, whereas
    // (4.5, 0.5) gives 68.5.
    for (double dy = 0.5; dy < rect.height; dy += 2.0) {
        for (double dx = 0.5; dx < rect.width; dx += 2.0) {
            const TargetRowPoint point{rect.x + dx, rect.y + dy};
            const std::optional<PillSuggestionHit> hit =
                hitTestPillSuggestion(geometry, snapshot, point);
            // Runs the same test as a real press, so a sample taken by the button, another ghost
            // or a pill is passed over. A ghost that is hidden at every sample yields no point.
            if (hit && hit->ghostId == ghost.ghostId) {
                return point;
            }
        }
    }
    return std::nullopt;
}

} // namespace tonvik
