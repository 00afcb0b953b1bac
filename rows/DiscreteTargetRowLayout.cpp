#include "rows/DiscreteTargetRowLayout.h"

#include "model/NumberText.h"
#include "rows/PillActionBar.h"
#include "rows/RowGeometryMath.h"
#include "rows/TargetRowGeometryStorage.h"
#include "rows/TargetRowReadOnlyField.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>

namespace tonvik {

namespace {

using rowgeometry::atLeast;
using rowgeometry::atMost;
using rowgeometry::clamped;
using rowgeometry::sanitisedCoordinate;

constexpr double pillSize = 15.0;
constexpr double pillSeparation = 10.0;
constexpr double laneRoom = 17.0; // the free space a pill needs after the last one of its lane
constexpr std::int32_t maximumLanes = 3;

// The lanes of one row: how far apart they are and how many the row may use.
struct Lanes {
    double trackY = 0.0;
    double pitch = 0.0;
    std::int32_t limit = 0;

    double centerY(std::int32_t lane) const { return trackY - 11.0 - (lane + 1) * pitch; }
    TargetRowRect body(double x, std::int32_t lane) const {
        return {x - pillSize / 2.0, centerY(lane) - pillSize / 2.0, pillSize, pillSize};
    }
};

// By position, then by id, then by setup order: a stable sort without a stable sort's buffer.
void collectPendingPills(const DiscreteTargetRowSnapshot& part, const TargetRowRect& track,
                         std::vector<PendingPill>& pending) {
    pending.clear();
    for (const DiscreteTargetPillSnapshot& pill : part.pills) {
        const double c = sanitisedCoordinate(pill.value.normalizedCoordinate);
        pending.push_back({&pill, track.x + c * track.width});
    }
    std::sort(pending.begin(), pending.end(), [](const PendingPill& a, const PendingPill& b) {
        if (a.x != b.x) {
            return a.x < b.x;
        }
        if (const int order = a.pill->pillId.compare(b.pill->pillId); order != 0) {
            return order < 0;
        }
        return a.pill < b.pill;
    });
}

void separatePills(const TargetRowRect& track, DiscreteRowLayoutScratch& scratch) {
    scratch.positions.clear();
    for (const PendingPill& pending : scratch.pending) {
        scratch.positions.push_back(pending.x);
    }
    scratch.blocks.resize(scratch.positions.size());
    separatePositionsInPlace(scratch.positions, pillSeparation, track.x, track.x + track.width,
                             scratch.blocks);
    for (std::size_t i = 0; i < scratch.pending.size(); ++i) {
        scratch.pending[i].separatedX = scratch.positions[i];
    }
}

// The lanes of the pills in the previous geometry of the same row. Between refreshes the
// pills seldom change their order, so a pill is looked for first where it stood last time;
// only a pill that moved or is new needs the index of all, which is then built once.
class PreviousLanes {
  public:
    PreviousLanes(std::span<const TargetRowFrameMemory::Pill> pills, FirstIdIndex& index)
        : pills_(pills), index_(index) {}

    std::optional<std::int32_t> lane(std::size_t order, const std::string& pillId) {
        if (order < pills_.size() && pills_[order].pillId == pillId) {
            return pills_[order].lane;
        }
        if (pills_.empty()) {
            return std::nullopt;
        }
        if (!indexed_) {
            index_.reset(pills_.size());
            for (std::size_t i = 0; i < pills_.size(); ++i) {
                index_.insert(pills_[i].pillId, i);
            }
            indexed_ = true;
        }
        const std::optional<std::size_t> found = index_.find(pillId);
        return found ? std::optional(pills_[*found].lane) : std::nullopt;
    }

  private:
    std::span<const TargetRowFrameMemory::Pill> pills_;
    FirstIdIndex& index_;
    bool indexed_ = false;
};

// Left to right, each pill takes the lane it had (collapsed, always; expanded, when it still
// has room there), else the first lane with room, else the lane whose last pill is leftmost.
void assignLanes(std::vector<PendingPill>& pending, PreviousLanes& previous, const Lanes& lanes,
                 bool expanded) {
    std::array<double, maximumLanes> last;
    last.fill(-std::numeric_limits<double>::infinity());
    std::array<int, maximumLanes> count{};
    const auto hasRoom = [&](const PendingPill& pill, std::int32_t lane) {
        return pill.x - last[lane] >= laneRoom;
    };
    for (std::size_t order = 0; order < pending.size(); ++order) {
        PendingPill& pill = pending[order];
        std::int32_t lane = -1;
        if (const auto sticky = previous.lane(order, pill.pill->pillId);
            sticky && *sticky >= 0 && *sticky < lanes.limit &&
            (!expanded || hasRoom(pill, *sticky))) {
            lane = *sticky;
        }
        for (std::int32_t i = 0; lane < 0 && i < lanes.limit; ++i) {
            if (hasRoom(pill, i)) {
                lane = i;
            }
        }
        if (lane < 0) {
            lane = 0;
            for (std::int32_t i = 1; i < lanes.limit; ++i) {
                if (last[i] < last[lane] || (last[i] == last[lane] && count[i] < count[lane])) {
                    lane = i;
                }
            }
        }
        last[lane] = pill.x;
        ++count[lane];
        pill.lane = lane;
    }
}

// A tick as wide as 0.8 of the distance to the nearest neighbour, between 1 and 2 points.
void assignTicks(std::vector<PendingPill>& pending) {
    const std::size_t n = pending.size();
    for (std::size_t i = 0; i < n; ++i) {
        double distance = std::numeric_limits<double>::infinity();
        if (i > 0) {
            distance = pending[i].x - pending[i - 1].x;
        }
        if (i + 1 < n) {
            distance = std::min(distance, pending[i + 1].x - pending[i].x);
        }
        PendingPill& pill = pending[i];
        pill.tickWidth =
            n == 1 || !std::isfinite(distance) ? 2.0 : atMost(atLeast(0.8 * distance, 1.0), 2.0);
        pill.tickX = pill.x - pill.tickWidth / 2.0;
    }
}

const DiscreteTargetPillSnapshot* pillById(const DiscreteTargetRowSnapshot& part,
                                           const std::optional<std::string>& id) {
    if (!id) {
        return nullptr;
    }
    for (const DiscreteTargetPillSnapshot& pill : part.pills) {
        if (pill.pillId == *id) {
            return &pill;
        }
    }
    return nullptr;
}

PillActionBarWidths actionBarWidths(const DiscreteTargetRowSnapshot& part,
                                    const DiscreteTargetPillSnapshot& hovered) {
    return {part.weightsEditable && hovered.weightEditable ? 44.0 : 0.0,
            hovered.valueEditable ? 22.0 : 0.0, hovered.removable ? 22.0 : 0.0};
}

// Where the pills of each lane stand, kept as covered pills move, so that asking whether a
// lane has room beside a pill walks only the pills near it. Built at the first covered pill.
class LaneOccupancy {
  public:
    explicit LaneOccupancy(const std::vector<PendingPill>& pending) {
        for (const PendingPill& pill : pending) {
            add(pill.separatedX, pill.lane);
        }
    }

    void move(double x, std::int32_t from, std::int32_t to) {
        if (tracked(x, from)) {
            lanes_[static_cast<std::size_t>(from)].erase(
                lanes_[static_cast<std::size_t>(from)].find(x));
        }
        add(x, to);
    }

    // Whether a pill other than the one at x (which lies in `lane` when selfInLane) stands in
    // the lane less than a pill's size away. The window is a little wider than the size and
    // the distance itself decides, as a walk over every pill would.
    bool blocked(std::int32_t lane, double x, bool selfInLane) const {
        if (!tracked(x, lane)) {
            return false; // a position that is not finite is near nothing
        }
        const std::multiset<double>& xs = lanes_[static_cast<std::size_t>(lane)];
        const int needed = selfInLane ? 2 : 1;
        int near = 0;
        constexpr double margin = 1e-6;
        for (auto other = xs.lower_bound(x - pillSize - margin);
             other != xs.end() && *other <= x + pillSize + margin; ++other) {
            if (std::fabs(*other - x) < pillSize && ++near == needed) {
                return true;
            }
        }
        return false;
    }

  private:
    static bool tracked(double x, std::int32_t lane) {
        return std::isfinite(x) && lane >= 0 && lane < maximumLanes;
    }
    void add(double x, std::int32_t lane) {
        if (tracked(x, lane)) {
            lanes_[static_cast<std::size_t>(lane)].insert(x);
        }
    }

    std::array<std::multiset<double>, maximumLanes> lanes_;
};

// The lane a pill covered by an expanded row's action bar moves to: the nearest one beside
// the hovered lane that is clear of the bar and where no pill is in its way.
std::int32_t laneClearOfBar(const LaneOccupancy& occupancy, const PendingPill& pill,
                            std::int32_t hoveredLane, const TargetRowRect& bar,
                            const Lanes& lanes) {
    for (const std::int32_t offset : {1, -1, 2, -2}) {
        const std::int32_t lane = hoveredLane + offset;
        if (lane < 0 || lane >= maximumLanes) {
            continue;
        }
        const double bandTop = lanes.centerY(lane) - pillSize / 2.0;
        if (bandTop < bar.y + bar.height && bar.y < bandTop + pillSize) {
            continue;
        }
        if (!occupancy.blocked(lane, pill.separatedX, pill.lane == lane)) {
            return lane;
        }
    }
    return pill.lane;
}

void clearActionBar(std::vector<PendingPill>& pending, const PendingPill& hovered,
                    const TargetRowRect& bar, const Lanes& lanes, bool expanded) {
    std::optional<LaneOccupancy> occupancy;
    for (PendingPill& pill : pending) {
        if (&pill == &hovered || !lanes.body(pill.separatedX, pill.lane).overlaps(bar)) {
            continue;
        }
        if (expanded) {
            if (!occupancy) {
                occupancy.emplace(pending);
            }
            const std::int32_t lane = laneClearOfBar(*occupancy, pill, hovered.lane, bar, lanes);
            occupancy->move(pill.separatedX, pill.lane, lane);
            pill.lane = lane;
        } else {
            pill.lane = hovered.lane == 0 ? 1 : 0;
        }
    }
}

std::string weightShareText(double weight, double total) {
    if (!(total > 0.0)) {
        return "0%";
    }
    const double share = clamped(std::round(atLeast(weight, 0.0) / total * 100.0), 0.0, 100.0);
    return formatInteger(static_cast<std::int64_t>(share)) + "%";
}

std::int32_t emphasisOf(const DiscreteTargetPillSnapshot& pill,
                        const DiscreteTargetPillSnapshot* focused,
                        const DiscreteTargetPillSnapshot* hovered) {
    if (&pill == hovered) {
        return 3;
    }
    if (&pill == focused) {
        return 2;
    }
    return pill.current ? 1 : 0;
}

void fillPillGeometry(DiscreteTargetPillGeometry& pill, const PendingPill& pending,
                      const Lanes& lanes, std::int32_t emphasis) {
    pill.pillId = pending.pill->pillId;
    pill.lane = pending.lane;
    pill.emphasis = emphasis;
    pill.rect = lanes.body(pending.separatedX, pending.lane);
    const double stemTop = pill.rect.y + 14.0;
    pill.stemRect = {pending.tickX, stemTop, pending.tickWidth,
                     atLeast(lanes.trackY - stemTop, 1.0)};
    const TargetRowRect& body = pill.rect;
    const TargetRowRect& stem = pill.stemRect;
    const double left = std::min(body.x, stem.x) - 2.0;
    const double top = std::min(body.y, stem.y) - 2.0;
    const double right = std::max(body.x + body.width, stem.x + stem.width) + 2.0;
    const double bottom = std::max(body.y + body.height, stem.y + stem.height) + 2.0;
    pill.hitRect = {left, top, right - left, bottom - top};
}

std::optional<std::string> frontPillId(const DiscreteTargetRowSnapshot& part,
                                       const DiscreteTargetPillSnapshot* focused,
                                       const DiscreteTargetPillSnapshot* hovered) {
    if (hovered) {
        return hovered->pillId;
    }
    if (focused) {
        return focused->pillId;
    }
    for (const DiscreteTargetPillSnapshot& pill : part.pills) {
        if (pill.current) {
            return pill.pillId;
        }
    }
    return std::nullopt;
}

std::optional<DiscretePillPreviewGeometry>
pillPreview(const DiscreteTargetRowSnapshot& part, const TargetRowRect& track, const Lanes& lanes) {
    if (!part.pillActionsEnabled || !part.pillPreviewValue) {
        return std::nullopt;
    }
    const ResolvedTargetValue& value = *part.pillPreviewValue;
    for (const DiscreteTargetPillSnapshot& pill : part.pills) {
        if (hostResolvedTargetValuesEqual(pill.value, value, 0.0)) {
            return std::nullopt;
        }
    }
    const double x = track.x + sanitisedCoordinate(value.normalizedCoordinate) * track.width;
    DiscretePillPreviewGeometry preview{value, lanes.body(x, 0), {}};
    preview.hitRect = {preview.rect.x - 2.0, preview.rect.y - 2.0, 19.0, 19.0};
    return preview;
}

// Sorted, separated, in their lanes and with their ticks.
void placePendingPills(const TargetRowSnapshot& snapshot, const TargetRowRect& track,
                       const Lanes& lanes, std::span<const TargetRowFrameMemory::Pill> previous,
                       DiscreteRowLayoutScratch& scratch) {
    collectPendingPills(*snapshot.discrete, track, scratch.pending);
    separatePills(track, scratch);
    PreviousLanes previousLanes(previous, scratch.previousPills);
    assignLanes(scratch.pending, previousLanes, lanes, snapshot.expanded);
    assignTicks(scratch.pending);
}

// The hovered pill's action bar, with the pills it covers moved out of its way.
std::optional<DiscretePillActionBarGeometry>
placeActionBar(const DiscreteTargetRowSnapshot& part, const DiscreteTargetPillSnapshot* hovered,
               std::vector<PendingPill>& pending, const Lanes& lanes, const DiscreteRowFrame& frame,
               bool expanded) {
    if (!hovered || !part.pillActionsEnabled) {
        return std::nullopt;
    }
    const PillActionBarWidths widths = actionBarWidths(part, *hovered);
    if (!(widths.total() > 0.0)) {
        return std::nullopt;
    }
    const PendingPill& pill = *std::find_if(
        pending.begin(), pending.end(), [&](const PendingPill& p) { return p.pill == hovered; });
    DiscretePillActionBarGeometry bar =
        layoutPillActionBar(pill.separatedX, lanes.centerY(pill.lane), widths, frame.actionBarLeft,
                            frame.actionBarRight);
    clearActionBar(pending, pill, bar.rect, lanes, expanded);
    return bar;
}

// Over the pills of the geometry already there, which keeps their storage: every member of
// each is written.
void addPillGeometries(DiscreteTargetRowGeometry& geometry, const DiscreteTargetRowSnapshot& part,
                       const std::vector<PendingPill>& pending, const Lanes& lanes,
                       const DiscreteTargetPillSnapshot* focused,
                       const DiscreteTargetPillSnapshot* hovered,
                       std::optional<DiscretePillActionBarGeometry>& bar) {
    double totalWeight = 0.0;
    for (const DiscreteTargetPillSnapshot& pill : part.pills) {
        totalWeight += atLeast(pill.weight, 0.0);
    }
    geometry.pills.resize(pending.size());
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const PendingPill& p = pending[i];
        geometry.laneCount = std::max(geometry.laneCount, p.lane + 1);
        DiscreteTargetPillGeometry& pill = geometry.pills[i];
        fillPillGeometry(pill, p, lanes, emphasisOf(*p.pill, focused, hovered));
        if (p.pill == hovered && bar) {
            if (bar->weightRect) {
                bar->weightText = weightShareText(p.pill->weight, totalWeight);
            }
            pill.actionBar = std::move(*bar);
        } else {
            pill.actionBar.reset();
        }
    }
}

// The hovered pill's value, else the preview's, else the current value.
TargetRowReadOnlyFieldGeometry readOut(const DiscreteTargetRowGeometry& geometry,
                                       const DiscreteTargetRowSnapshot& part,
                                       const DiscreteTargetPillSnapshot* hovered,
                                       const TargetRowRect& slot) {
    if (hovered) {
        return targetRowReadOnlyField(slot, "", hovered->value.label);
    }
    if (geometry.pillPreview) {
        return targetRowReadOnlyField(slot, "", geometry.pillPreview->value.label);
    }
    return targetRowReadOnlyField(slot, "CURRENT", part.currentValue.label);
}

} // namespace

void layoutDiscreteTargetRow(TargetRowPart<DiscreteTargetRowGeometry>& out,
                             const TargetRowSnapshot& snapshot, const DiscreteRowFrame& frame,
                             std::span<const TargetRowFrameMemory::Pill> previous,
                             DiscreteRowLayoutScratch& scratch) {
    if (snapshot.searchSetup.activeMode != TargetSearchMode::discrete || !snapshot.discrete) {
        out.reset();
        return;
    }
    const DiscreteTargetRowSnapshot& part = *snapshot.discrete;
    const bool expanded = snapshot.expanded;
    DiscreteTargetRowGeometry& geometry = clearedPart(out);
    geometry.stableId = snapshot.stableId;
    geometry.expanded = expanded;
    const TargetRowRect& body = frame.body;
    geometry.track = {body.x + 10.0, body.y + body.height - 6.0, atLeast(body.width - 20.0, 1.0),
                      4.0};
    const TargetRowRect& track = geometry.track;
    const Lanes lanes{track.y, expanded ? 17.0 : 11.0, expanded ? 3 : 2};
    if (part.automationOverriddenValue) {
        const double c = sanitisedCoordinate(part.automationOverriddenValue->normalizedCoordinate);
        geometry.overriddenValueRect =
            TargetRowRect{track.x + c * track.width - 6.0, track.y - 10.0, 12.0, 20.0};
    }

    placePendingPills(snapshot, track, lanes, previous, scratch);
    const DiscreteTargetPillSnapshot* hovered = pillById(part, snapshot.hoveredPillId);
    const DiscreteTargetPillSnapshot* focused = pillById(part, snapshot.focusedPillId);
    std::optional<DiscretePillActionBarGeometry> bar =
        placeActionBar(part, hovered, scratch.pending, lanes, frame, expanded);
    addPillGeometries(geometry, part, scratch.pending, lanes, focused, hovered, bar);
    geometry.frontPillId = frontPillId(part, focused, hovered);
    geometry.pillPreview = pillPreview(part, track, lanes);
    geometry.readOnlyField = readOut(geometry, part, hovered, frame.readOutSlot);
}

} // namespace tonvik
